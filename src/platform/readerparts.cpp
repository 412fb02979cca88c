#include "readerparts.h"

#include "exifreader.h"
#include "imageutil.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vevez::platform {

Content Sniff(QFile& in)
{
    std::array<char, 3> head{};
    const qint64 n = in.read(head.data(), qint64(head.size()));
    in.seek(0);
    if (n <= 0)
        return Content::Empty;
    if (n == 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF)
        return Content::Jpeg;
    return Content::Other;
}

bool IsRawExtension(const QString& file)
{
    // Wider than the engine's RAW list: the supported-extension table also names DNG,
    // Kodak and Leaf files.
    static const QStringList raw{
        QStringLiteral("CRW"), QStringLiteral("CR2"), QStringLiteral("CR3"), QStringLiteral("NEF"),
        QStringLiteral("NRW"), QStringLiteral("RAW"), QStringLiteral("PEF"), QStringLiteral("RAF"),
        QStringLiteral("X3F"), QStringLiteral("BAY"), QStringLiteral("ORF"), QStringLiteral("SRF"),
        QStringLiteral("SR2"), QStringLiteral("ARW"), QStringLiteral("MRW"), QStringLiteral("DCR"),
        QStringLiteral("KDC"), QStringLiteral("K25"), QStringLiteral("DNG"), QStringLiteral("MOS"),
        QStringLiteral("RW2"), QStringLiteral("3FR"), QStringLiteral("ERF"), QStringLiteral("MEF")};
    return raw.contains(QFileInfo(file).suffix(), Qt::CaseInsensitive);
}

bool IsQtFormatExtension(const QString& file)
{
    static const QSet<QByteArray> formats = [] {
        QSet<QByteArray> all;
        const QList<QByteArray> list = QImageReader::supportedImageFormats();
        for (const QByteArray& format : list)
            all.insert(format.toLower());
        // Drawings are read by Qt only when named as one; never hand them elsewhere.
        all.insert("svg");
        all.insert("svgz");
        return all;
    }();
    const QByteArray suffix = QFileInfo(file).suffix().toLower().toUtf8();
    return !suffix.isEmpty() && formats.contains(suffix);
}

QImage ReadWithQt(QFile& in, Content content, int box, bool* handled, QString* error)
{
    // A JPEG is decoded from memory: fed from the file a few kilobytes at a time, the
    // decoder keeps falling back to its slow, byte-by-byte Huffman path, and a large
    // photo takes half as long again.
    QByteArray whole;
    QBuffer memory;
    QIODevice* source = &in;
    if (content == Content::Jpeg) {
        whole = in.readAll();
        memory.setData(whole);
        memory.open(QIODevice::ReadOnly);
        source = &memory;
    }
    QImageReader reader(source,
                        content == Content::Jpeg ? QByteArrayLiteral("jpeg") : QByteArray());
    reader.setDecideFormatFromContent(content != Content::Jpeg);
    reader.setAutoTransform(true);
    *handled = reader.canRead();
    // The content may correct a wrong extension (a PNG saved as ".jpg"), but a drawing
    // (SVG, which can pull in other files) must also be named as one.
    const QByteArray format = reader.format();
    if (*handled && format.startsWith("svg") &&
        !QFileInfo(in.fileName()).suffix().startsWith(QLatin1String("svg"), Qt::CaseInsensitive))
        *handled = false;
    if (!*handled)
        return {};
    const QSize stored = reader.size();
    if (box > 0 && stored.isValid()) {
        const QSize fitted = FittedSize(stored, box);
        if (fitted != stored) {
            // Below 50 Qt's JPEG plug-in takes the scaled, fast IDCT; the box is square, so
            // the fitted size is the same before and after the EXIF turn.
            reader.setQuality(49);
            reader.setScaledSize(fitted);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        *error = reader.errorString();
        // Some formats have no signature and one may look like another by its first bytes
        // (a Targa file without an identification starts like a Windows cursor): when the
        // format the contents suggested fails, the one the extension names gets its turn.
        const QByteArray named = QFileInfo(in.fileName()).suffix().toLower().toLatin1();
        if (!named.isEmpty() && named != format &&
            QImageReader::supportedImageFormats().contains(named) && in.seek(0)) {
            QImageReader byName(&in, named);
            byName.setAutoTransform(true);
            if (reader.scaledSize().isValid())
                byName.setScaledSize(reader.scaledSize());
            image = byName.read();
        }
    }
    return image;
}

QImage ReadEmbedded(const QString& file, int box, int minLongSide)
{
    QSize stated;
    int orientation = 0;
    QByteArray bytes = ReadEmbeddedPreview(file, minLongSide, &stated, &orientation);
    if (bytes.isEmpty())
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false); // the photo's orientation applies, not the preview's own
    const QSize size = reader.size();
    if (box > 0 && size.isValid() && FittedSize(size, box) != size) {
        reader.setQuality(49);
        reader.setScaledSize(FittedSize(size, box));
    }
    QImage image = reader.read();
    if (image.isNull() || (minLongSide > 0 && std::max(size.width(), size.height()) < minLongSide))
        return {};
    return ApplyExifOrientation(image, orientation);
}

namespace {

// Smaller "pictures" are almost always chance byte patterns or icons.
constexpr int kSmallestEmbedded = 32;
// Candidates whose header is looked at; a damaged file may hold many chance matches.
constexpr int kMostCandidates = 64;

struct Candidate
{
    qint64 offset;
    QSize size;
};

} // namespace

QImage ScanForEmbeddedJpeg(const QString& file, int box)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() < 4)
        return {};
    const qint64 length = in.size();
    const uchar* data = in.map(0, length);
    if (!data)
        return {};
    const auto* begin = reinterpret_cast<const char*>(data);
    const auto view = [&](qint64 offset) {
        return QByteArray::fromRawData(begin + offset, length - offset);
    };
    std::vector<Candidate> found;
    int looked = 0;
    // Offset 0 is the file's own picture, which the caller could not read already.
    for (qint64 at = 1; at + 3 < length && looked < kMostCandidates; ++at) {
        const void* hit = std::memchr(data + at, 0xFF, std::size_t(length - 3 - at));
        if (!hit)
            break;
        at = static_cast<const uchar*>(hit) - data;
        if (data[at + 1] != 0xD8 || data[at + 2] != 0xFF)
            continue;
        const uchar marker = data[at + 3];
        // A JPEG stream opens with an application, quantisation, Huffman or frame marker.
        if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xDB || marker == 0xC4 ||
              marker == 0xC0 || marker == 0xC2 || marker == 0xFE))
            continue;
        ++looked;
        QByteArray bytes = view(at);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        const QSize size = reader.size();
        if (size.isValid() && size.width() >= kSmallestEmbedded &&
            size.height() >= kSmallestEmbedded)
            found.push_back({at, size});
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return qint64(a.size.width()) * a.size.height() > qint64(b.size.width()) * b.size.height();
    });
    for (const Candidate& candidate : found) {
        QByteArray bytes = view(candidate.offset);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setAutoTransform(false);
        if (box > 0 && FittedSize(candidate.size, box) != candidate.size) {
            reader.setQuality(49);
            reader.setScaledSize(FittedSize(candidate.size, box));
        }
        QImage image = reader.read();
        if (!image.isNull())
            return image; // decoded into memory of its own, not the mapping
    }
    return {};
}

QImage Finish(QImage image, int box)
{
    return FitIntoBox(ToDisplayFormat(std::move(image)), box);
}

} // namespace vevez::platform
