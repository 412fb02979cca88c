/*
 * Shows a one-column tree of parameter groups, each holding checkable value nodes, above a search
 * button and a clear button. setGroups keeps a copy of the groups and rebuilds the tree from them,
 * so top-level item g and its child i stand for value i of stored group g. condition() relies on
 * that match: it collects the ticked child indexes of each group and hands them, with the stored
 * groups, to TreeCondition. Moving the selection emits an absolute index that counts groups and
 * values in tree order.
 */
#include "paramsfindpanel.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vevez::search {

ParamsFindPanel::ParamsFindPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelParamsFind"));
    mTree = new QTreeWidget(this);
    mTree->setObjectName(QStringLiteral("JvParamsFind"));
    mTree->setHeaderHidden(true);
    mTree->setColumnCount(1);
    mTree->setRootIsDecorated(true);
    mTree->setExpandsOnDoubleClick(true);
    mTree->setFrameShape(QFrame::NoFrame);
    mTree->setToolTip(QStringLiteral("Marque os valores a procurar e carregue em "
                                     "\"Pesquisar fotos!\""));

    mStart = new QPushButton(QStringLiteral("Pesquisar fotos!"), this);
    mStart->setObjectName(QStringLiteral("btStartFind"));
    mClear = new QPushButton(QStringLiteral("Limpar todos os parâmetros"), this);
    mClear->setObjectName(QStringLiteral("BitBtn1"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(mTree, 1);
    layout->addWidget(mStart);
    layout->addWidget(mClear);

    connect(mStart, &QPushButton::clicked, this, &ParamsFindPanel::searchRequested);
    // Unticking changes only check states; it emits nothing and leaves the stored groups as they
    // are.
    connect(mClear, &QPushButton::clicked, this, &ParamsFindPanel::untickAll);
    // Counts each group, then its children, until the item is found. With groups of 3 and 2
    // values, group 1 is 4 and its second child is 5 + 1 = 6. An item found nowhere emits nothing.
    connect(mTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        int absolute = 0;
        for (int g = 0; g < mTree->topLevelItemCount(); ++g) {
            QTreeWidgetItem* group = mTree->topLevelItem(g);
            if (group == item)
                return emit nodeSelected(absolute);
            ++absolute;
            const int index = group->indexOfChild(item);
            if (index >= 0)
                return emit nodeSelected(absolute + index);
            absolute += group->childCount();
        }
    });
}

void ParamsFindPanel::setGroups(const ParameterGroups& groups)
{
    mGroups = groups;
    mTree->clear();
    for (const ParameterGroup& group : mGroups) {
        auto* top = new QTreeWidgetItem(mTree, QStringList{group.caption});
        // Group nodes get no check box, so only value nodes can be ticked.
        top->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        for (const QString& text : group.texts) {
            auto* child = new QTreeWidgetItem(top, QStringList{text});
            child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            child->setCheckState(0, Qt::Unchecked);
        }
    }
}

SqlCondition ParamsFindPanel::condition() const
{
    std::array<std::vector<int>, kGroupCount> ticked;
    // Stops at kGroupCount so a tree with extra top-level items cannot index past the ticked
    // array.
    for (int g = 0; g < mTree->topLevelItemCount() && g < kGroupCount; ++g) {
        const QTreeWidgetItem* group = mTree->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            if (group->child(i)->checkState(0) == Qt::Checked)
                ticked[size_t(g)].push_back(i);
        }
    }
    return TreeCondition(mGroups, ticked);
}

void ParamsFindPanel::untickAll()
{
    for (int g = 0; g < mTree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = mTree->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            group->child(i)->setCheckState(0, Qt::Unchecked);
    }
}

} // namespace vevez::search
