// Music listing: the warm listing of 2 000 tagged MP3 files (half with both tags, half
// with ID3v2 only) into the list model, against opening every file with TagLib's
// FileRef in the same run; and the longest pause of the event loop while 5 000 files
// are listed in the background.

#include "music/musiclist.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vevez;

namespace {

// Builds a 128-byte ID3v1 tag: "TAG", then title, artist and album each cut or padded with '\0' to
// 30 bytes, a 4-byte year, a 30-byte comment and one closing byte. That adds up to 3 + 124 + 1 =
// 128.
QByteArray id3v1(int i)
{
    QByteArray block("TAG");
    const QByteArray fields[] = {"Faixa " + QByteArray::number(i),
                                 "Artista " + QByteArray::number(i % 37),
                                 "Album " + QByteArray::number(i % 11), "2004", "gravado ao vivo"};
    const int widths[] = {30, 30, 30, 4, 30};
    for (int f = 0; f < 5; ++f)
        block += fields[f].left(widths[f]).leftJustified(widths[f], '\0');
    return block + char(i % 148);
}

// Builds an ID3v2.3 tag holding five text frames followed by 2048 zero bytes of padding. Titles,
// artists and albums cycle with i, so some files share an artist or album.
QByteArray id3v2(int i)
{
    QByteArray body;
    const QPair<QByteArray, QByteArray> frames[] = {
        {"TIT2", "Faixa " + QByteArray::number(i)},
        {"TPE1", "Artista " + QByteArray::number(i % 37)},
        {"TALB", "Album " + QByteArray::number(i % 11)},
        {"TYER", "2011"},
        {"TCON", "(17)"}};
    for (const auto& [id, text] : frames) {
        // Each frame's data starts with a zero text-encoding byte before the text. The frame size
        // is a plain big-endian 32-bit count of that data, followed by two zero flag bytes.
        const QByteArray data = QByteArray(1, '\0') + text;
        char size[4];
        qToBigEndian<quint32>(quint32(data.size()), size);
        body += id + QByteArray(size, 4) + QByteArray(2, '\0') + data;
    }
    body += QByteArray(2048, '\0'); // the padding taggers leave
    // The header is "ID3", version 3.0 and no flags, then the body size as four syncsafe bytes of
    // seven bits each. For i = 0 the frames take 18 + 20 + 18 + 15 + 15 = 86 bytes, so the body is
    // 2134 bytes, written as 0, 0, 16, 86.
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag += char((body.size() >> shift) & 0x7F);
    return tag + body;
}

// Gives 40 frames of 417 bytes, each starting with the same four bytes and zero after them.
// makeCorpus builds this once and writes it into every file.
QByteArray audio()
{
    QByteArray frames;
    for (int f = 0; f < 40; ++f) {
        QByteArray frame(417, '\0');
        frame[0] = char(0xFF);
        frame[1] = char(0xFB);
        frame[2] = char(0x90);
        frame[3] = char(0x64);
        frames += frame;
    }
    return frames;
}

void makeCorpus(const QString& dir, int count)
{
    QDir().mkpath(dir);
    const QByteArray body = audio();
    for (int i = 0; i < count; ++i) {
        QFile out(dir + QStringLiteral("/faixa %1.mp3").arg(i));
        out.open(QIODevice::WriteOnly);
        // Only even-numbered files get the ID3v1 tag, placed after the audio. So 2000 files give
        // 1000 with both tags and 1000 with ID3v2 only.
        out.write(id3v2(i) + body + (i % 2 == 0 ? id3v1(i) : QByteArray()));
    }
}

// Sorts its own copy and returns the element at size/2. That is the middle of an odd count (the
// third of five runs) and the upper middle of an even count. v must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString corpus = tmp.filePath(QStringLiteral("2000"));
    std::printf("making 2 000 tagged MP3 files...\n");
    makeCorpus(corpus, 2000);

    std::vector<double> ours, peer;
    int rows = 0;
    // Each of the five runs times our listing into a fresh model, then the TagLib pass over the
    // same files. The printed figures are the medians.
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        MusicListModel model;
        model.setRows(ListMusicFolder(corpus));
        ours.push_back(clock.nsecsElapsed() / 1e6);
        rows = model.rowCount();

        clock.restart();
        int tagged = 0;
        for (const QString& name : QDir(corpus).entryList(QDir::Files)) {
            const QByteArray file = QFile::encodeName(corpus + u'/' + name);
            // Passing false skips the audio properties, so TagLib parses the tags only. Every file
            // carries a TPE1 artist, so any count other than 2000 is printed.
            TagLib::FileRef ref(file.constData(), false);
            if (!ref.isNull() && ref.tag() && !ref.tag()->artist().isEmpty())
                ++tagged;
        }
        peer.push_back(clock.nsecsElapsed() / 1e6);
        if (tagged != 2000)
            std::printf("peer read %d tags\n", tagged);
    }
    const double o = median(ours), p = median(peer);
    std::printf("warm listing of %d files to a filled list: %.1f ms (goal <= 300 ms)\n", rows, o);
    std::printf("TagLib FileRef on every file (peer): %.1f ms; ratio ours/peer %.2f\n", p, o / p);

    const QString big = tmp.filePath(QStringLiteral("5000"));
    std::printf("making 5 000 files...\n");
    makeCorpus(big, 5000);
    MusicListing listing;
    qint64 longest = 0;
    QElapsedTimer gap;
    QTimer tick;
    tick.setInterval(5);
    // The timer can only fire when the event loop runs. gap.restart() returns the time since the
    // previous tick, so the largest value kept is the longest stretch the loop was held, in ms.
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    QElapsedTimer total;
    // On finished, the total time, the row count and the longest gap are printed, and quitting the
    // loop makes app.exec() return, which ends main.
    QObject::connect(
        &listing, &MusicListing::finished, [&](const QString&, const QList<MusicRow>& r) {
            std::printf("5 000 files listed in the background in %lld ms (%lld rows); longest "
                        "event-loop pause %lld ms\n",
                        total.elapsed(), qint64(r.size()), longest);
            app.quit();
        });
    // The clocks start just before listing, so the first gap also covers the start call.
    total.start();
    gap.start();
    tick.start();
    listing.start(big);
    return app.exec();
}
