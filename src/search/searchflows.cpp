#include "searchflows.h"

#include "catalogue/catalogue.h"
#include "core/logging.h"
#include "core/trace.h"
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

namespace vevez::search {
namespace {

const QString& badParameters()
{
    static const QString text = QStringLiteral("Parâmetros de pesquisa incorrectos!");
    return text;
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
                ok = FindIndexRows(own, condition, hits, error);
                for (IndexHit& hit : *hits)
                    hit.present = QFileInfo::exists(hit.fullPath());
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
    outcome.listed = results->listIndexHits(hits, &outcome.cancelled);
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
