/*
 * Reads and patches a classic TIFF structure held in a shared QByteArray, with every TIFF offset
 * counted from a base position. open() must run first, because it sets the byte order that every
 * later read and write uses. Reads are checked against the data's size and return nothing when
 * they run past it. directory() walks a directory's 12-byte entries, valuePosition() finds where
 * each entry's value lies, and number()/setNumber() patch single inline values in place. The free
 * helpers build on these to swap a pair of values and to mark an XMP packet upright.
 */
#include "tiffstructure.h"

#include <QRegularExpression>
#include <QString>

namespace vevez::platform {

bool TiffStructure::open()
{
    // Eight bytes are needed: two of byte order, two of magic number, four of the first
    // directory's offset.
    if (mBase < 0 || mData->size() < mBase + 8)
        return false;
    const QByteArray order = mData->mid(mBase, 2);
    if (order != "II" && order != "MM")
        return false;
    mLittle = order == "II";
    // A read past the data gives nothing, which never equals 42.
    return read16(mBase + 2) == 42;
}

std::optional<quint16> TiffStructure::read16(qsizetype at) const
{
    if (at < 0 || at + 2 > mData->size())
        return std::nullopt;
    const auto* p = reinterpret_cast<const quint8*>(mData->constData() + at);
    // For the bytes 2A 00, little-endian gives 42 while big-endian gives 0x2A00.
    return mLittle ? quint16(p[0] | (p[1] << 8)) : quint16((p[0] << 8) | p[1]);
}

std::optional<quint32> TiffStructure::read32(qsizetype at) const
{
    const auto a = read16(at);
    const auto b = read16(at + 2);
    if (!a || !b)
        return std::nullopt;
    // For the bytes 01 00 02 00, little-endian takes the first half as the low one: 0x00020001.
    return mLittle ? (quint32(*b) << 16) | *a : (quint32(*a) << 16) | *b;
}

void TiffStructure::write16(qsizetype at, quint16 value)
{
    char* p = mData->data() + at;
    p[mLittle ? 0 : 1] = char(value & 0xFF);
    p[mLittle ? 1 : 0] = char(value >> 8);
}

void TiffStructure::write32(qsizetype at, quint32 value)
{
    // Mirrors read32, so a written value reads back unchanged in either byte order.
    write16(at + (mLittle ? 0 : 2), quint16(value & 0xFFFF));
    write16(at + (mLittle ? 2 : 0), quint16(value >> 16));
}

std::vector<TiffEntry> TiffStructure::directory(quint32 offset, quint32* next) const
{
    std::vector<TiffEntry> entries;
    const qsizetype at = mBase + offset;
    const auto count = read16(at);
    // A directory is a 2-byte count, then count entries of 12 bytes, then a 4-byte next offset;
    // three entries need 2 + 36 + 4 = 42 bytes. Offsets below 8 would point into the header.
    if (offset < 8 || !count || at + 2 + qsizetype(*count) * 12 + 4 > mData->size())
        return entries;
    // The size check above lets every read in the loop be dereferenced without testing.
    for (int i = 0; i < *count; ++i) {
        const qsizetype e = at + 2 + i * 12;
        // Within an entry, the tag is at byte 0, the type at 2, the count at 4, and the value or
        // its offset at 8.
        entries.push_back({e, *read16(e), *read16(e + 2), *read32(e + 4)});
    }
    if (next)
        *next = *read32(at + 2 + qsizetype(*count) * 12);
    return entries;
}

std::optional<qsizetype> TiffStructure::nextFieldOf(quint32 offset) const
{
    const qsizetype at = mBase + offset;
    const auto count = read16(at);
    if (!count || at + 2 + qsizetype(*count) * 12 + 4 > mData->size())
        return std::nullopt;
    return at + 2 + qsizetype(*count) * 12;
}

int TiffStructure::typeSize(quint16 type)
{
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4:  // LONG
    case 9:  // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
        return 8;
    default:
        return 0;
    }
}

qint64 TiffStructure::valueBytes(const TiffEntry& entry) const
{
    return qint64(typeSize(entry.type)) * entry.count;
}

std::optional<qsizetype> TiffStructure::valuePosition(const TiffEntry& entry) const
{
    const qint64 bytes = valueBytes(entry);
    // Values of four bytes or fewer, such as two SHORTs, sit at byte 8 of the entry; unknown types
    // take 0 bytes and land here too.
    if (bytes <= 4)
        return entry.at + 8;
    const auto offset = read32(entry.at + 8);
    // The stored offset counts from mBase, as every TIFF offset does.
    if (!offset || mBase + qint64(*offset) + bytes > mData->size())
        return std::nullopt;
    return mBase + qsizetype(*offset);
}

std::optional<std::vector<quint32>> TiffStructure::numbers(const TiffEntry& entry) const
{
    if (entry.type != tifftype::kShort && entry.type != tifftype::kLong)
        return std::nullopt;
    const auto at = valuePosition(entry);
    if (!at)
        return std::nullopt;
    std::vector<quint32> values;
    values.reserve(entry.count);
    const int size = typeSize(entry.type);
    for (quint32 i = 0; i < entry.count; ++i) {
        const qsizetype p = *at + qsizetype(i) * size;
        // Only sizes 2 and 4 reach here, because of the type check at the top.
        values.push_back(size == 2 ? quint32(*read16(p)) : *read32(p));
    }
    return values;
}

std::optional<quint32> TiffStructure::number(const TiffEntry& entry) const
{
    // A single SHORT or LONG always fits inside the entry, so no offset is followed.
    if (entry.count != 1)
        return std::nullopt;
    if (entry.type == tifftype::kShort)
        return read16(entry.at + 8);
    if (entry.type == tifftype::kLong)
        return read32(entry.at + 8);
    return std::nullopt;
}

bool TiffStructure::setNumber(const TiffEntry& entry, quint32 value)
{
    // No type change is made here, so a SHORT entry refuses values above 0xFFFF.
    if (entry.count != 1 || (entry.type == tifftype::kShort && value > 0xFFFF))
        return false;
    if (entry.type == tifftype::kShort)
        write16(entry.at + 8, quint16(value));
    else if (entry.type == tifftype::kLong)
        write32(entry.at + 8, value);
    else
        return false;
    return true;
}

const TiffEntry* FindTiffEntry(const std::vector<TiffEntry>& entries, quint16 tag)
{
    for (const TiffEntry& entry : entries) {
        if (entry.tag == tag)
            return &entry;
    }
    return nullptr;
}

void SwapTiffNumbers(TiffStructure& tiff, const std::vector<TiffEntry>& entries, quint16 a,
                     quint16 b)
{
    const TiffEntry* first = FindTiffEntry(entries, a);
    const TiffEntry* second = FindTiffEntry(entries, b);
    if (!first || !second)
        return;
    const auto x = tiff.number(*first);
    const auto y = tiff.number(*second);
    if (!x || !y)
        return;
    // Both values are checked before either is written.
    if ((first->type == tifftype::kShort && *y > 0xFFFF) ||
        (second->type == tifftype::kShort && *x > 0xFFFF))
        return;
    tiff.setNumber(*first, *y);
    tiff.setNumber(*second, *x);
}

bool SetXmpOrientationUpright(QByteArray* packet)
{
    // Matches both the attribute form tiff:Orientation="6" and the element form
    // <tiff:Orientation>6; a value of 1 does not match, so an upright packet gives false.
    static const QRegularExpression orientation(
        QStringLiteral("tiff:Orientation(?:=[\"']|>)\\s*([2-8])"));
    // Latin-1 maps every byte to one character and back, whatever the packet's encoding.
    QString text = QString::fromLatin1(*packet);
    const auto match = orientation.match(text);
    if (!match.hasMatch())
        return false;
    // Same length, so the rest of the packet (and its padding) stays in place.
    text.replace(match.capturedStart(1), 1, u'1');
    *packet = text.toLatin1();
    return true;
}

} // namespace vevez::platform
