/*
 * Runs one disk EXIF search for the window. start checks the parameter file, the criteria, the
 * folder and the file types before touching the results, then hands a request to the DiskSearch,
 * whose signals feed this object. Hits wait in mFound until a short single-shot timer moves them
 * into the panel, and done flushes once more before announcing the count. An end that arrives
 * while the stop message is up is held in mFiles and mSeconds and announced when that message
 * returns.
 */
#include "disksearchrun.h"

#include "findexifresults.h"
#include "hintexif.h"
#include "searchmessages.h"

#include "core/trace.h"

#include <QFileInfo>

namespace vevez::search {

QString DiskSearchDoneMessage(int files, double seconds)
{
    // Two decimals below ten seconds, none from ten up: 3.456 gives "3.46", 12.7 gives "13".
    return QStringLiteral("Procura de ficheiros por dados EXIF, concluída! \rVerificados %1 "
                          "ficheiros, em %2 segundos.")
        .arg(files)
        .arg(QString::number(seconds, 'f', seconds < 10 ? 2 : 0));
}

DiskSearchRun::DiskSearchRun(QWidget* window, FindExifResults* results, QObject* parent)
    : QObject(parent), mWindow(window), mResults(results)
{
    connect(&mSearch, &DiskSearch::folderEntered, this,
            [this](const QString& folder) { emit folderText(ScanFolderText(folder)); });
    // Hits go into the view a group at a time: one insertion and one new title for
    // every few dozen hits instead of for each.
    mFlush.setSingleShot(true);
    mFlush.setInterval(40);
    connect(&mFlush, &QTimer::timeout, this, &DiskSearchRun::flush);
    connect(&mSearch, &DiskSearch::photoFound, this,
            [this](const QString& file, const QImage& picture, const QByteArray& jpeg) {
                mFound.append({file, picture, jpeg});
                // The timer starts only when idle, so every hit arriving within 40 ms of the first
                // is appended by one flush.
                if (!mFlush.isActive())
                    mFlush.start();
            });
    connect(&mSearch, &DiskSearch::finished, this,
            [this](int files, double seconds, bool) { done(files, seconds); });
}

bool DiskSearchRun::start(const QString& settingsFile, const QString& parametersFile,
                          bool subfolders, int maximum)
{
    if (mSearch.isRunning())
        return false;
    DiskSearchRequest request;
    const SearchPairs pairs = ReadSearchParameters(parametersFile, &request.folder);
    QString message;
    // Each check that fails returns before the results panel is cleared, so a refused start leaves
    // the previous hits on screen.
    if (!request.criteria.prepare(pairs, &message)) {
        ShowSearchMessage(mWindow, QMessageBox::Critical, message);
        return false;
    }
    if (request.criteria.isEmpty()) {
        ShowSearchMessage(mWindow, QMessageBox::Critical,
                          QStringLiteral("Não indicou nenhum valor a procurar!"));
        return false;
    }
    if (!QFileInfo(request.folder).isDir()) {
        ShowSearchMessage(
            mWindow, QMessageBox::Critical,
            QStringLiteral("A pasta de início da pesquisa não existe:\r%1").arg(request.folder));
        return false;
    }
    request.patterns = DiskSearchPatterns(settingsFile);
    if (request.patterns.isEmpty()) {
        ShowSearchMessage(mWindow, QMessageBox::Critical,
                          QStringLiteral("Não seleccionou nenhum tipo de ficheiro a pesquisar!"));
        return false;
    }
    request.subfolders = subfolders;
    // A maximum of zero or less means no limit: 0 becomes -1.
    request.maximum = maximum >= 1 ? maximum : -1;
    // Both the buffer and the view are emptied before the walk starts, so no hit of an earlier
    // search is flushed into this one.
    mFound.clear();
    mResults->clear();
    mResults->setTitle(0);
    TraceEvent("disk-search-start", -1, request.folder);
    mSearch.start(request);
    emit started();
    if (TFHintEXIF::Wanted(settingsFile)) {
        mHint = new TFHintEXIF(settingsFile, mWindow);
        mHint->setAttribute(Qt::WA_DeleteOnClose);
        connect(mHint, &TFHintEXIF::stopRequested, this, &DiskSearchRun::stop);
        mHint->popUp(mWindow);
    }
    return true;
}

void DiskSearchRun::stop()
{
    if (!mSearch.isRunning())
        return;
    mSearch.stop();
    // While the message call has not returned, a finished signal handled meanwhile only stores its
    // figures in done, and they are announced just below.
    mStopping = true;
    ShowSearchMessage(mWindow, QMessageBox::Warning,
                      QStringLiteral("Processamento interrompido pelo utilizador!"));
    mStopping = false;
    if (mDonePending) {
        mDonePending = false;
        done(mFiles, mSeconds);
    }
}

void DiskSearchRun::flush()
{
    // Stopping the timer keeps a later timeout from flushing again after done called flush
    // directly; the swap leaves mFound empty.
    mFlush.stop();
    if (mFound.isEmpty())
        return;
    QList<FindExifResults::FoundFile> found;
    found.swap(mFound);
    mResults->appendFiles(found);
    mResults->setTitle(mResults->count());
}

void DiskSearchRun::done(int files, double seconds)
{
    // Flushes first so the title and count below include hits still waiting for the timer.
    flush();
    if (mStopping) {
        // Announced once the user has read that the search was stopped.
        mDonePending = true;
        mFiles = files;
        mSeconds = seconds;
        return;
    }
    // mHint is a QPointer and the balloon deletes itself on close, so it is null once the user has
    // closed it.
    if (mHint)
        mHint->close();
    mResults->setTitle(mResults->count());
    TraceEvent("disk-search-done", mResults->count());
    emit finished(mResults->count());
    ShowSearchMessage(mWindow, QMessageBox::Information, DiskSearchDoneMessage(files, seconds));
}

} // namespace vevez::search
