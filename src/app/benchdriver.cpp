/*
 * Turns bench options from the command line into a script, then plays that script on the main
 * window as a user would, and can end with a shutdown. ParseBenchScript fills a BenchScript from
 * the arguments. StartBenchDriver attaches a Heartbeat when tracing is on and a Driver when the
 * script asks for anything. The Driver queues one step per action (open a folder, search the
 * catalogue, search a disk folder) and polls every 10 ms. It runs the next step only after the
 * deferred start has been seen and the window has stayed idle for 400 ms, and message boxes are
 * routed to the trace instead of the screen.
 */
#include "benchdriver.h"

#include "browse/folderlisting.h"
#include "browse/foldertree.h"
#include "core/trace.h"
#include "mainwindow.h"
#include "messages.h"
#include "search/disksearchrun.h"
#include "search/exifsearch.h"
#include "search/searchmessages.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <deque>
#include <functional>

namespace vevez {

BenchScript ParseBenchScript(const QStringList& arguments)
{
    BenchScript script;
    // Gives the text after the option prefix, or nothing when arg does not start with it;
    // "--bench-open-folder=/x" gives "/x".
    auto valueOf = [](const QString& arg, QLatin1String option) -> std::optional<QString> {
        if (!arg.startsWith(option))
            return std::nullopt;
        return arg.mid(option.size());
    };
    // When an option is repeated, the last one wins, because each match overwrites the field.
    for (const QString& arg : arguments) {
        if (auto folder = valueOf(arg, QLatin1String("--bench-open-folder="))) {
            script.openFolder = *folder;
        } else if (auto pair = valueOf(arg, QLatin1String("--bench-search="))) {
            // Splits at the first '=', so "--bench-search=Make=Canon" gives property "Make" and
            // value "Canon". With no '=' or an empty name, both stay empty and no search step is
            // queued.
            const qsizetype at = pair->indexOf(u'=');
            if (at > 0) {
                script.property = pair->left(at);
                script.value = pair->mid(at + 1);
            }
        } else if (auto disk = valueOf(arg, QLatin1String("--bench-disk-search="))) {
            script.diskFolder = *disk;
        } else if (arg == QLatin1String("--bench-quit")) {
            script.quit = true;
        }
    }
    return script;
}

namespace {

// Every turn of the loop ticks; a tick that comes late tells how long the loop was held.
class Heartbeat : public QObject
{
public:
    explicit Heartbeat(QObject* parent) : QObject(parent)
    {
        mTimer.setTimerType(Qt::PreciseTimer);
        mTimer.setInterval(kTickMs);
        connect(&mTimer, &QTimer::timeout, this, &Heartbeat::tick);
        mLast = TraceNow();
        mTimer.start();
    }

private:
    static constexpr int kTickMs = 5;
    void tick()
    {
        const qint64 now = TraceNow();
        // mLast moves on every tick, so one long hold is traced once, as a single gap divided by
        // 1000.
        const qint64 gap = now - mLast;
        mLast = now;
        if (gap > 20'000'000)
            TraceEvent("stall", gap / 1000);
    }
    QTimer mTimer;
    qint64 mLast = 0;
};

class Driver : public QObject
{
public:
    Driver(TFMain& window, const BenchScript& script) : QObject(&window), mWindow(window)
    {
        // Nobody reads the boxes: their texts go to the trace instead.
        search::SetSearchMessageSink([](QMessageBox::Icon icon, const QString& text) {
            TraceEvent("message", int(icon), text);
        });
        SetMessageHook(
            [](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
                TraceEvent("message", int(icon), text);
                // Yes when the box offers it, otherwise Ok, so confirmations go ahead without a
                // user.
                return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
            });
        if (!script.openFolder.isEmpty())
            mSteps.push_back([this, folder = script.openFolder] {
                TraceEvent("folder-chosen", -1, folder);
                // As a click in the tree: the tree's selection does the rest.
                mWindow.ShellTree->selectFolder(folder);
            });
        if (!script.property.isEmpty())
            mSteps.push_back([this, script] { search(script, true); });
        // The disk search needs both a folder and a property; a folder alone queues nothing.
        if (!script.diskFolder.isEmpty() && !script.property.isEmpty())
            mSteps.push_back([this, script] { search(script, false); });
        mQuit = script.quit;
        mPoll.setInterval(10);
        connect(&mPoll, &QTimer::timeout, this, &Driver::poll);
        mPoll.start();
    }

private:
    // The window has settled: shown, the deferred start has run, nothing is listed or
    // searched, the search parameters a user picks from are in, and no box is open.
    bool idle() const
    {
        if (mWindow.mFirstShowPending || !mWindow.isVisible())
            return false;
        if (mWindow.TimerInicio->isActive() || !mSawDeferredStart)
            return false;
        if (mWindow.mListing->isRunning() || mWindow.mDiskSearch->isRunning() ||
            mWindow.mParameterFillRunning)
            return false;
        return QApplication::activeModalWidget() == nullptr;
    }

    void poll()
    {
        // A step that runs a nested event loop could let the timer fire again, so no poll acts
        // while a step is running.
        if (mInStep)
            return;
        // The start counts as done only once TimerInicio has been seen active and then inactive.
        if (!mSawDeferredStart) {
            // The deferred start has run once its timer was seen going and stopped.
            if (mWindow.TimerInicio->isActive())
                mTimerSeen = true;
            else if (mTimerSeen)
                mSawDeferredStart = true;
            return;
        }
        if (!idle()) {
            // Any busy poll restarts the wait, so the 400 ms of quiet must be unbroken.
            mIdleSince = 0;
            return;
        }
        const qint64 now = TraceNow();
        if (mIdleSince == 0)
            mIdleSince = now;
        // Quiet for a moment, so that one step's tail never overlaps the next.
        if (now - mIdleSince < 400'000'000)
            return;
        mIdleSince = 0;
        // With no steps left the driver keeps polling quietly, unless quit was asked. In that case
        // it stops polling, traces "bench-end" and shuts the window down.
        if (mSteps.empty()) {
            if (!mQuit)
                return;
            mPoll.stop();
            TraceEvent("bench-end");
            mWindow.SystemShutdown();
            return;
        }
        // The step leaves the queue before it runs, so it is never run twice.
        auto step = std::move(mSteps.front());
        mSteps.pop_front();
        mInStep = true;
        step();
        mInStep = false;
    }

    void search(const BenchScript& script, bool inCatalogue)
    {
        search::SearchPairs pairs;
        // Each property whose name matches case-insensitively gets the value as both ends of its
        // pair. With no match, the pairs stay empty and are still written.
        for (int i = 0; i < search::kPropertyCount; ++i) {
            if (search::PropertyName(i).compare(script.property, Qt::CaseInsensitive) == 0)
                pairs[size_t(i)] = {script.value, script.value};
        }
        // The same file the search window writes and the search reads.
        const QString file =
            QDir(mWindow.ProgramFolderPath()).filePath(QStringLiteral("PARMS_FIND_EXIF.INI"));
        int written = 0;
        QString error;
        search::WriteSearchParameters(file, pairs, script.diskFolder, &written, &error);
        TraceEvent(inCatalogue ? "search-chosen" : "disk-search-chosen", written);
        mWindow.RunExifSearch(inCatalogue, file, true, -1);
    }

    TFMain& mWindow;
    std::deque<std::function<void()>> mSteps;
    QTimer mPoll;
    bool mQuit = false;
    bool mInStep = false;
    bool mTimerSeen = false;
    bool mSawDeferredStart = false;
    qint64 mIdleSince = 0;
};

} // namespace

// Both objects are parented to the window, so they live and die with it.
void StartBenchDriver(TFMain& window, const BenchScript& script)
{
    if (TraceOn())
        new Heartbeat(&window);
    if (script.any())
        new Driver(window, script);
}

} // namespace vevez
