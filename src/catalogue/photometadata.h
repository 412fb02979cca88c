#pragma once

#include "exifcolumns.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

// The photo metadata record: the 42 EXIF properties of the photo index and the 31 IPTC
// items of the details panel, read with exiv2 (through platform/), and AddIndexRow, the
// one operation that writes a photo's row into the index.

namespace vevez {

struct IptcItem
{
    const char* label;
    int dataset; // record 2
};

inline constexpr std::array<IptcItem, 31> kIptcItems{{
    {"Object name", 5},
    {"Caption/Abstract", 120},
    {"Keywords", 25},
    {"Special Instructions", 40},
    {"Date Created(CCYYMMDD)", 55},
    {"Time Created(HHMMSS\u00B1HHMM)", 60},
    {"By-line", 80},
    {"By-line", 85},
    {"City", 90},
    {"Province/State", 95},
    {"Country/Primary Location Code", 100},
    {"Country/Primary Location Name", 101},
    {"Original Transmission Reference", 103},
    {"Credit", 110},
    {"Source", 115},
    {"Writer/Editor", 122},
    {"Edit status", 7},
    {"Urgency", 10},
    {"Category", 15},
    {"Supplemental Category", 20},
    {"Fixture Identifier", 22},
    {"Release Date (CCYYMMDD)", 30},
    {"Release Time (HHMMSS\u00B1HHMM)", 35},
    {"Reference Service", 45},
    {"Reference Date (CCYYMMDD)", 47},
    {"Reference Number", 50},
    {"Originating Program", 65},
    {"Program Version", 70},
    {"Obj.Cycle(a=morning,b=evening,c=both)", 75},
    {"Copyright Notice", 116},
    {"Image Type", 130},
}};

struct PhotoMetadata
{
    bool hasExif = false;
    // Indexed as kExifColumns. Null when the tag is missing. Text properties hold a
    // QString, integers a qint64, reals a double, dates the text as stored in the file
    // ("yyyy:mm:dd hh:mm:ss").
    std::array<QVariant, kExifColumns.size()> exif;
    // Indexed as kIptcItems; every occurrence of an item joined with "; ".
    std::array<QString, kIptcItems.size()> iptc;
};

// Reads the metadata without decoding pixels; the format is found from the content.
// A file that cannot be read gives an empty record (hasExif false). Thread-safe.
PhotoMetadata ReadPhotoMetadata(const QString& file);

// The 42 values as the EXIF grid shows them (FillExifGrid), in table order.
QStringList ExifDisplayValues(const PhotoMetadata& metadata);

// Exposure time as shown to the user: "1/125", "2", "0/0".
QString FormatExposure(double seconds);

// The first 10 characters of an EXIF date as a date; the current date and time when
// they do not make a valid date (zeroed dates of cameras without a clock).
QDateTime ExifDateToDate(const QString& text);

// The thumbnail bytes stored in the catalogue: a JPEG file.
QByteArray EncodeThumbnail(const QImage& picture);

// Appends one row to AuxThumb. The caller has made sure no row exists for (folder,
// file); thumbJpeg may be empty. Returns false with the driver's message.
bool AddIndexRow(const QSqlDatabase& db, const QString& folder, const QString& file,
                 const QByteArray& thumbJpeg, const PhotoMetadata& metadata, qint64 size,
                 const QDateTime& modified, QString* error = nullptr);

} // namespace vevez
