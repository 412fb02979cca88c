/*
 * Edits the favourite folders of one kind in a single-column grid, with navigator buttons for
 * insert, delete, post and cancel. Each row's item keeps its star number in Qt::UserRole, or -1
 * for a row not yet in the catalogue. mEditingRow marks the row with unposted changes. post writes
 * that row as an add or a rename, then reload rebuilds the grid from the catalogue and clears the
 * mark. mLoading stops the grid's own fills from counting as user edits. Questions and error boxes
 * go through mAsk and mReport, which setQuestion and setErrorReporter can replace.
 */
#include "tffav.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez {
namespace {

// One column, single-row selection. Editing starts on a double click, the edit key, or any typed
// key. The grid also gets its parent's layout.
QTableWidget* makeGrid(QWidget* parent, const char* name, const QString& title)
{
    auto* grid = new QTableWidget(0, 1, parent);
    grid->setObjectName(QLatin1String(name));
    grid->setHorizontalHeaderLabels({title});
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid);
    return grid;
}

QToolButton* navButton(QWidget* parent, QHBoxLayout* layout, const char* name,
                       QStyle::StandardPixmap icon, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(hint);
    button->setFixedSize(28, 24);
    layout->addWidget(button);
    return button;
}

} // namespace

TFFav::TFFav(QSqlDatabase db, FavouriteKind kind, QWidget* parent)
    : QDialog(parent), mDb(std::move(db)), mKind(kind)
{
    setObjectName(QStringLiteral("FFav"));
    setWindowTitle(QStringLiteral("Pastas de Favoritas"));
    // Only a Yes answer counts as true, and No or closing the box as false.
    mAsk = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("Vevez"), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    mReport = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Vevez"), text);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    PageC = new QTabWidget(this);
    PageC->setObjectName(QStringLiteral("PageC"));
    TSL = new QWidget(PageC);
    TSL->setObjectName(QStringLiteral("TSL"));
    TSI = new QWidget(PageC);
    TSI->setObjectName(QStringLiteral("TSI"));
    dbLoc = makeGrid(TSL, "dbLoc", QStringLiteral("Favoritas Locais"));
    dbNet = makeGrid(TSI, "dbNet", QStringLiteral("Favoritas Internet"));
    PageC->addTab(TSL, QStringLiteral("Locais"));
    PageC->addTab(TSI, QStringLiteral("Internet"));
    layout->addWidget(PageC, 1);

    auto* row = new QHBoxLayout;
    auto* navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto* navLayout = new QHBoxLayout(navigator);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(1);
    btInsert = navButton(navigator, navLayout, "btInsert", QStyle::SP_FileDialogNewFolder,
                         QStringLiteral("Nova pasta"));
    btDelete = navButton(navigator, navLayout, "btDelete", QStyle::SP_TrashIcon,
                         QStringLiteral("Apagar pasta"));
    btPost = navButton(navigator, navLayout, "btPost", QStyle::SP_DialogApplyButton,
                       QStringLiteral("Gravar"));
    btCancel = navButton(navigator, navLayout, "btCancel", QStyle::SP_DialogCancelButton,
                         QStringLiteral("Cancelar alterações"));
    row->addWidget(navigator);
    row->addStretch();
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    row->addWidget(BitBtn1);
    layout->addLayout(row);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto* vevez = new QLabel(QStringLiteral("Vevez"), StatusBar1);
    vevez->setFixedWidth(100);
    vevez->setAlignment(Qt::AlignCenter);
    StatusBar1->addWidget(vevez);
    layout->addWidget(StatusBar1);

    setFixedSize(320, 360);

    connect(btInsert, &QToolButton::clicked, this, &TFFav::insertRow);
    connect(btDelete, &QToolButton::clicked, this, &TFFav::deleteCurrent);
    connect(btPost, &QToolButton::clicked, this, [this] { post(); });
    connect(btCancel, &QToolButton::clicked, this, &TFFav::cancel);
    connect(BitBtn1, &QPushButton::clicked, this, &TFFav::close);
    for (QTableWidget* g : {dbLoc, dbNet}) {
        // Only edits made while the code is not filling the grid mark a row as holding unposted
        // changes.
        connect(g, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            if (!mLoading)
                mEditingRow = item->row();
        });
        // Leaving an edited row posts it, as a database grid does.
        connect(g, &QTableWidget::currentCellChanged, this,
                [this](int currentRow, int, int previousRow) {
                    // Moving the current cell off the edited row posts it. If the post is refused,
                    // the error is shown and the row stays marked.
                    if (!mLoading && mEditingRow >= 0 && previousRow == mEditingRow &&
                        currentRow != previousRow)
                        post();
                });
    }
}

void TFFav::setQuestion(std::function<bool(const QString&)> ask)
{
    mAsk = std::move(ask);
}

void TFFav::setErrorReporter(std::function<void(const QString&)> report)
{
    mReport = std::move(report);
}

QTableWidget* TFFav::grid() const
{
    // Both grids exist, but only the grid of the dialog's kind is filled or edited.
    return mKind == FavouriteKind::Photos ? dbLoc : dbNet;
}

void TFFav::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const bool photos = mKind == FavouriteKind::Photos;
    // Only the tab of the dialog's kind shows. Every show rereads the catalogue, so unposted edits
    // from an earlier showing are dropped.
    PageC->setTabVisible(0, photos);
    PageC->setTabVisible(1, !photos);
    PageC->setCurrentWidget(photos ? TSL : TSI);
    reload();
}

void TFFav::reload()
{
    // Set while items are inserted, so itemChanged and currentCellChanged from the rebuild neither
    // mark nor post a row.
    mLoading = true;
    QString error;
    mFolders = ListFavouriteFolders(mDb, mKind, &error);
    QTableWidget* g = grid();
    g->setRowCount(0);
    for (const FavouriteFolder& folder : mFolders) {
        const int row = g->rowCount();
        g->insertRow(row);
        auto* item = new QTableWidgetItem(folder.name);
        item->setData(Qt::UserRole, folder.starNumber);
        g->setItem(row, 0, item);
    }
    mEditingRow = -1;
    mLoading = false;
    // On a query error the folder list is empty, so the grid is shown empty before the error is
    // reported.
    if (!error.isEmpty())
        mReport(error);
}

void TFFav::insertRow()
{
    // A pending edit is posted first. If that post is refused, no new row is added.
    if (isEditing() && !post())
        return;
    QTableWidget* g = grid();
    mLoading = true;
    const int row = g->rowCount();
    g->insertRow(row);
    auto* item = new QTableWidgetItem(QString());
    item->setData(Qt::UserRole, -1); // not in the catalogue yet
    g->setItem(row, 0, item);
    mLoading = false;
    // The new row counts as edited even while blank. Posting it empty makes AddFavouriteFolder
    // refuse the empty name.
    mEditingRow = row;
    g->setCurrentCell(row, 0);
    g->editItem(item);
}

bool TFFav::post()
{
    if (!isEditing())
        return true;
    QTableWidget* g = grid();
    // Finish an edit still open in the cell.
    if (QWidget* editor = g->indexWidget(g->currentIndex()))
        QMetaObject::invokeMethod(g, "commitData", Q_ARG(QWidget*, editor));
    QTableWidgetItem* item = g->item(mEditingRow, 0);
    // No item left at the marked row, so there is nothing to write.
    if (!item) {
        mEditingRow = -1;
        return true;
    }
    const int star = item->data(Qt::UserRole).toInt();
    QString error;
    // A negative star means the row was never stored, so it is added; otherwise the stored folder
    // is renamed.
    const bool ok = star < 0 ? AddFavouriteFolder(mDb, mKind, item->text(), &error) > 0
                             : RenameFavouriteFolder(mDb, star, item->text(), &error);
    if (!ok) {
        mReport(error);
        // The row keeps its text and its mark so the user can correct it.
        return false;
    }
    // Rereading shows the trimmed, cut name, the new star number and the order by name.
    reload();
    return true;
}

void TFFav::cancel()
{
    // Discards unposted changes by rereading the catalogue.
    reload();
}

void TFFav::deleteCurrent()
{
    QTableWidget* g = grid();
    const int row = g->currentRow();
    QTableWidgetItem* item = row >= 0 ? g->item(row, 0) : nullptr;
    if (!item)
        return;
    const int star = item->data(Qt::UserRole).toInt();
    if (star < 0) { // a row never posted: just drop it
        reload();
        return;
    }
    // When the row still matches the loaded folder's star, the stored name is asked about rather
    // than an edited, unposted caption. mFolders.value gives a default folder (star -1) for a row
    // past the list, which falls back to the caption.
    const QString name = mFolders.value(row).starNumber == star ? mFolders[row].name : item->text();
    if (!mAsk(QStringLiteral("Confirma eliminação da Favorita\n\"%1\"?").arg(name)))
        return;
    QString error;
    if (!DeleteFavouriteFolder(mDb, star, &error))
        mReport(QStringLiteral("Não foi possível apagar a pasta de Favoritas:\n") + error);
    // Reread in both cases. A failed delete is one transaction, so the folder and its favourites
    // remain.
    reload();
}

bool TFFav::askToKeepChanges()
{
    if (!isEditing())
        return true;
    if (mAsk(QStringLiteral("Gravar alterações?")))
        return post() || true; // a refused name is reported and then dropped
    return true;
}

void TFFav::closeEvent(QCloseEvent* event)
{
    // Asked at most once per dialog, even when both closeEvent and done run for the same closing.
    if (!mClosingAsked) {
        mClosingAsked = true;
        askToKeepChanges();
    }
    QDialog::closeEvent(event);
}

void TFFav::done(int result)
{
    if (!mClosingAsked) {
        mClosingAsked = true;
        askToKeepChanges();
    }
    QDialog::done(result);
}

} // namespace vevez
