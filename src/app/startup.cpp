#include "startup.h"

#include "benchdriver.h"
#include "core/homefolder.h"
#include "core/logging.h"
#include "core/trace.h"
#include "core/utils.h"
#include "favourites/browsenet/tfbrowsenet.h"
#include "icons.h"
#include "mainwindow.h"
#include "mainwindow_features.h"
#include "messages.h"
#include "platform/decoderpool.h"
#include "singleinstance.h"
#include "translations.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <thread>

namespace vevez {

StartOptions ParseStartOptions(const QStringList& arguments)
{
    StartOptions options;
    for (const QString& arg : arguments) {
        if (arg == QLatin1String("--bench-startup"))
            options.benchStartup = true;
        else if (arg.startsWith(QLatin1String("--quit-after-ms=")))
            options.quitAfterMs = qMax(0, arg.mid(16).toInt());
    }
    return options;
}

namespace {

// Reports the first time the window is really on screen, for the start-up benchmark.
class ExposeWatcher : public QObject
{
public:
    // Printing: say so on standard output and end; otherwise only trace it.
    ExposeWatcher(const QElapsedTimer& clock, bool print) : mClock(clock), mPrint(print) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed() && !mDone) {
            mDone = true;
            TraceEvent("window-shown");
            if (mPrint) {
                std::printf("shown %lld\n", static_cast<long long>(mClock.elapsed()));
                std::fflush(stdout);
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& mClock;
    bool mPrint;
    bool mDone = false;
};

// Another live Vevez holds the home folder but does not answer. Said on the terminal
// always, and in a box wherever somebody can see one.
void ReportBusy(const QString& home)
{
    const QString text = SingleInstance::BusyText(home);
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        ShowMessage(nullptr, QMessageBox::Warning, text);
}

void CloseModalWindows()
{
    for (int i = 0; i < 10; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        modal->close();
    }
}

// The list of the system's fonts, and the picture readers (plug-ins, all loaded the first
// time a picture of unknown kind is read, which the style's first icon does) are made
// ready on the side while the window is built, instead of on its way to the screen.
void LoadFontsAndPictureReadersAside()
{
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
    QThreadPool::globalInstance()->start([] {
        QByteArray unknown("?");
        QBuffer buffer(&unknown);
        buffer.open(QIODevice::ReadOnly);
        QImageReader(&buffer).format();
    });
}

} // namespace

int RunVevez(int& argc, char** argv)
{
    TraceEvent("process-start");
    QElapsedTimer clock;
    clock.start();

    PrepareWebEngine();
    QApplication app(argc, argv);
    LoadFontsAndPictureReadersAside();
    QApplication::setApplicationName(QStringLiteral("Vevez"));
    QApplication::setApplicationVersion(QStringLiteral(VEVEZ_VERSION));
    QApplication::setWindowIcon(ProgramIcon());
    InstallQtTranslations(&app);
    // The window ends the program itself once closing is confirmed.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments();
    const StartOptions options = ParseStartOptions(arguments);
    const QString home = ResolveHomeFolder(arguments, qEnvironmentVariable("VEVEZ_HOME"));
    SetProgramFolder(home);
    // Files that crashed the decoding helper stay unread across starts until they change.
    platform::SetDecoderFailureList(QDir(home).filePath(QStringLiteral("decoder-failures.txt")));
    const QStringList files = FileArguments(arguments);

    // Even a timing run never works beside another Vevez on the same home folder; it
    // only hands nothing over. Making the lock file waits for the disk, so the first try
    // is made aside while the window is built: nothing of the window touches the home
    // folder before its create step, which runs only once the lock settled who runs.
    SingleInstance instance(home);
    std::thread locking([&instance] { instance.tryLockAhead(); });

    // The look goes on before the windows are made: put on afterwards it restyles every
    // widget of the main window once more. The create step finds it in place.
    ApplyStartLook(WithTrailingBackslash(QDir::toNativeSeparators(home)) +
                   QString::fromLatin1(kSettingsFileName));
    TFMain window(home);

    locking.join();
    switch (instance.start(options.benchStartup ? QStringList() : files)) {
    case SingleInstance::Start::Run:
        break;
    case SingleInstance::Start::HandedOver:
        qCInfo(lcApp) << "Vevez is already running for" << home << "- files handed over";
        return 0;
    case SingleInstance::Start::Busy:
        ReportBusy(home);
        return 1;
    }

    QString error;
    if (!window.CreateStep(&error)) {
        ShowMessage(nullptr, QMessageBox::Critical, error);
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     &TFMain::ServeOpenRequest);

    ExposeWatcher watcher(clock, options.benchStartup);
    if (options.benchStartup || TraceOn()) {
        window.winId(); // makes the QWindow so it can be watched before showing
        window.windowHandle()->installEventFilter(&watcher);
    }
    if (options.quitAfterMs > 0) {
        QTimer::singleShot(options.quitAfterMs, &window, [&window] {
            CloseModalWindows();
            window.close();
        });
    }

    StartBenchDriver(window, ParseBenchScript(arguments));
    window.show();
    if (!files.isEmpty())
        QTimer::singleShot(0, &window, [&window, files] { window.OpenRequestedFiles(files); });
    return QApplication::exec();
}

} // namespace vevez
