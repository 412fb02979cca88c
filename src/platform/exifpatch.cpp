/*
 * Edits EXIF segment payloads in place, so bytes that other data points at, such as maker notes,
 * keep their offsets. Tiff wraps a payload whose TIFF header starts after the six-byte "Exif\0\0"
 * prefix. PatchEditedExif and PatchTurnedExif work on a copy: they set the orientation upright,
 * adjust the dimensions, resolution, thumbnail and text, and return false without writing back
 * when the payload cannot be opened. Values that fit are overwritten where they stand; larger
 * values, and directories that gain an entry, are appended at the end on a word boundary, and only
 * the pointer to them changes. ExifOrientation reads IFD0's orientation, falling back to 1.
 */
#include "exifpatch.h"

#include "tiffstructure.h"

#include <optional>
#include <vector>

namespace vevez::platform {

namespace {

// TIFF offsets count from here, so a payload index is kTiffStart plus an offset.
constexpr qsizetype kTiffStart = 6; // after "Exif\0\0"
// A JPEG segment's 16-bit length counts its own two bytes, so one payload holds at most 65533
// bytes.
constexpr qsizetype kMaxPayload = 0xFFFF - 2;

constexpr quint16 kOrientation = 0x0112;
constexpr quint16 kImageWidth = 0x0100;
constexpr quint16 kImageLength = 0x0101;
constexpr quint16 kExifPointer = 0x8769;
constexpr quint16 kPixelX = 0xA002;
constexpr quint16 kPixelY = 0xA003;
constexpr quint16 kThumbnailOffset = 0x0201;
constexpr quint16 kThumbnailLength = 0x0202;

constexpr quint16 kSoftware = 0x0131;
constexpr quint16 kDateTimeDigitized = 0x9004;
constexpr quint16 kXResolution = 0x011A;
constexpr quint16 kYResolution = 0x011B;
constexpr quint16 kResolutionUnit = 0x0128;

using tifftype::kAscii;
using tifftype::kLong;
using tifftype::kRational;
using tifftype::kShort;
using Entry = TiffEntry;

// The TIFF structure of an EXIF segment payload, after its "Exif\0\0" header.
class Tiff : public TiffStructure
{
public:
    explicit Tiff(QByteArray* payload) : TiffStructure(payload, kTiffStart) {}

    // Checks the prefix before the TIFF header; TiffStructure::open handles the rest.
    bool open() { return data().startsWith(QByteArray("Exif\0\0", 6)) && TiffStructure::open(); }
};

const Entry* Find(const std::vector<Entry>& entries, quint16 tag)
{
    return FindTiffEntry(entries, tag);
}

// Turns the thumbnail described by IFD1; returns whether it was replaced.
bool TurnThumbnail(Tiff& tiff, const std::vector<Entry>& ifd1,
                   const std::function<QByteArray(const QByteArray&)>& turn)
{
    // IFD1 locates the JPEG thumbnail through tags 0x0201 (offset) and 0x0202 (length); both must
    // be present and readable.
    const Entry* offsetEntry = Find(ifd1, kThumbnailOffset);
    const Entry* lengthEntry = Find(ifd1, kThumbnailLength);
    if (!offsetEntry || !lengthEntry)
        return false;
    const auto offset = tiff.number(*offsetEntry);
    const auto length = tiff.number(*lengthEntry);
    QByteArray& data = tiff.data();
    // A zero length, or one that runs past the payload, leaves the thumbnail alone.
    if (!offset || !length || *length == 0 ||
        kTiffStart + qsizetype(*offset) + qsizetype(*length) > data.size())
        return false;
    // turn receives the old thumbnail bytes; an empty answer means no replacement.
    const QByteArray turned = turn(data.mid(kTiffStart + *offset, *length));
    if (turned.isEmpty())
        return false;
    // Example: with an old length of 6000 and a new thumbnail of 5200 bytes, the new bytes go at
    // the same offset, 800 zeros follow, and the length entry becomes 5200.
    if (turned.size() <= qsizetype(*length)) {
        // In its old place; the bytes it no longer needs are cleared.
        QByteArray padded = turned;
        padded.append(QByteArray(*length - turned.size(), '\0'));
        data.replace(kTiffStart + *offset, *length, padded);
        return tiff.setNumber(*lengthEntry, quint32(turned.size()));
    }
    // After everything else, on a word boundary, if the segment can hold it.
    qsizetype at = data.size();
    // pad keeps the new offset even relative to the TIFF start: an end 7 bytes past the start gets
    // one zero first.
    const qsizetype pad = (at - kTiffStart) % 2;
    // When the segment would overflow, the thumbnail stays as it was and false is returned.
    if (at + pad + turned.size() > kMaxPayload)
        return false;
    data.append(QByteArray(pad, '\0'));
    at += pad;
    data.append(turned);
    // The old thumbnail bytes remain in place, unreferenced.
    return tiff.setNumber(*offsetEntry, quint32(at - kTiffStart)) &&
           tiff.setNumber(*lengthEntry, quint32(turned.size()));
}

// Appends bytes on a word boundary; returns their TIFF offset.
quint32 AppendAligned(QByteArray& data, const QByteArray& bytes)
{
    // Word alignment counts from the TIFF start, not from the payload start.
    if ((data.size() - kTiffStart) % 2)
        data.append('\0');
    const qsizetype at = data.size();
    data.append(bytes);
    return quint32(at - kTiffStart);
}

// An ASCII value: over the old text when it fits, otherwise appended and pointed at.
bool SetAscii(Tiff& tiff, const Entry& entry, const QByteArray& text)
{
    // Only ASCII-typed entries are rewritten; other types return false.
    if (entry.type != kAscii)
        return false;
    QByteArray value = text + '\0';
    QByteArray& data = tiff.data();
    // A value of up to four bytes, its NUL included, lives inside the entry at bytes 8–11, padded
    // with zeros. "ab" becomes 'a', 'b', 0, 0 with count 3.
    if (value.size() <= 4) {
        value.append(QByteArray(4 - value.size(), '\0'));
        data.replace(entry.at + 8, 4, value);
        tiff.write32(entry.at + 4, quint32(text.size() + 1));
        return true;
    }
    // A field longer than four bytes points elsewhere. If it is at least as long as the new value,
    // it is overwritten and keeps its count: old count 20 with "Editor 2" (9 bytes) gets 11 zeros
    // after it.
    if (entry.count > 4 && qsizetype(entry.count) >= value.size()) {
        const auto offset = tiff.read32(entry.at + 8);
        if (offset && kTiffStart + qsizetype(*offset) + qsizetype(entry.count) <= data.size()) {
            // The rest of the old field is cleared; its length stays, NUL-padded.
            value.append(QByteArray(entry.count - value.size(), '\0'));
            data.replace(kTiffStart + *offset, entry.count, value);
            return true;
        }
    }
    // Otherwise the text goes at the end, and the entry points at it with the new count; the old
    // text stays unreferenced.
    const quint32 offset = AppendAligned(data, value);
    tiff.write32(entry.at + 8, offset);
    tiff.write32(entry.at + 4, quint32(value.size()));
    return true;
}

// A copy of the directory at `offset`, with an ASCII entry for `tag` added in tag order,
// written after the last byte; returns the copy's offset. The old directory stays where
// it is, unreferenced, so nothing that points elsewhere moves.
std::optional<quint32> CopyDirectoryWithText(Tiff& tiff, quint32 offset, quint16 tag,
                                             const QByteArray& text)
{
    quint32 next = 0;
    const std::vector<Entry> entries = tiff.directory(offset, &next);
    // An unreadable or empty directory gives nothing, and the caller then leaves the tag missing.
    if (entries.empty())
        return std::nullopt;
    QByteArray& data = tiff.data();
    QByteArray value = text + '\0';
    std::optional<quint32> valueOffset;
    if (value.size() > 4)
        valueOffset = AppendAligned(data, value);
    // Reserves room for the entry count (2), one more 12-byte entry than before, and the
    // next-directory pointer (4). Ten old entries take 2 + 11 × 12 + 4 = 138 bytes.
    const quint32 start = AppendAligned(data, QByteArray(2 + (entries.size() + 1) * 12 + 4, '\0'));
    const qsizetype at = kTiffStart + start;
    tiff.write16(at, quint16(entries.size() + 1));
    qsizetype e = at + 2;
    bool added = false;
    // Writes the new entry at e and moves past it; an inline value is padded to four bytes.
    auto addNew = [&] {
        tiff.write16(e, tag);
        tiff.write16(e + 2, kAscii);
        tiff.write32(e + 4, quint32(value.size()));
        if (valueOffset) {
            tiff.write32(e + 8, *valueOffset);
        } else {
            value.append(QByteArray(4 - value.size(), '\0'));
            data.replace(e + 8, 4, value);
        }
        e += 12;
        added = true;
    };
    // Old entries are copied raw, so their value offsets still reach the old data. The new entry
    // goes before the first larger tag, keeping tags in ascending order.
    for (const Entry& entry : entries) {
        if (!added && entry.tag > tag)
            addNew();
        data.replace(e, 12, data.mid(entry.at, 12));
        e += 12;
    }
    if (!added)
        addNew();
    // The copy links to the same next directory as the original, so IFD1 stays reachable.
    tiff.write32(e, next);
    return start;
}

void SetRational(Tiff& tiff, const Entry* entry, quint32 numerator, quint32 denominator)
{
    // Only a single RATIONAL whose eight bytes lie inside the payload is changed; anything else is
    // left as it was.
    if (!entry || entry->type != kRational || entry->count != 1)
        return;
    const auto offset = tiff.read32(entry->at + 8);
    if (!offset || kTiffStart + qsizetype(*offset) + 8 > tiff.data().size())
        return;
    tiff.write32(kTiffStart + *offset, numerator);
    tiff.write32(kTiffStart + *offset + 4, denominator);
}

} // namespace

bool PatchEditedExif(QByteArray* exifPayload, const EditedExif& edit)
{
    // Everything is done on a copy, and *exifPayload changes only when true is returned.
    QByteArray work = *exifPayload;
    Tiff tiff(&work);
    if (!tiff.open())
        return false;
    // TIFF header bytes 4–7 hold IFD0's offset. Reading IFD0 also yields IFD1's offset through its
    // next pointer.
    const auto ifd0Offset = tiff.read32(kTiffStart + 4);
    if (!ifd0Offset)
        return false;
    quint32 ifd1Offset = 0;
    std::vector<Entry> ifd0 = tiff.directory(*ifd0Offset, &ifd1Offset);
    if (ifd0.empty())
        return false;

    // Orientation 1 means upright. Only a SHORT entry is rewritten, in place.
    if (const Entry* orientation = Find(ifd0, kOrientation);
        orientation && orientation->type == kShort)
        tiff.write16(orientation->at + 8, 1);
    if (const Entry* width = Find(ifd0, kImageWidth))
        tiff.setNumber(*width, edit.width);
    if (const Entry* length = Find(ifd0, kImageLength))
        tiff.setNumber(*length, edit.height);
    if (edit.dpi > 0) {
        const Entry* unit = Find(ifd0, kResolutionUnit);
        // In the unit the block counts in: inches (2, also when left out) or centimetres
        // (3, dpi / 2.54 = dpi * 50 / 127); "no unit" (1) is an aspect ratio and stays.
        const auto counted = unit ? tiff.number(*unit) : std::optional<quint32>(2);
        if (counted && (*counted == 2 || *counted == 3)) {
            const quint32 numerator = *counted == 3 ? edit.dpi * 50 : edit.dpi;
            const quint32 denominator = *counted == 3 ? 127 : 1;
            SetRational(tiff, Find(ifd0, kXResolution), numerator, denominator);
            SetRational(tiff, Find(ifd0, kYResolution), numerator, denominator);
        }
    }
    // The thumbnail is replaced only when IFD1 exists and a new one was given; the lambda ignores
    // the old bytes.
    if (ifd1Offset != 0 && !edit.thumbnail.isEmpty()) {
        const std::vector<Entry> ifd1 = tiff.directory(ifd1Offset);
        if (TurnThumbnail(tiff, ifd1, [&](const QByteArray&) { return edit.thumbnail; })) {
            // The new thumbnail is upright, so IFD1's own orientation, when present, is set to 1.
            if (const Entry* orientation = Find(ifd1, kOrientation);
                orientation && orientation->type == kShort)
                tiff.write16(orientation->at + 8, 1);
        }
    }

    // The Exif directory: pixel dimensions and the time of the edit.
    if (const Entry* pointer = Find(ifd0, kExifPointer)) {
        if (const auto exifOffset = tiff.number(*pointer)) {
            const std::vector<Entry> exif = tiff.directory(*exifOffset);
            if (const Entry* x = Find(exif, kPixelX))
                tiff.setNumber(*x, edit.width);
            if (const Entry* y = Find(exif, kPixelY))
                tiff.setNumber(*y, edit.height);
            if (!edit.digitized.isEmpty()) {
                if (const Entry* digitized = Find(exif, kDateTimeDigitized)) {
                    SetAscii(tiff, *digitized, edit.digitized);
                } else if (const auto moved = CopyDirectoryWithText(
                               tiff, *exifOffset, kDateTimeDigitized, edit.digitized)) {
                    // The Exif pointer in IFD0 is moved to the copy that carries the new
                    // DateTimeDigitized.
                    tiff.setNumber(*pointer, *moved);
                }
            }
        }
    }
    if (!edit.software.isEmpty()) {
        ifd0 = tiff.directory(*ifd0Offset);
        if (const Entry* software = Find(ifd0, kSoftware)) {
            SetAscii(tiff, *software, edit.software);
        } else if (const auto moved =
                       CopyDirectoryWithText(tiff, *ifd0Offset, kSoftware, edit.software)) {
            // A copied IFD0 is reached through the header pointer at TIFF bytes 4–7.
            tiff.write32(kTiffStart + 4, *moved);
        }
    }
    // All appended data together must still fit one JPEG segment; beyond that, nothing is written
    // back.
    if (work.size() > kMaxPayload)
        return false;
    *exifPayload = work;
    return true;
}

int ExifOrientation(const QByteArray& exifPayload)
{
    // Reads from a copy because Tiff needs a mutable array. Anything unreadable, or a value
    // outside 1–8, gives 1 (upright).
    QByteArray copy = exifPayload;
    Tiff tiff(&copy);
    if (!tiff.open())
        return 1;
    const auto ifd0 = tiff.read32(kTiffStart + 4);
    if (!ifd0)
        return 1;
    const std::vector<Entry> entries = tiff.directory(*ifd0);
    const Entry* orientation = Find(entries, kOrientation);
    if (!orientation || orientation->type != kShort || orientation->count < 1)
        return 1;
    const auto value = tiff.read16(orientation->at + 8);
    return value && *value >= 1 && *value <= 8 ? int(*value) : 1;
}

// Sets the orientation upright and passes the thumbnail through turnThumbnail. When swapAxes is
// set, it also swaps the Exif directory's PixelXDimension and PixelYDimension.
bool PatchTurnedExif(QByteArray* exifPayload, bool swapAxes,
                     const std::function<QByteArray(const QByteArray&)>& turnThumbnail)
{
    QByteArray work = *exifPayload;
    Tiff tiff(&work);
    if (!tiff.open())
        return false;
    const auto ifd0Offset = tiff.read32(kTiffStart + 4);
    if (!ifd0Offset)
        return false;
    quint32 ifd1Offset = 0;
    const std::vector<Entry> ifd0 = tiff.directory(*ifd0Offset, &ifd1Offset);
    if (ifd0.empty())
        return false;

    if (const Entry* orientation = Find(ifd0, kOrientation);
        orientation && orientation->type == kShort)
        tiff.write16(orientation->at + 8, 1);
    if (swapAxes) {
        if (const Entry* pointer = Find(ifd0, kExifPointer)) {
            if (const auto offset = tiff.number(*pointer))
                SwapTiffNumbers(tiff, tiff.directory(*offset), kPixelX, kPixelY);
        }
    }
    if (ifd1Offset != 0) {
        const std::vector<Entry> ifd1 = tiff.directory(ifd1Offset);
        // IFD1's width and length describe the thumbnail, so they are swapped only when the
        // thumbnail was actually replaced.
        if (TurnThumbnail(tiff, ifd1, turnThumbnail)) {
            if (const Entry* orientation = Find(ifd1, kOrientation);
                orientation && orientation->type == kShort)
                tiff.write16(orientation->at + 8, 1);
            if (swapAxes)
                SwapTiffNumbers(tiff, ifd1, kImageWidth, kImageLength);
        }
    }
    *exifPayload = work;
    return true;
}

} // namespace vevez::platform
