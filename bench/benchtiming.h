#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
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

} // namespace vevez::bench
