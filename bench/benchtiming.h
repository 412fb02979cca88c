#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Timing for the benchmarks: medians of a few runs, and ImageMagick's `convert` timed on
// the same input as the peer.

namespace vevez::bench {

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds of `work`, the median of `runs` runs.
inline double TimeMs(const std::function<void()>& work, int runs = 3)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return Median(times);
}

// Milliseconds of `convert INPUT OPERATION... null:`, the median of three runs.
inline double ConvertMs(const QString& input, const QStringList& operation)
{
    return TimeMs([&] {
        QProcess::execute(QStringLiteral("convert"),
                          QStringList{input} + operation + QStringList{QStringLiteral("null:")});
    });
}

// The peers' photo: a textured 24 MP JPEG at `jpeg`, and the same as ImageMagick's
// memory-mapped cache at `mpc`, so that `convert` is timed without its decode. False
// (said on stderr) when `convert` is missing.
inline bool MakePeerPhoto(const QString& jpeg, const QString& mpc)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(24));
            line[x] = qRgb((x / 24 + n) & 0xff, (y / 16 + n) & 0xff, ((x + y) / 40 + n) & 0xff);
        }
    }
    image.save(jpeg, "JPEG", 92);
    if (QProcess::execute(QStringLiteral("convert"), {jpeg, mpc}) != 0) {
        std::fprintf(stderr, "convert is needed as the peer\n");
        return false;
    }
    return true;
}

} // namespace vevez::bench
