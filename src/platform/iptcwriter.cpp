/*
 * Reads and writes the IPTC record-2 datasets of a photo, working on an in-memory copy through
 * exiv2. WriteIptcItems reads the whole file and builds a new IPTC block: it keeps the entries
 * that are not managed, adds the given occurrences, and sets the UTF-8 declaration when needed. It
 * then records the texts before and after the change with TextsOf, which drive the XMP sync. A
 * JPEG is rewritten by RewriteJpegIptc, which edits only the Photoshop and XMP segments through
 * the segment parser. Other formats go through exiv2's writer, with the TIFF resource digest
 * updated here. The file is replaced only once the new contents are complete.
 */
#include "iptcwriter.h"

#include "iptcsync.h"
#include "jpegsegments.h"
#include "photobytes.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <exiv2/exiv2.hpp>

#include <algorithm>

namespace vevez::platform {

namespace {

constexpr char kUtf8Declaration[] = "\x1b%G";

// True only when the character-set entry exists and equals the declaration exactly.
bool IsUtf8Declared(const Exiv2::IptcData& iptc)
{
    const auto it = iptc.findKey(Exiv2::IptcKey("Iptc.Envelope.CharacterSet"));
    return it != iptc.end() && it->toString() == kUtf8Declaration;
}

// The bytes of a dataset as they stand in the file (dates as CCYYMMDD, times as
// HHMMSS+HHMM), not exiv2's display form.
QByteArray RawBytes(const Exiv2::Iptcdatum& datum)
{
    // A dataset of zero size gives an empty array rather than a copy into nothing.
    const long size = datum.size();
    if (size <= 0)
        return {};
    QByteArray bytes(size, Qt::Uninitialized);
    datum.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::bigEndian);
    return bytes;
}

// Decodes everything and then checks the error flag. Pure ASCII passes, so ASCII text is read as
// UTF-8.
bool IsValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

// Undeclared IPTC text is UTF-8 when it decodes as such, otherwise Latin-1 (what older
// cameras and editors wrote).
QString DecodeText(const QByteArray& bytes, bool utf8Declared)
{
    // The bytes C3 A9 decode as UTF-8 to é. The lone byte E9 is not valid UTF-8, so it falls back
    // to Latin-1 and also gives é.
    if (utf8Declared || IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

// Any character from 0x80 upwards means the block must be declared UTF-8.
bool IsAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Always adds to record 2. Repeated calls with one dataset give repeated items in the order of the
// calls.
void AddText(Exiv2::IptcData& iptc, int dataset, const QByteArray& bytes)
{
    // A plain string value writes the bytes as typed; exiv2's date and time values would
    // reject anything but their own display form.
    Exiv2::Value::AutoPtr value = Exiv2::Value::create(Exiv2::string);
    value->read(bytes.toStdString());
    iptc.add(Exiv2::IptcKey(static_cast<uint16_t>(dataset), Exiv2::IptcDataSets::application2),
             value.get());
}

// Groups the decoded texts by dataset in file order, e.g. two keywords give one entry holding two
// texts. Records other than 2 are skipped.
IptcTexts TextsOf(const Exiv2::IptcData& iptc)
{
    const bool utf8 = IsUtf8Declared(iptc);
    IptcTexts texts;
    for (const Exiv2::Iptcdatum& datum : iptc) {
        if (datum.record() == Exiv2::IptcDataSets::application2)
            texts[datum.tag()].append(DecodeText(RawBytes(datum), utf8));
    }
    return texts;
}

constexpr qsizetype kPhotoshopHeaderSize = sizeof(kPhotoshopHeader);
// The two-byte length field counts itself, and each payload starts with the header and its NUL
// (sizeof counts the NUL). That leaves 65535 − 2 − 14 = 65519 resource bytes per segment.
constexpr qsizetype kMaxResourcesPerSegment = 0xFFFF - 2 - kPhotoshopHeaderSize;

// Where a new metadata segment goes: after the leading APP0/APP1 segments (JFIF, EXIF,
// XMP), where readers look for it.
qsizetype InsertionPoint(const JpegLayout& layout)
{
    // Stops at the first segment that is neither APP0 nor APP1, and gives 0 when the first segment
    // is already something else.
    qsizetype at = 0;
    while (at < layout.segments.size() &&
           (layout.segments[at].marker == 0xE0 || layout.segments[at].marker == 0xE1))
        ++at;
    return at;
}

// Replaces only the Photoshop (IPTC) and XMP segments of a JPEG; the EXIF segment with
// its maker note and every other byte of the file stay as they were.
bool RewriteJpegIptc(const QByteArray& original, Exiv2::Image& image, const Exiv2::IptcData& iptc,
                     const IptcTexts& before, const IptcTexts& after, QByteArray* written,
                     QString* why)
{
    // ParseJpeg fills `why` when the file cannot be split.
    JpegLayout layout;
    if (!ParseJpeg(original, &layout, why))
        return false;

    // Only the first XMP segment is synced; any later ones are kept unchanged.
    qsizetype at = -1;
    for (qsizetype i = 0; i < layout.segments.size(); ++i) {
        if (IsXmpSegment(layout.segments[i])) {
            at = i;
            break;
        }
    }
    // The packet as stored (exiv2's non-const accessor would serialise its own copy).
    const std::string originalPacket =
        at >= 0 ? layout.segments[at].payload.mid(sizeof(kXmpHeader)).toStdString() : std::string();
    Exiv2::XmpData& xmp = image.xmpData();
    // A packet exiv2 could not read is left alone rather than replaced by an empty one.
    const bool xmpReadable = originalPacket.empty() || !xmp.empty();
    if (xmpReadable && SyncXmpWithIptc(xmp, before, after)) {
        // When the sync removed every property, the XMP segment is dropped.
        if (xmp.empty()) {
            if (at >= 0)
                layout.segments.removeAt(at);
        } else {
            const std::string packet = EncodeXmpPacket(xmp, originalPacket);
            if (packet.empty()) {
                *why = QStringLiteral("os dados XMP não puderam ser atualizados.");
                return false;
            }
            // The payload is the header with its NUL, followed by the packet.
            QByteArray payload(kXmpHeader, sizeof(kXmpHeader));
            payload.append(packet.data(), qsizetype(packet.size()));
            if (at >= 0)
                layout.segments[at].payload = payload;
            else
                layout.segments.insert(InsertionPoint(layout), {0xE1, payload});
        }
    }

    // The kept entries, including the new ones, are encoded as the IIM block for the IPTC
    // resource.
    const Exiv2::DataBuf block = Exiv2::IptcParser::encode(iptc);
    const QByteArray iim(reinterpret_cast<const char*>(block.pData_), block.size_);
    QByteArray resources;
    qsizetype first = -1;
    // All Photoshop segments are gathered in order and removed. `i` does not advance after a
    // removal because the next segment moves into position `i`. `first` keeps the position of the
    // first one.
    for (qsizetype i = 0; i < layout.segments.size();) {
        if (!IsPhotoshopSegment(layout.segments[i])) {
            ++i;
            continue;
        }
        // Resources longer than one segment continue in the next ones.
        resources += layout.segments[i].payload.mid(kPhotoshopHeaderSize);
        if (first < 0)
            first = i;
        layout.segments.removeAt(i);
    }
    resources = ReplaceIptcResource(resources, iim);
    // The rebuilt resources go where the first Photoshop segment was, or after the leading
    // APP0/APP1 segments.
    qsizetype insertAt = first >= 0 ? first : InsertionPoint(layout);
    // The resources are split into chunks in order: 70000 bytes become segments of 65519 and 4481.
    // Empty resources insert no segment.
    for (qsizetype pos = 0; pos < resources.size(); pos += kMaxResourcesPerSegment) {
        QByteArray payload(kPhotoshopHeader, kPhotoshopHeaderSize);
        payload += resources.mid(pos, kMaxResourcesPerSegment);
        layout.segments.insert(insertAt++, {0xED, payload});
    }
    return SerialiseJpeg(layout, written, why);
}

} // namespace

// Any exiv2 error, such as an unknown dataset, is reported as not repeatable.
bool IptcDatasetRepeatable(int dataset)
{
    try {
        return Exiv2::IptcDataSets::dataSetRepeatable(static_cast<uint16_t>(dataset),
                                                      Exiv2::IptcDataSets::application2);
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

// Any exception discards whatever was read so far and gives an empty list.
QList<IptcOccurrence> ReadIptcOccurrences(const QString& file)
{
    QList<IptcOccurrence> result;
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
        image->readMetadata();
        const Exiv2::IptcData& iptc = image->iptcData();
        const bool utf8 = IsUtf8Declared(iptc);
        for (const Exiv2::Iptcdatum& datum : iptc) {
            if (datum.record() != Exiv2::IptcDataSets::application2)
                continue;
            result.append({datum.tag(), DecodeText(RawBytes(datum), utf8)});
        }
    } catch (const Exiv2::AnyError&) {
        result.clear();
    } catch (const std::exception&) {
        result.clear();
    }
    return result;
}

bool WriteIptcItems(const QString& file, const QList<int>& managed,
                    const QList<IptcOccurrence>& occurrences, QString* error)
{
    // Writes the message only when `error` is non-null, and returns false so that each path can
    // end with return fail(...).
    const auto fail = [&](const QString& why) {
        if (error) {
            *error = QStringLiteral("Não foi possível gravar os dados IPTC em \"%1\":\n%2")
                         .arg(QFileInfo(file).fileName(), why);
        }
        return false;
    };
    const QFileInfo info(file);
    if (!info.exists())
        return fail(QStringLiteral("o ficheiro já não existe."));
    if (!info.isWritable())
        return fail(QStringLiteral("o ficheiro é só de leitura."));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    // The file is read once, and all later work is in memory. The file itself changes only in
    // ReplaceFileContents.
    const QByteArray original = in.readAll();
    in.close();

    QByteArray written;
    try {
        Exiv2::Image::AutoPtr image = OpenMemory(original);
        image->readMetadata();
        Exiv2::IptcData& iptc = image->iptcData();
        const bool wasUtf8 = IsUtf8Declared(iptc);

        // True as soon as any new text holds a non-ASCII character.
        bool needsUtf8 = false;
        for (const IptcOccurrence& item : occurrences)
            needsUtf8 = needsUtf8 || !IsAscii(item.text);

        // Keep what the panel does not edit; re-encode it when the block becomes UTF-8
        // so that old Latin-1 texts still read right.
        Exiv2::IptcData kept;
        // Drops the managed record-2 datasets and the old character-set entry, which is re-added
        // below when needed. When the block switches to UTF-8, old string datasets are decoded as
        // before and re-added as UTF-8.
        for (const Exiv2::Iptcdatum& datum : iptc) {
            const bool application = datum.record() == Exiv2::IptcDataSets::application2;
            if (application && managed.contains(datum.tag()))
                continue;
            if (datum.key() == "Iptc.Envelope.CharacterSet")
                continue;
            if (application && needsUtf8 && !wasUtf8 && datum.typeId() == Exiv2::string) {
                const QByteArray bytes = RawBytes(datum);
                AddText(kept, datum.tag(), DecodeText(bytes, false).toUtf8());
                continue;
            }
            kept.add(datum);
        }
        // A block that was declared UTF-8 stays declared, even when all new texts are ASCII.
        if (needsUtf8 || wasUtf8) {
            Exiv2::Value::AutoPtr value = Exiv2::Value::create(Exiv2::string);
            value->read(kUtf8Declaration);
            kept.add(Exiv2::IptcKey("Iptc.Envelope.CharacterSet"), value.get());
        }
        // The new items follow the kept ones, in list order.
        for (const IptcOccurrence& item : occurrences)
            AddText(kept, item.dataset, item.text.toUtf8());
        // `before` comes from the block as read from the file, and `after` from the rebuilt block;
        // the sync compares them dataset by dataset.
        const IptcTexts before = TextsOf(iptc);
        const IptcTexts after = TextsOf(kept);
        // A JPEG is recognised by its SOI bytes, not by its file name.
        if (original.startsWith("\xFF\xD8")) {
            QString why;
            if (!RewriteJpegIptc(original, *image, kept, before, after, &written, &why))
                return fail(why);
        } else {
            image->setIptcData(kept);
            SyncXmpWithIptc(image->xmpData(), before, after);
            // A TIFF with Photoshop resources carries the IPTC digest there too.
            Exiv2::ExifData& exif = image->exifData();
            const auto resources = exif.findKey(Exiv2::ExifKey("Exif.Image.ImageResources"));
            // The digest is updated only when the resources tag exists and is not empty; otherwise
            // no resources are added.
            if (resources != exif.end() && resources->size() > 0) {
                QByteArray bytes(resources->size(), Qt::Uninitialized);
                resources->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::bigEndian);
                const Exiv2::DataBuf block = Exiv2::IptcParser::encode(kept);
                const QByteArray updated = ReplaceIptcResource(
                    bytes, QByteArray(reinterpret_cast<const char*>(block.pData_), block.size_));
                // The value keeps the tag's own type.
                const Exiv2::DataValue value(
                    reinterpret_cast<const Exiv2::byte*>(updated.constData()),
                    static_cast<long>(updated.size()), Exiv2::invalidByteOrder,
                    resources->typeId());
                resources->setValue(&value);
            }
            image->writeMetadata();
            written = ContentsOf(*image);
        }
    } catch (const Exiv2::AnyError& e) {
        return fail(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    // An empty result is reported as a failure and is never written over the file.
    if (written.isEmpty())
        return fail(QStringLiteral("o ficheiro não pôde ser reescrito."));

    QString failure;
    if (!ReplaceFileContents(file, written, &failure))
        return fail(failure);
    return true;
}

} // namespace vevez::platform
