#include "tiffturn.h"

#include "tiffpixels.h"
#include "tiffstructure.h"

#include <QCryptographicHash>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

// A TIFF is turned where it lies. libtiff decodes each page's picture, the pixels are
// moved (whole samples, so nothing is lost), and libtiff encodes them again with the
// page's own compression into a scratch file, from which only the compressed strips or
// tiles are taken. Those go into the space the old ones held (what does not fit goes at
// the end), and the page's own directory entries are patched where they stand. Nothing
// else in the file is rewritten: a library that lays a TIFF out again drops what it
// does not know (a colour profile, the sample format, private tags) and changes the byte
// order, and camera maker notes hold offsets into the file that only stay valid if
// nothing moves.

namespace vevez::platform {

namespace {

constexpr quint16 kTagImageWidth = 256;
constexpr quint16 kTagImageLength = 257;
constexpr quint16 kTagStripOffsets = 273;
constexpr quint16 kTagOrientation = 274;
constexpr quint16 kTagRowsPerStrip = 278;
constexpr quint16 kTagStripByteCounts = 279;
constexpr quint16 kTagXResolution = 282;
constexpr quint16 kTagYResolution = 283;
constexpr quint16 kTagTileOffsets = 324;
constexpr quint16 kTagTileByteCounts = 325;
constexpr quint16 kTagSubIfds = 330;
constexpr quint16 kTagXmp = 700;
constexpr quint16 kTagExifIfd = 34665;
constexpr quint16 kTagGpsIfd = 34853;
constexpr quint16 kTagInteropIfd = 40965;
constexpr quint16 kTagDngVersion = 50706;
constexpr quint16 kTagPixelX = 0xA002;
constexpr quint16 kTagPixelY = 0xA003;

// Pages beyond this are taken for a loop in a damaged chain of directories.
constexpr int kMaxPages = 10'000;

struct Range
{
    qint64 start, end; // [start, end)
};

// The page's entries that say where its picture data is.
struct ChunkEntries
{
    const TiffEntry* offsets = nullptr;
    const TiffEntry* counts = nullptr;
};

ChunkEntries ChunkEntriesOf(const std::vector<TiffEntry>& entries)
{
    ChunkEntries chunk{FindTiffEntry(entries, kTagStripOffsets),
                       FindTiffEntry(entries, kTagStripByteCounts)};
    if (!chunk.offsets || !chunk.counts)
        chunk = {FindTiffEntry(entries, kTagTileOffsets),
                 FindTiffEntry(entries, kTagTileByteCounts)};
    return chunk;
}

// Every byte the file's structure uses outside the picture data: the header, the
// directories of the pages and of the EXIF, GPS and interoperability blocks, and every
// value stored outside its entry.
bool StructureRanges(const TiffStructure& tiff, const std::vector<quint32>& pages,
                     std::vector<Range>* ranges)
{
    ranges->push_back({0, 8});
    std::vector<quint32> pending(pages.begin(), pages.end());
    std::set<quint32> seen;
    while (!pending.empty()) {
        const quint32 offset = pending.back();
        pending.pop_back();
        if (!seen.insert(offset).second)
            continue;
        const std::vector<TiffEntry> entries = tiff.directory(offset);
        if (entries.empty())
            return false;
        ranges->push_back({offset, qint64(offset) + 2 + qint64(entries.size()) * 12 + 4});
        for (const TiffEntry& entry : entries) {
            if (tiff.valueBytes(entry) > 4) {
                const auto at = tiff.valuePosition(entry);
                if (!at)
                    return false;
                ranges->push_back({*at, *at + tiff.valueBytes(entry)});
            }
            if (entry.tag == kTagExifIfd || entry.tag == kTagGpsIfd ||
                entry.tag == kTagInteropIfd) {
                if (const auto pointed = tiff.number(entry); pointed && *pointed >= 8)
                    pending.push_back(*pointed);
            }
        }
    }
    return true;
}

bool Overlaps(const Range& a, const std::vector<Range>& ranges)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const Range& b) { return a.start < b.end && b.start < a.end; });
}

// Sorted and joined where they touch.
std::vector<Range> Merged(std::vector<Range> ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.start < b.start; });
    std::vector<Range> merged;
    for (const Range& r : ranges) {
        if (r.end <= r.start)
            continue;
        if (!merged.empty() && r.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    return merged;
}

// Appends on a word boundary, as TIFF wants values to start; returns where.
qint64 AppendAligned(QByteArray& bytes, const QByteArray& data)
{
    if (bytes.size() % 2)
        bytes.append('\0');
    const qint64 at = bytes.size();
    bytes.append(data);
    return at;
}

// A place for each new chunk: the first gap of the freed space it fits in (the gaps
// shrink accordingly), else the end of the file.
std::vector<qint64> PlaceChunks(QByteArray& bytes, std::vector<Range>& gaps,
                                const std::vector<QByteArray>& chunks)
{
    std::vector<qint64> places;
    for (const QByteArray& chunk : chunks) {
        qint64 place = -1;
        for (Range& gap : gaps) {
            const qint64 start = gap.start + (gap.start % 2);
            if (start + chunk.size() <= gap.end) {
                place = start;
                gap.start = start + chunk.size();
                break;
            }
        }
        if (place < 0) {
            place = AppendAligned(bytes, chunk);
        } else {
            std::memcpy(bytes.data() + place, chunk.constData(), size_t(chunk.size()));
        }
        places.push_back(place);
    }
    return places;
}

QByteArray LongArray(const TiffStructure& tiff, const std::vector<qint64>& values)
{
    QByteArray array(qsizetype(values.size() * 4), '\0');
    const bool little = tiff.littleEndian();
    for (size_t i = 0; i < values.size(); ++i) {
        const quint32 v = quint32(values[i]);
        char* p = array.data() + i * 4;
        for (int b = 0; b < 4; ++b)
            p[little ? b : 3 - b] = char((v >> (8 * b)) & 0xFF);
    }
    return array;
}

// Writes an entry as LONG values: inside it for one, over its old values when they
// have room, else after the end of the file.
void SetLongs(TiffStructure& tiff, const TiffEntry& entry, const std::vector<qint64>& values)
{
    QByteArray& bytes = tiff.data();
    const QByteArray array = LongArray(tiff, values);
    const qint64 oldBytes = tiff.valueBytes(entry);
    const auto oldAt = tiff.valuePosition(entry);
    tiff.write16(entry.at + 2, tifftype::kLong);
    tiff.write32(entry.at + 4, quint32(values.size()));
    if (array.size() <= 4) {
        std::memcpy(bytes.data() + entry.at + 8, array.constData(), 4);
        if (oldBytes > 4 && oldAt)
            std::memset(bytes.data() + *oldAt, 0, size_t(oldBytes));
        return;
    }
    if (oldBytes > 4 && oldAt && oldBytes >= array.size() && *oldAt % 2 == 0) {
        std::memset(bytes.data() + *oldAt, 0, size_t(oldBytes));
        std::memcpy(bytes.data() + *oldAt, array.constData(), size_t(array.size()));
        tiff.write32(entry.at + 8, quint32(*oldAt));
        return;
    }
    if (oldBytes > 4 && oldAt)
        std::memset(bytes.data() + *oldAt, 0, size_t(oldBytes));
    tiff.write32(entry.at + 8, quint32(AppendAligned(bytes, array)));
}

// A single SHORT or LONG value, made LONG when it no longer fits a SHORT.
void SetCount(TiffStructure& tiff, const TiffEntry& entry, quint32 value)
{
    if (entry.count != 1)
        return;
    if (entry.type == tifftype::kShort && value > 0xFFFF) {
        tiff.write16(entry.at + 2, tifftype::kLong);
        tiff.write32(entry.at + 8, value);
        return;
    }
    tiff.setNumber(entry, value);
}

// The X and Y resolutions follow the axes when they differ.
void SwapResolutions(TiffStructure& tiff, const std::vector<TiffEntry>& entries)
{
    const TiffEntry* x = FindTiffEntry(entries, kTagXResolution);
    const TiffEntry* y = FindTiffEntry(entries, kTagYResolution);
    if (!x || !y || x->type != y->type || x->count != 1 || y->count != 1 ||
        tiff.valueBytes(*x) != 8)
        return;
    const auto xAt = tiff.valuePosition(*x);
    const auto yAt = tiff.valuePosition(*y);
    if (!xAt || !yAt || *xAt == *yAt)
        return;
    QByteArray& bytes = tiff.data();
    const QByteArray xValue = bytes.mid(*xAt, 8);
    if (xValue == bytes.mid(*yAt, 8))
        return;
    bytes.replace(*xAt, 8, bytes.mid(*yAt, 8));
    bytes.replace(*yAt, 8, xValue);
}

void SetOrientationUpright(TiffStructure& tiff, const std::vector<TiffEntry>& entries)
{
    if (const TiffEntry* orientation = FindTiffEntry(entries, kTagOrientation))
        tiff.setNumber(*orientation, 1);
    if (const TiffEntry* xmp = FindTiffEntry(entries, kTagXmp)) {
        const auto at = tiff.valuePosition(*xmp);
        const qint64 size = tiff.valueBytes(*xmp);
        if (at && size > 0) {
            QByteArray packet = tiff.data().mid(*at, size);
            if (SetXmpOrientationUpright(&packet) && packet.size() == size)
                tiff.data().replace(*at, size, packet);
        }
    }
}

int OrientationOf(const TiffStructure& tiff, const std::vector<TiffEntry>& entries)
{
    const TiffEntry* entry = FindTiffEntry(entries, kTagOrientation);
    const auto value = entry ? tiff.number(*entry) : std::nullopt;
    return value && *value >= 1 && *value <= 8 ? int(*value) : 1;
}

struct TurnedPage
{
    quint32 offset = 0;
    PageLayout layout;
    EncodedPage encoded;
    QByteArray samplesHash; // of the turned samples, to check the result against
    int op = kOpNone;
};

QByteArray SamplesHash(const std::vector<QByteArray>& planes)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray& plane : planes)
        hash.addData(plane);
    return hash.result();
}

// Reads every page back from the finished file and compares it with what was meant.
bool Verify(const QByteArray& bytes, const std::vector<TurnedPage>& pages, QString* why)
{
    MemoryStream stream{bytes, 0};
    QString libraryError;
    TiffHandle tiff = OpenStream(&stream, "r", &libraryError);
    if (!tiff) {
        *why = libraryError;
        return false;
    }
    for (const TurnedPage& page : pages) {
        if (page.op == kOpNone)
            continue;
        PageLayout layout;
        std::vector<QByteArray> planes;
        if (!TIFFSetSubDirectory(tiff.get(), page.offset) ||
            !ReadLayout(tiff.get(), &layout, why) ||
            !ReadPixels(tiff.get(), layout, &planes, why, libraryError))
            return false;
        if (layout.width != page.encoded.width || layout.height != page.encoded.height ||
            (page.layout.lossless() && SamplesHash(planes) != page.samplesHash)) {
            *why = QStringLiteral("a imagem lida de novo não é a rodada");
            return false;
        }
    }
    return true;
}

} // namespace

bool LooksLikeTiff(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)) ||
           bytes.startsWith(QByteArray("II+\0", 4)) || bytes.startsWith(QByteArray("MM\0+", 4));
}

QByteArray TurnTiffBytes(const QByteArray& original, QuarterTurn turn, QString* why)
{
    QByteArray bytes = original;
    TiffStructure tiff(&bytes, 0);
    if (!tiff.open()) {
        *why = bytes.mid(2, 2) == QByteArray("+\0", 2) || bytes.mid(2, 2) == QByteArray("\0+", 2)
                   ? QStringLiteral("ficheiros TIFF de 64 bits (BigTIFF) não podem ser rodados.")
                   : DamagedTiff({});
        return {};
    }

    // The pages: the chain of directories from the header.
    std::vector<quint32> pages;
    std::set<quint32> seen;
    for (auto offset = tiff.firstDirectory(); offset && *offset != 0;) {
        if (!seen.insert(*offset).second || int(pages.size()) >= kMaxPages)
            break;
        quint32 next = 0;
        const std::vector<TiffEntry> entries = tiff.directory(*offset, &next);
        if (entries.empty()) {
            *why = DamagedTiff(QStringLiteral("directório %1 ilegível").arg(pages.size() + 1));
            return {};
        }
        if (FindTiffEntry(entries, kTagDngVersion)) {
            *why = QStringLiteral("é uma imagem RAW de câmara (DNG): os dados do sensor não podem "
                                  "ser rodados.");
            return {};
        }
        if (FindTiffEntry(entries, kTagSubIfds)) {
            *why = QStringLiteral("o TIFF tem imagens subordinadas (SubIFD) que ficariam por "
                                  "rodar.");
            return {};
        }
        pages.push_back(*offset);
        offset = next;
    }
    if (pages.empty()) {
        *why = DamagedTiff(QStringLiteral("sem imagens"));
        return {};
    }

    std::vector<Range> structure;
    if (!StructureRanges(tiff, pages, &structure)) {
        *why = DamagedTiff(QStringLiteral("valores fora do ficheiro"));
        return {};
    }

    // Decode, turn and encode every page.
    MemoryStream stream{original, 0};
    QString libraryError;
    TiffHandle reader = OpenStream(&stream, "r", &libraryError);
    if (!reader) {
        *why = DamagedTiff(libraryError);
        return {};
    }
    std::vector<TurnedPage> turned(pages.size());
    std::vector<Range> freed;
    for (size_t i = 0; i < pages.size(); ++i) {
        TurnedPage& page = turned[i];
        page.offset = pages[i];
        const std::vector<TiffEntry> entries = tiff.directory(page.offset);
        page.op = ComposedTransform(OrientationOf(tiff, entries), turn);
        if (page.op == kOpNone)
            continue; // a photo stored turned and turned back: its orientation says it all
        const ChunkEntries chunk = ChunkEntriesOf(entries);
        const auto offsets = chunk.offsets ? tiff.numbers(*chunk.offsets) : std::nullopt;
        const auto counts = chunk.counts ? tiff.numbers(*chunk.counts) : std::nullopt;
        if (!offsets || !counts || offsets->size() != counts->size()) {
            *why = DamagedTiff(QStringLiteral("sem dados de imagem"));
            return {};
        }
        for (size_t c = 0; c < offsets->size(); ++c) {
            const Range range{(*offsets)[c], qint64((*offsets)[c]) + (*counts)[c]};
            if (range.end > bytes.size()) {
                *why = DamagedTiff(QStringLiteral("dados de imagem fora do ficheiro"));
                return {};
            }
            // Picture data that shares bytes with anything else cannot be given up.
            if (Overlaps(range, structure)) {
                *why = QStringLiteral("a estrutura deste TIFF é invulgar (os dados da imagem "
                                      "sobrepõem-se a outros dados).");
                return {};
            }
            freed.push_back(range);
        }
        if (!TIFFSetSubDirectory(reader.get(), page.offset)) {
            *why = DamagedTiff(libraryError);
            return {};
        }
        std::vector<QByteArray> planes;
        if (!ReadLayout(reader.get(), &page.layout, why) ||
            !ReadPixels(reader.get(), page.layout, &planes, why, libraryError))
            return {};
        const bool swap = SwapsAxes(page.op);
        for (QByteArray& plane : planes)
            plane = TurnPlane(plane, page.layout.width, page.layout.height, page.layout.unitBits(),
                              page.op);
        const quint32 width = swap ? page.layout.height : page.layout.width;
        const quint32 height = swap ? page.layout.width : page.layout.height;
        page.samplesHash = SamplesHash(planes);
        if (!EncodePage(page.layout, planes, width, height, !tiff.littleEndian(), &page.encoded,
                        why))
            return {};
    }
    reader.reset();

    // The old picture data makes room for the new; whatever is left of it is cleared,
    // and free space at the very end of the file goes.
    std::vector<Range> gaps = Merged(freed);
    for (const Range& gap : gaps)
        std::memset(bytes.data() + gap.start, 0, size_t(gap.end - gap.start));
    if (!gaps.empty() && gaps.back().end == bytes.size()) {
        bytes.truncate(qsizetype(gaps.back().start));
        gaps.pop_back();
    }
    for (TurnedPage& page : turned) {
        const std::vector<TiffEntry> entries = tiff.directory(page.offset);
        SetOrientationUpright(tiff, entries);
        if (page.op == kOpNone)
            continue;
        const std::vector<qint64> places = PlaceChunks(bytes, gaps, page.encoded.chunks);
        std::vector<qint64> sizes;
        for (const QByteArray& chunk : page.encoded.chunks)
            sizes.push_back(chunk.size());
        const ChunkEntries chunk = ChunkEntriesOf(entries);
        SetLongs(tiff, *chunk.offsets, places);
        SetLongs(tiff, *chunk.counts, sizes);

        if (const TiffEntry* width = FindTiffEntry(entries, kTagImageWidth))
            SetCount(tiff, *width, page.encoded.width);
        if (const TiffEntry* length = FindTiffEntry(entries, kTagImageLength))
            SetCount(tiff, *length, page.encoded.height);
        if (const TiffEntry* rows = FindTiffEntry(entries, kTagRowsPerStrip);
            rows && !page.layout.tiled) {
            // A value that already says "the whole picture in one strip" stays.
            const auto old = tiff.number(*rows);
            const quint32 height = page.encoded.height;
            if (!old || *old < height || page.encoded.rowsPerStrip < height)
                SetCount(tiff, *rows, page.encoded.rowsPerStrip);
        }
        if (SwapsAxes(page.op)) {
            SwapResolutions(tiff, entries);
            if (const TiffEntry* pointer = FindTiffEntry(entries, kTagExifIfd)) {
                if (const auto exif = tiff.number(*pointer))
                    SwapTiffNumbers(tiff, tiff.directory(*exif), kTagPixelX, kTagPixelY);
            }
        }
    }
    if (bytes.size() > kMaxTiffBytes) {
        *why = QStringLiteral("o ficheiro rodado passaria dos 4 GB, o limite do formato TIFF.");
        return {};
    }
    QString failure;
    if (!Verify(bytes, turned, &failure)) {
        *why = QStringLiteral("o ficheiro rodado não ficou legível (%1); a foto não foi alterada.")
                   .arg(failure);
        return {};
    }
    return bytes;
}

} // namespace vevez::platform
