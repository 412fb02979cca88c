/*
 * Keeps the thumbnail model and selection of the main view, plus an optional results model and
 * selection that take their place for every query while the results are shown. show() bumps a
 * ticket and empties the main view, and append() accepts cells only when they carry the latest
 * ticket. File queries go through file(), which maps a row of the active model to a path and
 * returns an empty string for internet favourites, so the methods that build lists drop empty
 * entries. The QPointer members read as null once their objects are destroyed, and most methods
 * here check for that before use.
 */
#include "currentlisting.h"

#include "thumbmodel.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace vevez {

CurrentListing::CurrentListing(ThumbModel* model, QItemSelectionModel* selection, QObject* parent)
    : QObject(parent), mModel(model), mSelection(selection)
{
}

int CurrentListing::show(ViewKind kind, const QString& place, const QString& caption)
{
    const ViewKind from = mKind;
    mKind = kind;
    mPlace = place;
    mCaption = caption;
    // The ticket is bumped before the view is cleared, which makes every earlier ticket stale. For
    // example, if ticket 4 is live, show() makes it 5, and a late append(4, …) then returns false.
    ++mTicket;
    if (mSelection)
        mSelection->clear();
    if (mModel)
        mModel->clear();
    // from is captured before mKind is overwritten so the signal carries both the old kind and the
    // new one; the two are equal when only the place changed.
    emit switched(from, kind);
    return mTicket;
}

bool CurrentListing::append(int ticket, const QList<ThumbCell>& cells, Order order)
{
    // Cells are also refused when the main model has been destroyed, since the QPointer then reads
    // as null.
    if (ticket != mTicket || !mModel)
        return false;
    if (order == Order::ByName)
        mModel->insertInNameOrder(cells);
    else
        mModel->append(cells);
    return true;
}

void CurrentListing::setResultsView(ThumbModel* model, QItemSelectionModel* selection)
{
    mResults = model;
    mResultsSelection = selection;
}

void CurrentListing::setResultsShown(bool shown)
{
    // Asking to show the results before a results model has been set leaves the main view active.
    mResultsShown = shown && mResults;
}

ThumbModel* CurrentListing::activeModel() const
{
    return mResultsShown ? mResults.data() : mModel.data();
}

QItemSelectionModel* CurrentListing::activeSelection() const
{
    return mResultsShown ? mResultsSelection.data() : mSelection.data();
}

int CurrentListing::rowCount() const
{
    const ThumbModel* model = activeModel();
    return model ? model->rowCount() : 0;
}

QString CurrentListing::file(int row) const
{
    const ThumbModel* model = activeModel();
    if (!model || row < 0 || row >= model->rowCount())
        return {};
    if (!mResultsShown && mKind == ViewKind::InternetFavourites)
        return {}; // an address, not a file
    return model->cell(row).fileName;
}

QStringList CurrentListing::allFiles() const
{
    QStringList files;
    for (int row = 0; row < rowCount(); ++row)
        files << file(row);
    // Removing empty strings drops internet-favourite addresses and any row that file() could not
    // map to a file.
    files.removeAll(QString());
    return files;
}

QList<int> CurrentListing::selectedRows() const
{
    QList<int> rows;
    if (const QItemSelectionModel* selection = activeSelection()) {
        for (const QModelIndex& index : selection->selectedIndexes())
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    // selectedIndexes() returns one index for each selected cell in each column, so a row can
    // appear more than once. Sorting and then calling unique leaves each row once, in view order.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QStringList CurrentListing::selectedFiles() const
{
    QStringList files;
    for (const int row : selectedRows())
        files << file(row);
    files.removeAll(QString());
    return files;
}

QStringList CurrentListing::commandFiles() const
{
    // With zero or one row selected, the command acts on the whole view. For example, with three
    // rows selected it acts on exactly those three files.
    return selectedRows().size() < 2 ? allFiles() : selectedFiles();
}

QString CurrentListing::currentFile() const
{
    const QItemSelectionModel* selection = activeSelection();
    return selection ? file(selection->currentIndex().row()) : QString();
}

QList<int> CurrentListing::rowsOf(const QString& path) const
{
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row) {
        // An empty path matches no row, even though file() returns an empty string for internet
        // favourites.
        if (!path.isEmpty() && file(row) == path)
            rows << row;
    }
    return rows;
}

int CurrentListing::removeFiles(const QStringList& files)
{
    ThumbModel* model = activeModel();
    if (!model)
        return 0;
    int removed = 0;
    // Rows are walked from the last one down, so removing a row never shifts the rows still to be
    // checked.
    for (int row = model->rowCount() - 1; row >= 0; --row) {
        if (files.contains(file(row))) {
            model->removeRow(row);
            ++removed;
        }
    }
    return removed;
}

int CurrentListing::replaceThumbnail(const QString& path, const QByteArray& jpeg)
{
    ThumbModel* model = activeModel();
    const QList<int> rows = rowsOf(path);
    for (const int row : rows)
        model->replaceJpeg(row, jpeg);
    return int(rows.size());
}

} // namespace vevez
