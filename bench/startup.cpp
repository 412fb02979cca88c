// Start-up time: from launching the process until the main window is on screen.
//
// Runs the real program (`vevez --home TMP --bench-startup`, which prints "shown" when
// its window is first exposed and ends) several times, and a peer in the same run: this
// program's own `--peer` mode, a bare QApplication showing an empty QMainWindow. Both
// are timed from outside, process launch to the "shown" line, so the ratio says what
// the program adds to what any Qt window costs on this machine.
//
// usage: bench_startup [runs]   (QT_QPA_PLATFORM=offscreen or under xvfb-run)

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int runPeer(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("peer"));
    window.resize(956, 779);
    window.winId();
    struct Watcher : QObject
    {
        const QElapsedTimer* clock = nullptr;
        bool done = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* w = qobject_cast<QWindow*>(watched);
            if (event->type() == QEvent::Expose && w && w->isExposed() && !done) {
                done = true;
                std::printf("shown %lld\n", static_cast<long long>(clock->elapsed()));
                std::fflush(stdout);
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            }
            return false;
        }
    } watcher;
    watcher.clock = &clock;
    window.windowHandle()->installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}

// Milliseconds from launch to the "shown" line, or -1 on failure.
double timeOne(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    QByteArray out;
    while (!out.contains("shown")) {
        if (!process.waitForReadyRead(20000))
            return -1;
        out += process.readAllStandardOutput();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    process.waitForFinished(10000);
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--peer")
        return runPeer(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString vevez = QStringLiteral(VEVEZ_BINARY);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir home;

    const QStringList vevezArgs{QStringLiteral("--home"), home.path(),
                                QStringLiteral("--bench-startup")};
    // The first start also creates the settings file, the folders and the catalogue.
    const double first = timeOne(vevez, vevezArgs);
    std::vector<double> warm, peer;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so that a busy moment of the machine hits both alike.
        warm.push_back(timeOne(vevez, vevezArgs));
        peer.push_back(timeOne(self, {QStringLiteral("--peer")}));
    }
    if (first < 0 || std::count(warm.begin(), warm.end(), -1.0) ||
        std::count(peer.begin(), peer.end(), -1.0)) {
        std::fprintf(stderr, "a run did not show its window\n");
        return 1;
    }
    const double warmMedian = median(warm);
    const double peerMedian = median(peer);
    std::printf("start-up to first window shown (%d runs each, platform %s)\n", runs,
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"))));
    std::printf("  vevez first start (new home):  %8.1f ms\n", first);
    std::printf("  vevez start, median:           %8.1f ms (min %.1f, max %.1f)\n", warmMedian,
                *std::min_element(warm.begin(), warm.end()),
                *std::max_element(warm.begin(), warm.end()));
    std::printf("  peer: empty QMainWindow, median: %6.1f ms\n", peerMedian);
    std::printf("  ratio vevez / peer:            %8.2f\n", warmMedian / peerMedian);
    std::printf("  ratio first start / peer:      %8.2f\n", first / peerMedian);
    return 0;
}
