#include "startup.h"

#include "core/homefolder.h"
#include "core/logging.h"
#include "core/utils.h"
#include "icons.h"
#include "mainwindow.h"
#include "messages.h"
#include "singleinstance.h"
#include "translations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

#include <cstdio>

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
    explicit ExposeWatcher(const QElapsedTimer& clock) : mClock(clock) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed() && !mDone) {
            mDone = true;
            std::printf("shown %lld\n", static_cast<long long>(mClock.elapsed()));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& mClock;
    bool mDone = false;
};

void CloseModalWindows()
{
    for (int i = 0; i < 10; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        modal->close();
    }
}

} // namespace

int RunVevez(int& argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();

    QApplication app(argc, argv);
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
    const QStringList files = FileArguments(arguments);

    SingleInstance instance(home);
    if (!options.benchStartup) {
        if (instance.handOver(files)) {
            qCInfo(lcApp) << "Vevez is already running for" << home << "- files handed over";
            return 0;
        }
        instance.listen();
    }

    TFMain window(home);
    QString error;
    if (!window.CreateStep(&error)) {
        ShowMessage(nullptr, QMessageBox::Critical, error);
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [&window](const QStringList& handed) {
                         if (handed.isEmpty())
                             window.BringToFront();
                         else
                             window.OpenRequestedFiles(handed);
                     });

    ExposeWatcher watcher(clock);
    if (options.benchStartup) {
        window.winId(); // makes the QWindow so it can be watched before showing
        window.windowHandle()->installEventFilter(&watcher);
    }
    if (options.quitAfterMs > 0) {
        QTimer::singleShot(options.quitAfterMs, &window, [&window] {
            CloseModalWindows();
            window.close();
        });
    }

    window.show();
    if (!files.isEmpty())
        QTimer::singleShot(0, &window, [&window, files] { window.OpenRequestedFiles(files); });
    return QApplication::exec();
}

} // namespace vevez
