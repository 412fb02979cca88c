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
#include <QThread>
#include <QtConcurrent>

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

// A long list is shared with a second thread.
void LookForFiles(std::vector<IndexHit>* hits)
{
    IndexHit* first = hits->data();
    IndexHit* last = first + hits->size();
    if (hits->size() < 2000) {
        LookForFilesIn(first, last);
        return;
    }
    IndexHit* middle = first + hits->size() / 2;
    QFuture<void> other = QtConcurrent::run([middle, last] { LookForFilesIn(middle, last); });
    LookForFilesIn(first, middle);
    other.waitForFinished();
}

// The query, and a look at the disk for every hit, on a worker thread with a connection
// of its own: a search over a large index reads for a while, and the window keeps
// drawing meanwhile. What the user types or clicks waits for the answer, as it would
// under the progress window.
bool FindOnWorker(const QSqlDatabase& db, const SqlCondition& condition,
                  std::vector<IndexHit>* hits, QString* error)
{
    bool ok = false;
    const QString source = db.connectionName();
    QFuture<void> work = QtConcurrent::run([&] {
        const QString name =
            QStringLiteral("vevez-search-%1").arg(quintptr(QThread::currentThreadId()), 0, 16);
        {
            QSqlDatabase own = OpenReadingConnection(source, name, error);
            if (own.isOpen()) {
                ok = FindIndexRows(own, condition, hits, error, {.namesOnly = true});
                LookForFiles(hits);
            }
        }
        QSqlDatabase::removeDatabase(name);
    });
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(work);
    if (!work.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    work.waitForFinished();
    return ok;
}

SearchOutcome list(QWidget* parent, const QSqlDatabase& db, const SqlCondition& condition,
                   FindExifResults* results, bool fromTree)
{
    SearchOutcome outcome;
    std::vector<IndexHit> hits;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = FindOnWorker(db, condition, &hits, &error);
    QApplication::restoreOverrideCursor();
    TraceEvent("search-rows", qint64(hits.size()));
    if (!ok) {
        ShowSearchMessage(parent, QMessageBox::Critical,
                          badParameters() + QStringLiteral("\r(") + error + u')');
        return outcome;
    }
    if (hits.empty()) {
        ShowSearchMessage(parent, QMessageBox::Information,
                          QStringLiteral("Não foram encontradas fotos com esses parâmetros!"));
        return outcome;
    }
    if (int(hits.size()) > kManyHits)
        ShowSearchMessage(parent, QMessageBox::Warning,
                          ManyHitsMessage(int(hits.size()), fromTree));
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
