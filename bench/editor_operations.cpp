// The editor's operations on a 24 MP photo against ImageMagick's `convert` doing the same
// operation on the same decoded picture, measured in the same run: convert reads an MPC
// cache (memory-mapped, no decoding), and the time of the bare pipeline (`convert in.mpc
// null:`) is taken off each of its figures. Also: undo and redo of one step in memory and
// from the spill folder, opening the photo into the editor's document against a plain
// decode, and the peak memory after 20 operations. Prints medians and ratios (ours / peer).

#include "benchtiming.h"
#include "editor/editdocument.h"
#include "editor/imageops.h"
#include "platform/imagereader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vevez::editor;
using vevez::bench::ConvertMs;
using vevez::bench::Median;
using vevez::bench::TimeMs;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    const QString mpc = dir.filePath(QStringLiteral("photo.mpc"));
    if (!vevez::bench::MakePeerPhoto(jpeg, mpc))
        return 1;
    QImageReader::setAllocationLimit(1024);
    const QImage photo = WorkingCopy(QImageReader(jpeg).read());

    // Opening into the editor: the program's reader and the document, against a plain
    // decode of the same file.
    const double plain = TimeMs([&] { QImageReader(jpeg).read(); });
    const double open = TimeMs([&] {
        EditDocument doc;
        doc.loadPhoto(WorkingCopy(vevez::platform::LoadWithImageLibrary(jpeg, {0, true, false})));
    });
    std::printf("open 24 MP into the editor: %.0f ms, plain decode %.0f ms, ratio %.2f\n", open,
                plain, open / plain);

    const double baseline = ConvertMs(mpc, {});
    std::printf("convert bare pipeline: %.0f ms (taken off each convert figure)\n", baseline);
    struct Case
    {
        const char* name;
        std::function<QImage(const QImage&)> ours;
        QStringList peer;
    };
    const std::vector<Case> cases{
        {"negative", [](const QImage& i) { return Negative(i); }, {"-negate"}},
        {"mirror vertical",
         [](const QImage& i) { return Mirror(i, MirrorAxis::Vertical); },
         {"-flop"}},
        {"mirror horizontal",
         [](const QImage& i) { return Mirror(i, MirrorAxis::Horizontal); },
         {"-flip"}},
        {"quarter turn", [](const QImage& i) { return QuarterTurn(i, false); }, {"-rotate", "90"}},
        {"grey", [](const QImage& i) { return ConvertToGray(i); }, {"-colorspace", "Gray"}},
        {"gamma", [](const QImage& i) { return *GammaCorrect(i, 1.5, {}); }, {"-gamma", "1.5"}},
        {"luminosity/saturation",
         [](const QImage& i) { return AdjustLumSat(i, 0.3, 0.3); },
         {"-modulate", "120,130"}},
        {"equalise",
         [](const QImage& i) { return HistEqualize(i, Qt::black, Qt::white); },
         {"-equalize"}},
        {"sharpen",
         [](const QImage& i) { return AutoSharp(i, 50, 0.0); },
         {"-unsharp", "0x1.5+2+0"}},
        {"threshold",
         [](const QImage& i) { return *ConvertToBWThreshold(i, 128); },
         {"-threshold", "50%"}},
        {"Floyd-Steinberg",
         [](const QImage& i) { return ConvertToBWFloydSteinberg(i); },
         {"-dither", "FloydSteinberg", "-monochrome"}},
        {"256 colours",
         [](const QImage& i) { return ConvertToColours(i, 256, ColourDither::Threshold); },
         {"+dither", "-colors", "256"}},
        {"edge detection",
         [](const QImage& i) { return *EdgeDetectShenCastan(i, 0.99, 0.9, 7, 0, true); },
         {"-edge", "1"}},
    };
    // An argument names the operations to measure (a part of their name).
    // Several, separated by commas.
    const QStringList only = argc > 1 ? QString::fromLocal8Bit(argv[1]).split(u',') : QStringList();
    for (const Case& c : cases) {
        if (!only.isEmpty() && std::none_of(only.begin(), only.end(), [&](const QString& part) {
                return QString::fromUtf8(c.name).contains(part);
            }))
            continue;
        const double ours = TimeMs([&] { c.ours(photo); });
        const double peer = std::max(1.0, ConvertMs(mpc, c.peer) - baseline);
        std::printf("%-22s ours %6.0f ms  convert %6.0f ms  ratio %.2f\n", c.name, ours, peer,
                    ours / peer);
    }

    // Undo and redo of one step, and the memory after 20 operations with the budget.
    EditDocument doc(dir.path());
    doc.loadPhoto(photo);
    for (int i = 0; i < 20; ++i)
        doc.apply(i % 2 ? Negative(doc.image()) : Mirror(doc.image(), MirrorAxis::Vertical));
    doc.finishBackgroundWork();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory after 20 operations: %ld MB (snapshots in memory %lld MB, "
                "spilled %lld MB in %lld MB of files)\n",
                usage.ru_maxrss / 1024, doc.memoryBytes() / (1024 * 1024),
                doc.spilledBytes() / (1024 * 1024), doc.spillFileBytes() / (1024 * 1024));
    const double undo = TimeMs([&] { doc.undo(); }, 1);
    const double redo = TimeMs([&] { doc.redo(); }, 1);
    std::printf("in memory: undo %.1f ms, redo %.1f ms\n", undo, redo);
    // Step back into the spilled snapshots. Straight after the step before ("at once":
    // the read ahead that step started is still running, or nothing was read ahead), and
    // after a pause in which the read ahead is done, as when a person clicks.
    std::vector<double> atOnce, paused, redoAtOnce;
    for (int i = 0; i < 4; ++i) // the steps still in memory
        doc.undo();
    for (int i = 0; i < 14; ++i) {
        const bool pause = i % 2;
        if (pause)
            doc.finishBackgroundWork();
        const double ms = TimeMs([&] { doc.undo(); }, 1);
        (pause ? paused : atOnce).push_back(ms);
    }
    for (int i = 0; i < 6; ++i)
        redoAtOnce.push_back(TimeMs([&] { doc.redo(); }, 1));
    std::printf("from the spill folder: undo at once %.1f ms (worst %.1f), undo after a pause "
                "%.1f ms (worst %.1f), redo at once %.1f ms (worst %.1f)\n",
                Median(atOnce), *std::max_element(atOnce.begin(), atOnce.end()), Median(paused),
                *std::max_element(paused.begin(), paused.end()), Median(redoAtOnce),
                *std::max_element(redoAtOnce.begin(), redoAtOnce.end()));
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory at the end: %ld MB\n", usage.ru_maxrss / 1024);
    return 0;
}
