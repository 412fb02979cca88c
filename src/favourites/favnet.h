#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QSqlDatabase>
#include <QString>

#include <atomic>

// Internet favourites: creating one, the watcher's run that asks every page's server
// for its size, and the changed marks.

namespace vevez {

struct FavNetRun
{
    int checked = 0; // pages that answered
    int failed = 0;  // pages that could not be asked (their rows are left as they were)
    int changed = 0; // pages whose size differs from the size known
    bool cancelled = false;
};

// One watcher run, on the calling thread with a connection of its own to the catalogue
// file (so that it does not depend on the window that started it):
// every internet favourite's page is asked for its size (several requests in flight
// at once); a non-zero size that differs from `lastsize` is written into `actualsize`.
// A page that cannot be reached is passed over; the run goes on with the others.
FavNetRun CheckInternetFavourites(const QString& catalogueFile,
                                  const std::atomic<bool>* cancel = nullptr, int timeoutMs = 10000,
                                  int parallel = 8);

// After the notice: the sizes measured become the sizes known, and those pages are
// marked changed. Returns the rows marked.
int MarkChangedInternetFavourites(const QSqlDatabase& db, QString* error = nullptr);
// Pages marked changed, in every folder.
int CountAllChangedInternetFavourites(const QSqlDatabase& db);
// The page was visited: its mark goes.
bool MarkInternetFavouriteSeen(const QSqlDatabase& db, int star, const QString& descricao);

// "LastCheck": the weekday's name in the system's language, the date year-month-day and
// the time, e.g. "domingo, 2026-12-13 às 21:40:05".
QString LastCheckText(const QDateTime& when);

// The size a captured screen area is stored at: within 800 x 600 by the rule of the
// favourite thumbnails (taller than 600 and at most 800 wide: 600 high; otherwise, when
// wider than 800: 800 wide), the other side rounded to the nearest, halves to even.
QSize CaptureStoredSize(const QSize& captured);

// Stores a new internet favourite of the folder; one with the same description in the
// folder is replaced (one transaction).
bool AddInternetFavourite(const QSqlDatabase& db, int star, const QString& descricao,
                          const QString& url, const QByteArray& jpeg, qint64 size,
                          QString* error = nullptr);

struct ChangedPage
{
    int star = 0;
    QString descricao;
    QString url;
};
// The pages marked changed, in folder and description order.
QList<ChangedPage> ChangedInternetFavourites(const QSqlDatabase& db);

} // namespace vevez
