#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

// Reads a photo's EXIF tags, IPTC datasets and embedded previews with exiv2. Every
// exiv2 error stops here: callers get values or an empty result with a message. No
// exiv2 type crosses this header. Safe on several threads at once.

namespace vevez::platform {

// One tag of IFD0 or of the Exif IFD, by number.
struct ExifTag
{
    enum class Kind { Text, Number, Bytes };
    quint16 tag = 0;
    bool inExifIfd = false; // false: IFD0 ("Image" group)
    Kind kind = Kind::Bytes;
    QString text;          // Text: the ASCII value without trailing NULs; others: exiv2's text
    QList<double> numbers; // every component of a numeric value (rationals as reals)
    QByteArray bytes;      // UNDEFINED values (versions, FileSource, SceneType) as stored
};

// One occurrence of an IPTC dataset, its bytes undecoded.
struct IptcDataset
{
    int record = 2;
    int dataset = 0;
    QByteArray bytes;
};

struct EmbeddedPreviewInfo
{
    QSize size;       // may be 0x0 when the file does not say
    QString mimeType; // "image/jpeg", "image/tiff", ...
    quint32 bytes = 0;
};

struct FileMetadata
{
    bool readable = false; // false: the file could not be parsed; *error said why
    QList<ExifTag> exif;
    QList<IptcDataset> iptc;             // records 1 and 2, in file order
    QList<EmbeddedPreviewInfo> previews; // smallest first (only when asked for)
    int orientation = 0;                 // Exif.Image.Orientation, 0 when missing

    // The first entry with this tag number, preferring IFD0 for IFD0 tags.
    const ExifTag* findExif(quint16 tag) const;
    bool hasExif() const { return !exif.isEmpty(); }
};

enum MetadataPart { kExifPart = 1, kIptcPart = 2, kPreviewPart = 4 };

FileMetadata ReadFileMetadata(const QString& file, int parts = kExifPart | kIptcPart,
                              QString* error = nullptr);

// The smallest embedded preview whose long side is at least minLongSide (the largest
// when minLongSide < 1), as the file stores it (usually JPEG bytes). Empty when there
// is none that large. *size receives the preview's size as the file states it.
QByteArray ReadEmbeddedPreview(const QString& file, int minLongSide, QSize* size = nullptr,
                               int* orientation = nullptr, QString* error = nullptr);

} // namespace vevez::platform
