#pragma once

#include "search/paramtree.h"

#include <QWidget>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The content of the "Pesquisar" bar: the tree JvParamsFind with the distinct values of
// eight EXIF properties (a check box on each value) and the buttons "Pesquisar fotos!"
// and "Limpar todos os parâmetros".

namespace vevez::search {

class ParamsFindPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ParamsFindPanel(QWidget* parent = nullptr);

    // Rebuilds the tree from the groups; ticks are not kept.
    void setGroups(const ParameterGroups& groups);
    const ParameterGroups& groups() const { return mGroups; }

    // The condition for the ticked values; empty when nothing is ticked.
    SqlCondition condition() const;
    void untickAll();

    QTreeWidget* tree() const { return mTree; }

signals:
    // "Pesquisar fotos!" pressed.
    void searchRequested();
    // The absolute index of the selected node (groups and values counted in order).
    void nodeSelected(int absoluteIndex);

private:
    QTreeWidget* mTree;
    QPushButton* mStart;
    QPushButton* mClear;
    ParameterGroups mGroups = EmptyParameterGroups();
};

} // namespace vevez::search
