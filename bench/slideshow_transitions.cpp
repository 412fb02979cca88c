// Transition frame cost at 1920 x 1080 on one core: for every effect, the median and
// the worst time of a frame over a whole transition (the first frame included, which
// builds the effect's threshold picture). For the effects that ffmpeg's xfade filter
// also has, the same two pictures go through xfade in the same run and the ratio of our
// time per frame to ffmpeg's is printed (goal: at most 1).
//
// Usage: slideshow_transitions [frames per effect, default 40]

#include "slideshow/effects.h"
#include "slideshow/transitions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vevez::slideshow;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// Pictures with detail everywhere, so that no effect meets a flat picture.
QImage makePicture(int seed)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = qRgb((x * 255 / kWidth + seed * 90) % 256,
                          (y * 255 / kHeight + seed * 40) % 256, ((x ^ y) + seed * 70) % 256);
    }
    return image;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Timing
{
    double median = 0, worst = 0;
};

Timing timeEffect(int effect, const QImage& from, const QImage& to, int frames)
{
    QImage frame;
    std::vector<double> times;
    times.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        const double p = (i + 0.5) / frames;
        QElapsedTimer clock;
        clock.start();
        RenderTransitionInto(&frame, effect, from, to, p);
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return {median(times), *std::max_element(times.begin(), times.end())};
}

// Milliseconds ffmpeg spends per frame on the filter: a run with xfade less a run that
// reads the same inputs and drops one of them. Negative when ffmpeg is missing.
double ffmpegPerFrame(const QString& ffmpeg, const QString& a, const QString& b,
                      const QString& transition, int frames)
{
    const double seconds = frames / 25.0;
    const auto run = [&](const QString& graph) {
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(ffmpeg, {QStringLiteral("-v"),
                               QStringLiteral("error"),
                               QStringLiteral("-threads"),
                               QStringLiteral("1"),
                               QStringLiteral("-filter_threads"),
                               QStringLiteral("1"),
                               QStringLiteral("-loop"),
                               QStringLiteral("1"),
                               QStringLiteral("-framerate"),
                               QStringLiteral("25"),
                               QStringLiteral("-t"),
                               QString::number(seconds),
                               QStringLiteral("-i"),
                               a,
                               QStringLiteral("-loop"),
                               QStringLiteral("1"),
                               QStringLiteral("-framerate"),
                               QStringLiteral("25"),
                               QStringLiteral("-t"),
                               QString::number(seconds),
                               QStringLiteral("-i"),
                               b,
                               QStringLiteral("-filter_complex"),
                               graph,
                               QStringLiteral("-f"),
                               QStringLiteral("null"),
                               QStringLiteral("-")});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            return -1.0;
        return clock.nsecsElapsed() / 1e6;
    };
    // The fastest of three runs of each: other programs on the machine only add time.
    const auto best = [&](const QString& graph) {
        double fastest = -1;
        for (int i = 0; i < 3; ++i) {
            const double t = run(graph);
            if (t < 0)
                return -1.0;
            fastest = fastest < 0 ? t : std::min(fastest, t);
        }
        return fastest;
    };
    const QString pixels = QStringLiteral("format=gbrp");
    const double with =
        best(QStringLiteral("[0]%1[a];[1]%1[b];[a][b]xfade=transition=%2:duration=%3:offset=0")
                 .arg(pixels, transition)
                 .arg(seconds - 0.04));
    const double without = best(QStringLiteral("[0]%1[a];[1]%1,nullsink;[a]null").arg(pixels));
    if (with < 0 || without < 0)
        return -1;
    return std::max(0.01, (with - without) / frames);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(5, atoi(argv[1])) : 40;
    const QImage from = makePicture(0), to = makePicture(1);
    std::printf("Transition frames at %dx%d, %d frames per effect, one core\n", kWidth, kHeight,
                frames);
    std::printf("%4s  %-45s %9s %9s\n", "n", "effect", "median ms", "worst ms");
    std::vector<double> medians;
    int within = 0;
    double worstMedian = 0, worstFrame = 0;
    int worstMedianEffect = 0;
    std::vector<Timing> timings(kEffectCount + 1);
    for (int effect = 1; effect <= kEffectCount; ++effect) {
        const Timing t = timeEffect(effect, from, to, frames);
        timings[effect] = t;
        std::printf("%4d  %-45s %9.2f %9.2f\n", effect, qPrintable(EffectName(effect)), t.median,
                    t.worst);
        std::fflush(stdout);
        within += t.median <= 8.0;
        if (t.median > worstMedian) {
            worstMedian = t.median;
            worstMedianEffect = effect;
        }
        worstFrame = std::max(worstFrame, t.worst);
        medians.push_back(t.median);
    }
    std::printf("\n%d of %d effects have a median frame of at most 8 ms; median of medians "
                "%.2f ms; slowest median %.2f ms (%s); worst single frame %.2f ms\n",
                within, kEffectCount, median(medians), worstMedian,
                qPrintable(EffectName(worstMedianEffect)), worstFrame);

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::printf("\nffmpeg not found: no comparison with xfade (install the ffmpeg package)\n");
        return 0;
    }
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.png")),
                  b = dir.filePath(QStringLiteral("b.png"));
    from.save(a);
    to.save(b);
    // Our effect and the xfade transition that does the same thing.
    const std::pair<int, const char*> kPeers[] = {
        {1, "fade"},     {5, "wiperight"},    {7, "wipeleft"},      {9, "wipedown"},
        {11, "wipeup"},  {17, "slideright"},  {19, "slideleft"},    {21, "slidedown"},
        {23, "slideup"}, {115, "circleopen"}, {116, "circleclose"}, {25, "dissolve"},
    };
    const int ffFrames = 50;
    std::printf("\nAgainst ffmpeg xfade (%d frames, one thread, same pictures):\n", ffFrames);
    std::printf("%-28s %-12s %10s %10s %7s\n", "effect", "xfade", "ours ms", "ffmpeg ms", "ratio");
    for (const auto& [effect, name] : kPeers) {
        const double theirs = ffmpegPerFrame(ffmpeg, a, b, QString::fromLatin1(name), ffFrames);
        const double ours = timings[effect].median;
        if (theirs < 0) {
            std::printf("%-28s %-12s %10.2f %10s\n", qPrintable(EffectName(effect)), name, ours,
                        "failed");
            continue;
        }
        std::printf("%-28s %-12s %10.2f %10.2f %7.2f\n", qPrintable(EffectName(effect)), name, ours,
                    theirs, ours / theirs);
        std::fflush(stdout);
    }
    std::printf("(pixelize has no counterpart in the effect list)\n");
    return 0;
}
