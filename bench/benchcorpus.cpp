/*
 * Builds and reads the benchmark photos. MakeCorpus encodes synthetic, photo-like frames with
 * libjpeg-turbo and splices an EXIF APP1 segment from ExifSegment in right after the
 * start-of-image marker. SampleThumbnail makes a small gradient JPEG with Qt. PhotoFiles lists a
 * folder's supported images, WarmPageCache pre-reads them, and EighthScaleDecodeSeconds times a
 * bare 1/8-scale decode of them as a floor. Callers warm the page cache before timing, so that
 * disk reads stay out of the figures.
 */
#include "benchcorpus.h"

#include "core/formats.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThreadPool>
#include <QtConcurrent>

#include <turbojpeg.h>

#include <vector>

namespace vevez::bench {

QByteArray SampleThumbnail(int width, int height, int quality)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, (x * y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

QByteArray ExifSegment(int index)
{
    // Little-endian TIFF header with the first directory at offset 8. Every offset below counts
    // from this header's first byte, which is why u16 and u32 append the low byte first.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    auto u16 = [&](QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray& b, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    const QByteArray make("Vevez Bench\0", 12);
    const QByteArray model("Sensor 24MP\0", 12);
    const QByteArray date = QStringLiteral("2024:05:%1 10:20:30")
                                .arg(1 + index % 28, 2, 10, QLatin1Char('0'))
                                .toLatin1() +
                            '\0';
    // IFD0 at 8: 3 entries (Make, Model, ExifIFD) = 2 + 36 + 4 bytes; data follows.
    const quint32 ifd0End = 8 + 2 + 3 * 12 + 4;
    // Worked layout: ifd0End = 8 + 2 + 36 + 4 = 50, so Make sits at 50, Model at 62, the Exif
    // sub-directory at 74, and the date at 74 + 18 = 92.
    const quint32 makeAt = ifd0End;
    const quint32 modelAt = makeAt + quint32(make.size());
    const quint32 exifAt = modelAt + quint32(model.size());
    const quint32 dateAt = exifAt + 2 + 12 + 4;
    // Each 12-byte entry is tag, type (2 = ASCII, 4 = LONG), count and value offset. The strings
    // are longer than 4 bytes, so they are stored by offset.
    u16(tiff, 3);
    u16(tiff, 0x010F), u16(tiff, 2), u32(tiff, quint32(make.size())), u32(tiff, makeAt);
    u16(tiff, 0x0110), u16(tiff, 2), u32(tiff, quint32(model.size())), u32(tiff, modelAt);
    u16(tiff, 0x8769), u16(tiff, 4), u32(tiff, 1), u32(tiff, exifAt);
    // A next-directory offset of 0 ends the IFD0 chain.
    u32(tiff, 0);
    tiff += make;
    tiff += model;
    // The Exif sub-directory has a single entry. Its date string must land exactly at dateAt,
    // which holds because it is appended straight after this directory's 18 bytes.
    u16(tiff, 1);
    u16(tiff, 0x9003), u16(tiff, 2), u32(tiff, quint32(date.size())), u32(tiff, dateAt);
    u32(tiff, 0);
    tiff += date;
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The segment length is big-endian, unlike the TIFF data. It counts its own two bytes plus the
    // payload, but not the FF E1 marker.
    const quint16 length = quint16(app1.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(app1);
    return segment;
}

bool MakeCorpus(const QString& folder, int count, int width, int height, const char* prefix)
{
    QDir().mkpath(folder);
    // One RGB buffer, tightly packed at 3 bytes per pixel, is reused for every file.
    std::vector<unsigned char> pixels(size_t(width) * height * 3);
    tjhandle encoder = tjInitCompress();
    bool ok = true;
    for (int n = 0; n < count && ok; ++n) {
        // Cheap noise (xorshift), so that the files compress like photos, not like flat
        // colour, without spending minutes on making them.
        quint32 noiseState = quint32(n + 1) * 2654435761u;
        for (int y = 0; y < height; ++y) {
            unsigned char* row = pixels.data() + size_t(y) * width * 3;
            for (int x = 0; x < width; ++x) {
                noiseState ^= noiseState << 13;
                noiseState ^= noiseState >> 17;
                noiseState ^= noiseState << 5;
                // The noise lies in 0..23 and is added to the red and green ramps. Blue carries
                // 16-pixel bands plus a per-file shift.
                const int noise = int(noiseState % 24);
                row[3 * x] = (unsigned char)((x * 255 / width + n * 7 + noise) & 0xff);
                row[3 * x + 1] = (unsigned char)((y * 255 / height + noise) & 0xff);
                row[3 * x + 2] = (unsigned char)(((x + y) / 16 + n * 13) & 0xff);
            }
        }
        unsigned char* jpeg = nullptr;
        unsigned long jpegSize = 0;
        // A pitch of 0 means width * 3. With a null buffer and size 0, libjpeg-turbo allocates the
        // output, which tjFree releases. Encoding uses 4:2:0 subsampling at quality 90.
        ok = tjCompress2(encoder, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &jpegSize,
                         TJSAMP_420, 90, 0) == 0;
        if (ok) {
            QFile out(QStringLiteral("%1/%2_%3.jpg")
                          .arg(folder, QLatin1String(prefix))
                          .arg(n, 5, 10, QLatin1Char('0')));
            ok = out.open(QIODevice::WriteOnly);
            // SOI, EXIF, then the rest of the encoder's file.
            out.write(reinterpret_cast<const char*>(jpeg), 2);
            out.write(ExifSegment(n));
            out.write(reinterpret_cast<const char*>(jpeg) + 2, qint64(jpegSize) - 2);
        }
        tjFree(jpeg);
    }
    tjDestroy(encoder);
    // The loop stops at the first failed encode or open, so false means some files were never
    // written.
    return ok;
}

QStringList PhotoFiles(const QString& folder)
{
    QStringList files;
    // Only regular files are listed, sorted by name, so results come in name order.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : entries) {
        if (IsSupportedImage(info.fileName()))
            files.append(info.absoluteFilePath());
    }
    return files;
}

void WarmPageCache(const QStringList& files)
{
    for (const QString& file : files) {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            while (!in.read(1 << 20).isEmpty()) {
            }
    }
}

double EighthScaleDecodeSeconds(const QStringList& files, int threads)
{
    // A private pool caps the threads for this measurement alone. blockingMap returns only after
    // every file has been processed.
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QElapsedTimer clock;
    clock.start();
    // Each call makes and destroys its own decoder handle, so no handle is shared between threads.
    // Unreadable files are skipped, but the time they take is still counted.
    QtConcurrent::blockingMap(&pool, files, [](const QString& file) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = in.readAll();
        tjhandle decoder = tjInitDecompress();
        int width = 0, height = 0, sub = 0, space = 0;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        if (tjDecompressHeader3(decoder, data, (unsigned long)bytes.size(), &width, &height, &sub,
                                &space) == 0) {
            // Rounding up asks libjpeg-turbo for its largest scale that fits the target, for
            // example 6000x4000 -> 750x500, which is 1/8. Flags of 0 keep the default decoder
            // settings.
            const int w = (width + 7) / 8;
            const int h = (height + 7) / 8;
            std::vector<unsigned char> out(size_t(w) * h * 3);
            tjDecompress2(decoder, data, (unsigned long)bytes.size(), out.data(), w, 0, h, TJPF_RGB,
                          0);
        }
        tjDestroy(decoder);
    });
    return clock.nsecsElapsed() / 1e9;
}

} // namespace vevez::bench
