#include "searchflows.h"

#include "catalogue/catalogue.h"
#include "core/logging.h"
#include "core/trace.h"
#include "core/utils.h"
#include "findexifresults.h"
#include "paramsfindpanel.h"
#include "search/paramtree.h"
#include "searchmessages.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutex>
#include <QThread>
#include <QtConcurrent>

#include <atomic>

#include <fcntl.h>
#include <unistd.h>

namespace vevez::search {
namespace {

const QString& badParameters()
{
    static const QString text = QStringLiteral("Parâmetros de pesquisa incorrectos!");
    return text;
}

// Marks whether each hit's file is on disk. The hits of a folder mostly come together:
// the folder is opened once and its files are looked up inside it, which spares the
// walk down the whole path for each one.
void LookForFilesIn(IndexHit* begin, IndexHit* end)
{
    QString folder;
    int dir = -1;
    for (IndexHit* hit = begin; hit != end; ++hit) {
        if (hit->present)
            continue; // its row is gone: nothing to look for
        if (dir < 0 || hit->path != folder) {
            if (dir >= 0)
                ::close(dir);
            folder = hit->path;
            dir = ::open(QFile::encodeName(WithTrailingBackslash(folder)).constData(),
                         O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (dir >= 0 && !hit->file.isEmpty() && !hit->file.contains(u'/'))
            hit->present = ::faccessat(dir, QFile::encodeName(hit->file).constData(), F_OK, 0) == 0;
        else
            hit->present = QFileInfo::exists(hit->fullPath());
    }
    if (dir >= 0)
        ::close(dir);
}

// The hits' names and the look at the disk, in runs taken in turn by two threads, each
// with a connection of its own: both cores read. A helper that starts late finds the
// work done.
class NameReading
{
public:
    explicit NameReading(std::vector<IndexHit>* hits) : mHits(hits) {}

    // Takes runs until none is left or a read failed, on any thread.
    void take(const QSqlDatabase& db)
    {
        constexpr size_t kRun = 256;
        for (;;) {
            const size_t first = mNext.fetch_add(kRun);
            if (first >= mHits->size() || mFailed.load())
                return;
            IndexHit* begin = mHits->data() + first;
            IndexHit* end = mHits->data() + std::min(first + kRun, mHits->size());
            QString error;
            if (!ReadIndexNames(db, begin, end, &error)) {
                fail(error);
                return;
            }
            LookForFilesIn(begin, end);
        }
    }

    bool workLeft() const { return !mFailed.load() && mNext.load() < mHits->size(); }

    QString error() const
    {
        const QMutexLocker lock(&mMutex);
        return mError;
    }

private:
    void fail(const QString& error)
    {
        const QMutexLocker lock(&mMutex);
        if (mError.isEmpty())
            mError = error;
        mFailed.store(true);
    }

    std::vector<IndexHit>* mHits;
    std::atomic<size_t> mNext{0};
    std::atomic<bool> mFailed{false};
    mutable QMutex mMutex;
    QString mError;
};

// Waits for work on other threads while the window keeps drawing. What the user types
// or clicks waits for the answer, as it would under the progress window.
void WaitDrawing(QFuture<void> work)
{
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(work);
    if (!work.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    work.waitForFinished();
}

// The keys of the rows that meet the condition, found on a worker thread with a
// connection of its own: over a large index that takes a while.
bool FindKeysOnWorker(const QString& source, const SqlCondition& condition,
                      std::vector<qint64>* keys, QString* error)
{
    bool ok = false;
    WaitDrawing(QtConcurrent::run([&] {
        WithReadingConnection(
            source, QStringLiteral("vevez-search"), error,
            [&](const QSqlDatabase& own) { ok = FindIndexKeys(own, condition, keys, error); });
    }));
    return ok;
}

// The hits' names and a look at the disk for each, started aside on two threads with
// connections of their own. *error is set when they could not all be read.
QFuture<void> ReadNamesAside(const QString& source, std::vector<IndexHit>* hits, QString* error)
{
    return QtConcurrent::run([source, hits, error] {
        NameReading reading(hits);
        QFuture<void> helper = QtConcurrent::run([&] {
            // Without a connection of its own, the other thread does it all.
            if (reading.workLeft())
                WithReadingConnection(source, QStringLiteral("vevez-search-names"), nullptr,
                                      [&](const QSqlDatabase& db) { reading.take(db); });
        });
        QString openError;
        WithReadingConnection(source, QStringLiteral("vevez-search"), &openError,
                              [&](const QSqlDatabase& db) { reading.take(db); });
        helper.waitForFinished();
        if (!reading.error().isEmpty())
            *error = reading.error();
        else if (reading.workLeft())
            *error = openError.isEmpty() ? QStringLiteral("catálogo fechado") : openError;
    });
}

SearchOutcome list(QWidget* parent, const QSqlDatabase& db, const SqlCondition& condition,
                   FindExifResults* results, bool fromTree)
{
    SearchOutcome outcome;
    std::vector<qint64> keys;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = FindKeysOnWorker(db.connectionName(), condition, &keys, &error);
    QApplication::restoreOverrideCursor();
    TraceEvent("search-keys", qint64(keys.size()));
    if (!ok) {
        ShowSearchMessage(parent, QMessageBox::Critical,
                          badParameters() + QStringLiteral("\r(") + error + u')');
        return outcome;
    }
    if (keys.empty()) {
        ShowSearchMessage(parent, QMessageBox::Information,
                          QStringLiteral("Não foram encontradas fotos com esses parâmetros!"));
        return outcome;
    }
    std::vector<IndexHit> hits(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        hits[i].aux = keys[i];
    // The names are read while the warning about many hits is read by the user.
    const QFuture<void> names = ReadNamesAside(db.connectionName(), &hits, &error);
    if (int(hits.size()) > kManyHits)
        ShowSearchMessage(parent, QMessageBox::Warning,
                          ManyHitsMessage(int(hits.size()), fromTree));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    WaitDrawing(names);
    QApplication::restoreOverrideCursor();
    TraceEvent("search-rows", qint64(hits.size()));
    if (!error.isEmpty()) {
        ShowSearchMessage(parent, QMessageBox::Critical,
                          badParameters() + QStringLiteral("\r(") + error + u')');
        return outcome;
    }
    results->clear();
    outcome.showResults = true;
    outcome.listed = results->listIndexHits(db, hits, &outcome.cancelled);
    TraceEvent("search-done", outcome.listed);
    return outcome;
}

} // namespace

QString ManyHitsMessage(int count, bool fromTree)
{
    if (fromTree) {
        return QStringLiteral("Atenção!\r\r\nForam encontradas %1 fotos na base de dados!\r"
                              "A visualização das miniaturas pode ocupar bastante espaço em "
                              "memória.\rSe possível reformule a pesquisa através dos parâmetros "
                              "EXIF.\r(Carregue no botão \"STOP\" em cima à direita, para "
                              "cancelar durante a apresentação)")
            .arg(count);
    }
    return QStringLiteral("Atenção!\r\r\nForam encontradas %1 fotos!\rA visualização das "
                          "miniaturas pode ocupar bastante espaço em memória.\rSe possivel, "
                          "reformule a pesquisa através dos parâmetros EXIF.\r(Carregue no "
                          "botão \"STOP\" em cima à direita, para cancelar a apresentação)")
        .arg(count);
}

SearchOutcome RunTreeSearch(QWidget* parent, const QSqlDatabase& db, const ParamsFindPanel& panel,
                            FindExifResults* results)
{
    const SqlCondition condition = panel.condition();
    if (condition.sql.isEmpty()) {
        QApplication::beep();
        ShowSearchMessage(parent, QMessageBox::Information,
                          QStringLiteral("Não seleccionou nenhum parâmetro de pesquisa!"));
        return {};
    }
    return list(parent, db, condition, results, true);
}

SearchOutcome RunCatalogueSearch(QWidget* parent, const QSqlDatabase& db, const SearchPairs& pairs,
                                 FindExifResults* results)
{
    SqlCondition condition;
    QString message;
    if (!BuildExifWhereClause(pairs, &condition, &message)) {
        ShowSearchMessage(parent, QMessageBox::Critical, message);
        return {};
    }
    return list(parent, db, condition, results, false);
}

} // namespace vevez::search
