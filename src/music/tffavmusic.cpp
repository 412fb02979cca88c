/*
 * Manages the favourite music folders in a one-column table whose rows each keep the folder's star
 * number under Qt::UserRole, with -1 marking a row not yet in the catalogue. An edited row is
 * tracked in mEditingRow. post() writes that row through AddMusicFavouriteFolder or
 * RenameMusicFavouriteFolder and then rebuilds the whole table from the database with reload().
 * While reload() or insertRow() fill the table, mLoading stops itemChanged from marking a row as
 * edited. Closing asks once whether to keep a pending edit. mAsk and mReport start as message
 * boxes and can be replaced through the setters.
 */
#include "tffavmusic.h"

#include "musicfavourites.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez {
namespace {

// Builds one navigator button at a fixed 28x24 size and adds it to the given layout; the parent
// widget owns it.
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

TFFavMusic::TFFavMusic(QSqlDatabase db, QWidget* parent) : QDialog(parent), mDb(std::move(db))
{
    setObjectName(QStringLiteral("FFavMusic"));
    setWindowTitle(QStringLiteral("Pastas de Músicas Favoritas"));
    // Default question box: true only when Yes is pressed, so closing the box counts as No.
    mAsk = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("Vevez"), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    mReport = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Vevez"), text);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    dbLoc = new QTableWidget(0, 1, this);
    dbLoc->setObjectName(QStringLiteral("dbLoc"));
    auto* title = new QTableWidgetItem(QStringLiteral("Músicas Favoritas"));
    title->setTextAlignment(Qt::AlignCenter);
    dbLoc->setHorizontalHeaderItem(0, title);
    dbLoc->horizontalHeader()->setStretchLastSection(true);
    dbLoc->verticalHeader()->setDefaultSectionSize(20);
    dbLoc->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbLoc->setSelectionMode(QAbstractItemView::SingleSelection);
    dbLoc->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    layout->addWidget(dbLoc, 1);

    auto* row = new QHBoxLayout;
    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* navLayout = new QHBoxLayout(DBNavigator1);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(1);
    btInsert = navButton(DBNavigator1, navLayout, "btInsert", QStyle::SP_FileDialogNewFolder,
                         QStringLiteral("Nova pasta"));
    btDelete = navButton(DBNavigator1, navLayout, "btDelete", QStyle::SP_TrashIcon,
                         QStringLiteral("Apagar pasta"));
    btPost = navButton(DBNavigator1, navLayout, "btPost", QStyle::SP_DialogApplyButton,
                       QStringLiteral("Gravar"));
    btCancel = navButton(DBNavigator1, navLayout, "btCancel", QStyle::SP_DialogCancelButton,
                         QStringLiteral("Cancelar alterações"));
    row->addWidget(DBNavigator1);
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
    StatusBar1->addWidget(new QLabel(StatusBar1), 1);
    layout->addWidget(StatusBar1);

    setFixedSize(320, 360);

    connect(btInsert, &QToolButton::clicked, this, &TFFavMusic::insertRow);
    connect(btDelete, &QToolButton::clicked, this, &TFFavMusic::deleteCurrent);
    connect(btPost, &QToolButton::clicked, this, [this] { post(); });
    connect(btCancel, &QToolButton::clicked, this, &TFFavMusic::cancel);
    connect(BitBtn1, &QPushButton::clicked, this, &TFFavMusic::close);
    // Any change to a cell made by the user, not by filling the table, marks that row as the one
    // to post.
    connect(dbLoc, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!mLoading)
            mEditingRow = item->row();
    });
    // Leaving an edited row posts it, as a database grid does.
    connect(dbLoc, &QTableWidget::currentCellChanged, this,
            [this](int currentRow, int, int previousRow) {
                // With row 2 in edit, moving to row 3 posts row 2; a signal with the same row on
                // both sides posts nothing.
                if (!mLoading && mEditingRow >= 0 && previousRow == mEditingRow &&
                    currentRow != previousRow)
                    post();
            });
}

void TFFavMusic::setQuestion(std::function<bool(const QString&)> ask)
{
    mAsk = std::move(ask);
}

void TFFavMusic::setErrorReporter(std::function<void(const QString&)> report)
{
    mReport = std::move(report);
}

// Reloads on every show, so the table reflects the database each time the dialog opens.
void TFFavMusic::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    reload();
}

// Rebuilds every row from the database and clears mEditingRow, which is what discards unposted
// edits and unposted new rows.
void TFFavMusic::reload()
{
    mLoading = true;
    QString error;
    mFolders = ListMusicFavouriteFolders(mDb, &error);
    dbLoc->setRowCount(0);
    for (const FavouriteFolder& folder : mFolders) {
        const int row = dbLoc->rowCount();
        dbLoc->insertRow(row);
        auto* item = new QTableWidgetItem(folder.name);
        item->setData(Qt::UserRole, folder.starNumber);
        dbLoc->setItem(row, 0, item);
    }
    mEditingRow = -1;
    mLoading = false;
    // The error is reported only after the table is rebuilt and mLoading is cleared, so the
    // message box never opens mid-fill.
    if (!error.isEmpty())
        mReport(error);
}

// Posts any pending edit first; if that write is refused, no row is added and the refused row
// stays in edit.
void TFFavMusic::insertRow()
{
    if (isEditing() && !post())
        return;
    // mLoading keeps setItem from firing the itemChanged handler for the new empty row.
    mLoading = true;
    const int row = dbLoc->rowCount();
    dbLoc->insertRow(row);
    auto* item = new QTableWidgetItem(QString());
    item->setData(Qt::UserRole, -1); // not in the catalogue yet
    dbLoc->setItem(row, 0, item);
    mLoading = false;
    // The new row counts as being edited even while empty, so leaving it or closing the dialog
    // posts it or asks about it.
    mEditingRow = row;
    dbLoc->setCurrentCell(row, 0);
    dbLoc->editItem(item);
}

// Returns true when nothing is pending or the write succeeds, and false when the database refuses
// it; callers such as insertRow use this to stop.
bool TFFavMusic::post()
{
    if (!isEditing())
        return true;
    // An open editor has not yet pushed its text into the item; commitData, a protected slot of
    // the view, is called through the meta-object to copy it in before the text is read.
    if (QWidget* editor = dbLoc->indexWidget(dbLoc->currentIndex()))
        QMetaObject::invokeMethod(dbLoc, "commitData", Q_ARG(QWidget*, editor));
    QTableWidgetItem* item = dbLoc->item(mEditingRow, 0);
    // The edited row has gone, so there is nothing to write and the edit is simply dropped.
    if (!item) {
        mEditingRow = -1;
        return true;
    }
    const int star = item->data(Qt::UserRole).toInt();
    QString error;
    // A new row succeeds when the add returns an id above zero; an existing one is renamed by its
    // star number.
    const bool ok = star < 0 ? AddMusicFavouriteFolder(mDb, item->text(), &error) > 0
                             : RenameMusicFavouriteFolder(mDb, star, item->text(), &error);
    if (!ok) {
        mReport(error); // the row stays in edit, as a required field refuses it
        return false;
    }
    // Success reloads, which also clears mEditingRow.
    reload();
    return true;
}

void TFFavMusic::cancel()
{
    reload();
}

// Deletes the current row's folder after confirmation; with no current row or no item it does
// nothing.
void TFFavMusic::deleteCurrent()
{
    const int row = dbLoc->currentRow();
    QTableWidgetItem* item = row >= 0 ? dbLoc->item(row, 0) : nullptr;
    if (!item)
        return;
    const int star = item->data(Qt::UserRole).toInt();
    if (star < 0) { // never posted: just drop it
        reload();
        return;
    }
    // Takes the name for the question from the loaded list when the row still matches its star
    // number, so an unsaved edit of the name does not appear in the confirmation.
    const QString name = row < mFolders.size() && mFolders[row].starNumber == star
                             ? mFolders[row].name
                             : item->text();
    // When the user declines, the table is left as it was, edits included.
    if (!mAsk(QStringLiteral("Confirma eliminação da Favorita\n\"%1\"?").arg(name)))
        return;
    QString error;
    if (!DeleteMusicFavouriteFolder(mDb, star, &error))
        mReport(QStringLiteral("Não foi possível apagar a pasta de Músicas Favoritas:\n") + error);
    // Reloads whether or not the delete succeeded.
    reload();
}

// Asks only when a row is in edit; a No leaves the edit unposted, and the dialog then closes
// without it.
void TFFavMusic::askToKeepChanges()
{
    if (isEditing() && mAsk(QStringLiteral("Gravar alterações?")))
        post(); // a refused name has been reported; closing drops the row
}

void TFFavMusic::closeEvent(QCloseEvent* event)
{
    // mClosingAsked stops the question appearing twice when a single close passes through both
    // closeEvent and done.
    if (!mClosingAsked) {
        mClosingAsked = true;
        askToKeepChanges();
    }
    QDialog::closeEvent(event);
}

void TFFavMusic::done(int result)
{
    if (!mClosingAsked) {
        mClosingAsked = true;
        askToKeepChanges();
    }
    QDialog::done(result);
}

} // namespace vevez
