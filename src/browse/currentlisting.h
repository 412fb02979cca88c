#pragma once

#include "thumbcell.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QItemSelectionModel;

namespace vevez {

class ThumbModel;

// What the thumbnail area shows.
enum class ViewKind {
    None,
    Folder,             // one disk folder (the "Pastas" tab)
    LocalFavourites,    // a photo favourite folder
    InternetFavourites, // an internet favourite folder: the cells are addresses, not files
    Chronology,         // the photos of one day
    Received,           // files received from a contact
};

// The one owner of what the thumbnail area shows: which kind of listing, of which place
// (folder, favourite folder, day), the cells of the main view and, while the EXIF search
// results are over it, the results view. Every switch of view goes through show(),
// which empties the view and starts a new listing ticket; a listing delivers its cells
// with the ticket it was given, so cells of a listing that was left behind never land
// in the view that replaced it. Commands ask here for their files: every cell that
// stands for a file carries its full path.
class CurrentListing : public QObject
{
    Q_OBJECT

public:
    CurrentListing(ThumbModel* model, QItemSelectionModel* selection, QObject* parent = nullptr);

    // Switches the main view to a listing of the kind and place: the cells go, the
    // previous listing is forgotten and its later deliveries are dropped. Returns the
    // ticket the new listing delivers with.
    int show(ViewKind kind, const QString& place, const QString& caption = {});
    // Forgets the place without switching (the view stays as it is, but showing the same
    // place again lists it again).
    void forgetPlace() { mPlace.clear(); }
    ViewKind kind() const { return mKind; }
    QString place() const { return mPlace; }
    // How the place is named to the user (a folder's name, a favourite folder's name,
    // the day), as the export's progress title says where the files come from.
    QString caption() const { return mCaption; }
    int ticket() const { return mTicket; }
    bool isCurrent(int ticket) const { return ticket == mTicket; }

    // Adds cells of the listing with the ticket, at the end or each in its place in name
    // order; false (and nothing added) when that listing is no longer the one shown.
    enum class Order { AtEnd, ByName };
    bool append(int ticket, const QList<ThumbCell>& cells, Order order = Order::AtEnd);

    // The EXIF search results shown over the main view (or hidden again). While they are
    // shown, the files below are theirs; the main view keeps its listing underneath.
    void setResultsView(ThumbModel* model, QItemSelectionModel* selection);
    void setResultsShown(bool shown);
    bool resultsShown() const { return mResultsShown; }

    // The file of a cell of the view commands act on; empty for a row out of range and
    // for internet favourites.
    QString file(int row) const;
    // Every file of that view, in view order.
    QStringList allFiles() const;
    // The selected files, in view order.
    QStringList selectedFiles() const;
    // The rule of export, burning and the viewer's list: with fewer than two cells
    // selected every file of the view, else the selected ones.
    QStringList commandFiles() const;
    // The file of the current cell (the one the keyboard focus is on).
    QString currentFile() const;
    int rowCount() const;

    // Cells standing for these files leave the view (files sent to the trash).
    int removeFiles(const QStringList& files);
    // The thumbnail of every cell of the file is replaced (a turned photo).
    int replaceThumbnail(const QString& file, const QByteArray& jpeg);
    // The rows holding the file.
    QList<int> rowsOf(const QString& file) const;

signals:
    // The view switched from one kind to another (or to another place of the same kind).
    void switched(vevez::ViewKind from, vevez::ViewKind to);

private:
    ThumbModel* activeModel() const;
    QItemSelectionModel* activeSelection() const;
    QList<int> selectedRows() const;

    QPointer<ThumbModel> mModel;
    QPointer<QItemSelectionModel> mSelection;
    QPointer<ThumbModel> mResults;
    QPointer<QItemSelectionModel> mResultsSelection;
    ViewKind mKind = ViewKind::None;
    QString mPlace;
    QString mCaption;
    int mTicket = 0;
    bool mResultsShown = false;
};

} // namespace vevez
