/*
 * Watches the sizes of internet favourite pages and keeps the changed marks in the FavoritasNet
 * table. A watcher run asks every page's server for its size and writes only actualsize.
 * MarkChangedInternetFavourites later copies actualsize into lastsize and sets changed. Viewing a
 * page clears its mark again. lastsize therefore holds the size already announced, and actualsize
 * holds the size last measured. The file also adds favourites, with both sizes equal so that a new
 * one starts unchanged, and computes the stored size of a screen capture.
 */
#include "favnet.h"

#include "catalogue/catalogue.h"
#include "platform/httphead.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace vevez {

namespace {

// The run's own connection, closed when the run ends.
class OwnConnection
{
public:
    // The object's address goes into the connection name, so two runs alive at the same time
    // register different names.
    explicit OwnConnection(const QString& file)
        : mName(QStringLiteral("vevez-favnet-%1").arg(quintptr(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), mName);
        db.setDatabaseName(file);
        // While another connection holds the catalogue's lock, statements wait up to 10 seconds
        // instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        db.open();
    }
    ~OwnConnection()
    {
        {
            // The inner scope destroys this handle before removeDatabase; Qt warns, and the
            // connection is not released cleanly, if a handle is still alive at removal.
            QSqlDatabase db = QSqlDatabase::database(mName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(mName);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(mName, false); }

private:
    QString mName;
};

} // namespace

FavNetRun CheckInternetFavourites(const QString& catalogueFile, const std::atomic<bool>* cancel,
                                  int timeoutMs, int parallel)
{
    FavNetRun run;
    const OwnConnection connection(catalogueFile);
    const QSqlDatabase db = connection.db();
    struct Row
    {
        int star;
        QString descricao;
        QString url;
        qint64 lastsize;
    };
    QList<Row> rows;
    {
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT stars, Descricao, url, lastsize FROM FavoritasNet "
                                  "ORDER BY stars, Descricao"));
        while (query.next())
            rows.append({query.value(0).toInt(), query.value(1).toString(),
                         query.value(2).toString(), query.value(3).toLongLong()});
    }
    QStringList urls;
    for (const Row& row : rows)
        urls << row.url;
    // results[i] is paired with rows[i] below, so this relies on one result per URL in the order
    // of urls.
    const QList<HeadResult> results = HeadRequests(urls, parallel, timeoutMs, cancel);
    // A cancelled run writes nothing and reports zero counts.
    if (cancel && cancel->load()) {
        run.cancelled = true;
        return run;
    }
    {
        Transaction transaction(db);
        QSqlQuery update(db);
        update.prepare(QStringLiteral(
            "UPDATE FavoritasNet SET actualsize = ? WHERE stars = ? AND Descricao = ?"));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const HeadResult& result = results[i];
            if (!result.ok) {
                ++run.failed;
                continue;
            }
            ++run.checked;
            // A page without a size (0) is never taken as changed.
            if (result.size == 0 || result.size == rows[i].lastsize)
                continue;
            BindAll(update, {result.size, rows[i].star, rows[i].descricao});
            if (update.exec() && update.numRowsAffected() > 0)
                ++run.changed;
        }
        // Not written, not announced: the next run finds the same sizes again.
        if (!transaction.commit())
            run.changed = 0;
    }
    return run;
}

int MarkChangedInternetFavourites(const QSqlDatabase& db, QString* error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("UPDATE FavoritasNet SET lastsize = actualsize, changed = 1 "
                                   "WHERE lastsize IS NOT actualsize AND actualsize <> 0"))) {
        if (error)
            *error = DatabaseFailureText(query.lastError());
        // -1 tells failure apart from 0 rows marked.
        return -1;
    }
    return query.numRowsAffected();
}

int CountAllChangedInternetFavourites(const QSqlDatabase& db)
{
    QSqlQuery query =
        RunQuery(db, QStringLiteral("SELECT count(*) FROM FavoritasNet WHERE changed <> 0"));
    return query.next() ? query.value(0).toInt() : 0;
}

bool MarkInternetFavouriteSeen(const QSqlDatabase& db, int star, const QString& descricao)
{
    return Exec(
        db, QStringLiteral("UPDATE FavoritasNet SET changed = 0 WHERE stars = ? AND Descricao = ?"),
        {star, descricao});
}

QString LastCheckText(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    // Only the weekday follows the system locale. The date and time use fixed patterns, whatever
    // the locale.
    return locale.dayName(when.date().dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ") +
           when.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" às ") +
           when.toString(QStringLiteral("HH:mm:ss"));
}

QSize CaptureStoredSize(const QSize& captured)
{
    const int w = captured.width();
    const int h = captured.height();
    // Non-positive sizes, and sizes already within 800 x 600, come back unchanged.
    if (w <= 0 || h <= 0 || (h <= 600 && w <= 800))
        return captured;
    // std::nearbyint rounds halves to the even neighbour in the default mode.
    if (w <= 800)
        return {int(std::nearbyint(double(w) * 600 / h)), 600};
    // Example: 1000 x 500 gives 800 x 400. Only the width is fixed on this branch, so 1000 x 1200
    // gives 800 x 960.
    return {800, int(std::nearbyint(double(h) * 800 / w))};
}

bool AddInternetFavourite(const QSqlDatabase& db, int star, const QString& descricao,
                          const QString& url, const QByteArray& jpeg, qint64 size, QString* error)
{
    Transaction transaction(db);
    // The delete and the insert share one transaction. On failure the function returns before
    // commit.
    if (!Exec(db, QStringLiteral("DELETE FROM FavoritasNet WHERE stars = ? AND Descricao = ?"),
              {star, descricao}, error))
        return false;
    if (!Exec(db,
              QStringLiteral("INSERT INTO FavoritasNet (stars, Descricao, url, thumb, lastsize, "
                             "actualsize, changed) VALUES (?, ?, ?, ?, ?, ?, 0)"),
              {star, descricao, url,
               jpeg.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : jpeg, size, size},
              error))
        return false;
    return transaction.commit();
}

QList<ChangedPage> ChangedInternetFavourites(const QSqlDatabase& db)
{
    QList<ChangedPage> pages;
    // The order matches the one the browser window steps through with Anterior and Seguinte.
    QSqlQuery query = RunQuery(db, QStringLiteral("SELECT stars, Descricao, url FROM FavoritasNet "
                                                  "WHERE changed <> 0 ORDER BY stars, Descricao"));
    while (query.next())
        pages.append(
            {query.value(0).toInt(), query.value(1).toString(), query.value(2).toString()});
    return pages;
}

} // namespace vevez
