#pragma once

// The directories and entries of a TIFF structure held in memory: a TIFF file, or the
// one inside a JPEG's EXIF segment. Writes that must leave every other byte where it was
// (maker notes and other private blocks hold offsets nobody else can fix) read and patch
// entries in place through it. Internal to the photo-writing files of this folder.

#include <QByteArray>

#include <optional>
#include <vector>

namespace vevez::platform {

namespace tifftype {
inline constexpr quint16 kByte = 1;
inline constexpr quint16 kAscii = 2;
inline constexpr quint16 kShort = 3;
inline constexpr quint16 kLong = 4;
inline constexpr quint16 kRational = 5;
inline constexpr quint16 kUndefined = 7;
} // namespace tifftype

struct TiffEntry
{
    qsizetype at; // position of the 12-byte entry in the data
    quint16 tag;
    quint16 type;
    quint32 count;
};

// A classic TIFF structure starting `base` bytes into the data; offsets in it count
// from there. Every read is checked against the data's size.
class TiffStructure
{
public:
    TiffStructure(QByteArray* data, qsizetype base) : mData(data), mBase(base) {}

    // Reads the byte order and checks the magic number 42.
    bool open();
    bool littleEndian() const { return mLittle; }
    qsizetype base() const { return mBase; }
    QByteArray& data() { return *mData; }
    const QByteArray& data() const { return *mData; }

    // Reads and writes at positions in the data (not TIFF offsets).
    std::optional<quint16> read16(qsizetype at) const;
    std::optional<quint32> read32(qsizetype at) const;
    void write16(qsizetype at, quint16 value);
    void write32(qsizetype at, quint32 value);

    // The offset of the first directory.
    std::optional<quint32> firstDirectory() const { return read32(mBase + 4); }
    // The entries of the directory at a TIFF offset, and the offset of the next one;
    // empty when the directory does not fit in the data.
    std::vector<TiffEntry> directory(quint32 offset, quint32* next = nullptr) const;
    // Where the "next directory" field of the directory at the offset is (a position).
    std::optional<qsizetype> nextFieldOf(quint32 offset) const;

    // Bytes of one value of the type; 0 for types this code does not know.
    static int typeSize(quint16 type);
    // Where the entry's value lies in the data: inside the entry when it fits in four
    // bytes, else at its offset. Nothing when it runs past the data.
    std::optional<qsizetype> valuePosition(const TiffEntry& entry) const;
    // Bytes the entry's value takes; 0 for unknown types.
    qint64 valueBytes(const TiffEntry& entry) const;
    // Every value of a SHORT or LONG entry; nothing for other types or a value past the data.
    std::optional<std::vector<quint32>> numbers(const TiffEntry& entry) const;

    // A single inline SHORT or LONG value.
    std::optional<quint32> number(const TiffEntry& entry) const;
    // Writes over a single inline SHORT or LONG value; false when it does not fit.
    bool setNumber(const TiffEntry& entry, quint32 value);

private:
    QByteArray* mData;
    qsizetype mBase;
    bool mLittle = true;
};

const TiffEntry* FindTiffEntry(const std::vector<TiffEntry>& entries, quint16 tag);

// Swaps two single SHORT or LONG values (pixel dimensions of a turned picture) when
// both fit in each other's fields, so the pair never ends half swapped.
void SwapTiffNumbers(TiffStructure& tiff, const std::vector<TiffEntry>& entries, quint16 a,
                     quint16 b);

// Sets the tiff:Orientation of an XMP packet to 1 (upright) where it stands, keeping the
// packet's length. False when the packet states no other orientation.
bool SetXmpOrientationUpright(QByteArray* packet);

} // namespace vevez::platform
