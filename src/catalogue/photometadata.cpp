/*
 * Reads a photo's EXIF and IPTC values into a PhotoMetadata record, turns them into display text,
 * and writes a photo's AuxThumb row. ReadPhotoMetadata looks up each EXIF column's tag in
 * kExifTags and converts it to the column's type. It then decodes every record-2 IPTC dataset,
 * choosing UTF-8 or Windows-1252 for each value. ExifDisplayValues and FormatExposure turn the
 * record into grid text. EncodeThumbnail makes the JPEG bytes, and AddIndexRow builds one INSERT
 * whose column list and bound values grow together, with the EXIF columns added only when the
 * record has EXIF.
 */
#include "photometadata.h"

#include "catalogue.h"
#include "core/utils.h"
#include "platform/exifreader.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

#include <cmath>

namespace vevez {
namespace {

// EXIF tag numbers of the 42 properties, in the order of kExifColumns.
constexpr std::array<quint16, kExifColumns.size()> kExifTags{
    0x010E, 0x010F, 0x0110, 0x0112, 0x011A, 0x011B, 0x0131, 0x0132, 0x8298, 0x8827, 0x829A,
    0x829D, 0x8822, 0x9000, 0x9003, 0x9004, 0x9102, 0x9201, 0x9202, 0x9203, 0x9204, 0x9205,
    0x9206, 0x9207, 0x9208, 0x9209, 0x920A, 0x9290, 0x9291, 0x9292, 0xA000, 0xA001, 0xA002,
    0xA003, 0xA004, 0xA20E, 0xA20F, 0xA210, 0xA215, 0xA217, 0xA300, 0xA301};

// JPEG quality passed to QImageWriter for every stored thumbnail.
constexpr int kThumbnailQuality = 80;

// Gives the position of a column name in kExifColumns, or -1 when the name is absent. A -1 matches
// no loop index, so any special case tied to that constant is then never taken.
int ColumnIndex(std::string_view name)
{
    for (std::size_t i = 0; i < kExifColumns.size(); ++i) {
        if (kExifColumns[i].name == name)
            return int(i);
    }
    return -1;
}

// Computed once at start-up, so that the loops below compare integers instead of names.
const int kIsoColumn = ColumnIndex("ISO");
const int kExposureColumn = ColumnIndex("ExposureTime");
const int kFocalLengthColumn = ColumnIndex("FocalLength");
const int kDateTimeColumn = ColumnIndex("DateTime");
const int kDateTimeOriginalColumn = ColumnIndex("DateTimeOriginal");
const int kDateTimeDigitizedColumn = ColumnIndex("DateTimeDigitized");

// Converts a tag to the kind of value its column stores. A tag that does not fit yields a null
// QVariant, which later reads as missing. Text and date columns keep the tag's text whatever its
// kind. Integers are rounded from the first number (2.5 gives 3), taken from a first byte, or
// parsed from text.
QVariant TagValue(const platform::ExifTag& tag, ExifType type)
{
    using Kind = platform::ExifTag::Kind;
    switch (type) {
    case ExifType::Text:
    case ExifType::Date:
        return tag.text;
    case ExifType::Integer:
        if (tag.kind == Kind::Number && !tag.numbers.isEmpty() && std::isfinite(tag.numbers[0]))
            return qint64(std::llround(tag.numbers[0]));
        if (tag.kind == Kind::Bytes && !tag.bytes.isEmpty())
            return qint64(uchar(tag.bytes[0])); // FileSource, SceneType: one UNDEFINED byte
        if (tag.kind == Kind::Text) {
            bool ok = false;
            const qint64 value = tag.text.toLongLong(&ok);
            if (ok)
                return value;
        }
        return {};
    case ExifType::Float:
        // A zero denominator in a damaged file gives no value rather than infinity.
        if (tag.kind == Kind::Number && !tag.numbers.isEmpty() && std::isfinite(tag.numbers[0]))
            return tag.numbers[0];
        return {};
    }
    return {};
}

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9F); 0 marks the five unused
// codes, which then stay Latin-1 control characters.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Maps each byte to exactly one character, so the text is as long as the input. Bytes outside 0x80
// to 0x9F keep their own code point.
QString FromWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const uchar b = uchar(c);
        if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
            text += QChar(kCp1252High[b - 0x80]);
        else
            text += QChar(b);
    }
    return text;
}

// The bytes without an incomplete UTF-8 sequence at the end (writers that cut a field at
// its byte limit split a character in two).
QByteArray WithoutCutCharacter(const QByteArray& bytes)
{
    qsizetype end = bytes.size();
    qsizetype lead = end - 1;
    // Steps back over at most three trailing continuation bytes to reach the byte that starts the
    // last sequence.
    while (lead >= 0 && lead > end - 4 && (uchar(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    // Empty input is returned as it is.
    if (lead < 0)
        return bytes;
    const uchar b = uchar(bytes[lead]);
    // The lead byte gives the sequence length, and a sequence with fewer bytes than that is
    // dropped. A trailing 0xE2 0x82 needs 3 bytes but has 2, so both bytes go; a complete
    // three-byte sequence is kept. A last byte below 0x80 counts as length 1 and nothing is cut.
    const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (end - lead < length)
        end = lead;
    return bytes.left(end);
}

bool IsValidUtf8(const QByteArray& bytes)
{
    // Stateless, so an incomplete sequence at the end is not held back for a later call. Together
    // with the replacement-character check, any bad byte, or a U+FFFD already in the bytes, makes
    // the text count as not UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError() && !text.contains(QChar::ReplacementCharacter);
}

// IPTC text: UTF-8 when the file declares it (CodedCharacterSet "ESC % G") or when the
// bytes are valid UTF-8; otherwise the Windows code page that older editors wrote.
QString DecodeIptc(const QByteArray& raw, bool declaredUtf8)
{
    QByteArray bytes = raw;
    // Trailing NUL padding is removed before any decoding.
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    // Only declared UTF-8 has a cut last character removed. If the rest is still not valid, it
    // falls through to Windows-1252 just like undeclared bytes.
    if (declaredUtf8) {
        const QByteArray whole = WithoutCutCharacter(bytes);
        if (IsValidUtf8(whole))
            return QString::fromUtf8(whole);
    } else if (IsValidUtf8(bytes)) {
        return QString::fromUtf8(bytes);
    }
    return FromWindows1252(bytes);
}

QString GeneralNumber(double value)
{
    // Uses up to 15 significant digits, so a value such as 2.8 shows as "2.8" without binary
    // noise.
    return QString::number(value, 'g', 15);
}

} // namespace

PhotoMetadata ReadPhotoMetadata(const QString& file)
{
    PhotoMetadata record;
    const platform::FileMetadata meta =
        platform::ReadFileMetadata(file, platform::kExifPart | platform::kIptcPart);
    // An unreadable file gives the default record: hasExif false, every value null and every IPTC
    // item empty.
    if (!meta.readable)
        return record;

    record.hasExif = meta.hasExif();
    if (record.hasExif) {
        for (std::size_t i = 0; i < kExifColumns.size(); ++i) {
            // A tag not found in the file leaves its column's QVariant null.
            if (const platform::ExifTag* tag = meta.findExif(kExifTags[i]))
                record.exif[i] = TagValue(*tag, kExifColumns[i].type);
        }
    }

    bool utf8 = false;
    for (const platform::IptcDataset& item : meta.iptc) {
        // The declaration is read in a first pass because the decoding below needs it. When it
        // appears more than once, the last occurrence decides.
        if (item.record == 1 && item.dataset == 90)
            utf8 = item.bytes == QByteArray("\x1B%G");
    }
    // Each item collects its occurrences in file order. An item with none joins to an empty
    // string.
    std::array<QStringList, kIptcItems.size()> occurrences;
    for (const platform::IptcDataset& item : meta.iptc) {
        if (item.record != 2)
            continue;
        for (std::size_t i = 0; i < kIptcItems.size(); ++i) {
            // "By-line" appears twice in the grid (80, 85): each row keeps its own dataset.
            if (kIptcItems[i].dataset == item.dataset)
                occurrences[i] << DecodeIptc(item.bytes, utf8);
        }
    }
    for (std::size_t i = 0; i < kIptcItems.size(); ++i)
        record.iptc[i] = occurrences[i].join(QStringLiteral("; "));
    return record;
}

QStringList ExifDisplayValues(const PhotoMetadata& metadata)
{
    QStringList values;
    values.reserve(int(kExifColumns.size()));
    for (std::size_t i = 0; i < kExifColumns.size(); ++i) {
        const QVariant& value = metadata.exif[i];
        const int column = int(i);
        // ISO shows -1 for a missing tag, whereas other integer columns show 0 for one.
        if (column == kIsoColumn) {
            values << (value.isNull() ? QStringLiteral("-1") : QString::number(value.toLongLong()));
        } else if (column == kExposureColumn) {
            // A missing exposure reads as 0 and shows as "0/0 seconds".
            values << FormatExposure(value.toDouble()) + QStringLiteral(" seconds");
        } else {
            // By type, null values show as empty text, "0" for integers and "0" for reals.
            switch (kExifColumns[i].type) {
            case ExifType::Text:
            case ExifType::Date:
                values << value.toString();
                break;
            case ExifType::Integer:
                values << QString::number(value.toLongLong());
                break;
            case ExifType::Float:
                values << GeneralNumber(value.toDouble());
                break;
            }
        }
    }
    return values;
}

QString FormatExposure(double seconds)
{
    // The comparison is negated so that NaN, zero and negative times all give "0/0".
    if (!(seconds > 0))
        return QStringLiteral("0/0");
    // One second or more is rounded to whole seconds, so 2.6 gives "3".
    if (seconds >= 1)
        return QString::number(std::llround(seconds));
    // The time becomes a fraction over a million, so 1/125 s is 8000/1000000. Times under half a
    // microsecond round to zero and give "0/0".
    qint64 numerator = std::llround(seconds * 1000000.0);
    qint64 denominator = 1000000;
    if (numerator == 0)
        return QStringLiteral("0/0");
    bool reduced = true;
    // Each pass divides out every common factor from 10 down to 2, and passes repeat until none
    // applies. In the first pass 8000/1000000 becomes 800/100000, 100/12500, 20/2500 and then
    // 5/625. The second pass gives 1/125, which shows as "1/125".
    while (reduced) {
        reduced = false;
        for (int divisor = 10; divisor >= 2; --divisor) {
            if (numerator % divisor == 0 && denominator % divisor == 0) {
                numerator /= divisor;
                denominator /= divisor;
                reduced = true;
            }
        }
    }
    if (numerator == 1)
        return QStringLiteral("1/") + QString::number(denominator);
    // With a numerator above 1, the integer quotient stands for x in 1/x. For example 3/250 (0.012
    // s) gives 83, which shows as "1/80".
    const qint64 quotient = denominator / numerator;
    // Times from 0.1 s to 1 s with a numerator above 1 (0.4 s = 2/5) have a one-digit
    // quotient, which the rounding below would turn into "1/0": the reduced fraction
    // says it best.
    if (quotient < 10)
        return QString::number(numerator) + u'/' + QString::number(denominator);
    // Nominal shutter steps: 1/60 s shows as 1/50, 1/30 s as 1/30.
    return QStringLiteral("1/") + QString::number(quotient - quotient % 10);
}

QDateTime ExifDateToDate(const QString& text)
{
    // Only the first 10 characters, the date part, are used, and YmdToDmy's result must parse as
    // dd-MM-yyyy. The time of day is dropped: a valid date comes back at midnight.
    const QString dmy = YmdToDmy(text.left(10));
    const QDate date = QDate::fromString(dmy, QStringLiteral("dd-MM-yyyy"));
    if (!date.isValid())
        return QDateTime::currentDateTime();
    return QDateTime(date, QTime(0, 0));
}

QByteArray EncodeThumbnail(const QImage& picture)
{
    if (picture.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kThumbnailQuality);
    // JPEG has no alpha: transparent parts are shown on white, as in the thumbnail cell.
    QImage opaque = picture;
    // Opaque pictures are written as they are. With an alpha channel, the picture is painted over
    // a white RGB32 canvas of the same size.
    if (picture.hasAlphaChannel()) {
        opaque = QImage(picture.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter(&opaque).drawImage(0, 0, picture);
    }
    // A write failure gives empty bytes, which AddIndexRow stores as a null thumb.
    if (!writer.write(opaque))
        return {};
    return bytes;
}

bool AddIndexRow(const QSqlDatabase& db, const QString& folder, const QString& file,
                 const QByteArray& thumbJpeg, const PhotoMetadata& metadata, qint64 size,
                 const QDateTime& modified, QString* error)
{
    QStringList columns{QStringLiteral("path"), QStringLiteral("file"), QStringLiteral("time"),
                        QStringLiteral("size"), QStringLiteral("thumb")};
    // Values are appended in the same order as columns, and the placeholders are counted from
    // values, so the two lists must grow together. Size is bound as a double for the REAL column,
    // and an empty thumbnail as a null of byte-array type.
    QList<QVariant> values{NormalFolderPath(folder), file, FileTimeText(modified), double(size),
                           thumbJpeg.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                               : QVariant(thumbJpeg)};
    // Without EXIF only the five file columns are named, so the row's EXIF columns stay null.
    if (metadata.hasExif) {
        // A blank date gives null. A non-empty one is reduced to yyyy-MM-dd through
        // ExifDateToDate, so text that is not a valid date stores the current day.
        const auto dayOf = [&](int column) -> QVariant {
            const QString text = metadata.exif[column].toString().trimmed();
            if (text.isEmpty())
                return {};
            return ExifDateToDate(text).date().toString(QStringLiteral("yyyy-MM-dd"));
        };
        for (std::size_t i = 0; i < kExifColumns.size(); ++i) {
            const ExifColumn& column = kExifColumns[i];
            const int index = int(i);
            QVariant value;
            // The original date falls back to DateTime and then to DateTimeDigitized, so the
            // column holds a day whenever any of the three is set.
            if (index == kDateTimeOriginalColumn) {
                value = dayOf(kDateTimeOriginalColumn);
                if (value.isNull())
                    value = dayOf(kDateTimeColumn);
                if (value.isNull())
                    value = dayOf(kDateTimeDigitizedColumn);
            } else if (column.type == ExifType::Date) {
                value = dayOf(index);
            } else if (column.type == ExifType::Text) {
                // Text is cut to the column's declared size.
                value = metadata.exif[i].toString().left(column.size);
            } else if (column.type == ExifType::Integer) {
                // A missing tag reads as 0, as the EXIF searches expect.
                value = metadata.exif[i].isNull() ? qint64(0) : metadata.exif[i].toLongLong();
            } else if (index == kFocalLengthColumn) {
                // Focal length is rounded to a whole number and stored as a real, so 35.6 gives
                // 36.0 and a missing tag gives 0.
                value = double(std::llround(metadata.exif[i].toDouble()));
            } else {
                // Other real columns store 0.0 for a missing tag.
                value = metadata.exif[i].isNull() ? 0.0 : metadata.exif[i].toDouble();
            }
            columns << QStringLiteral("EXIF_") +
                           QLatin1String(column.name.data(), column.name.size());
            values << value;
        }
    }
    QString sql = QStringLiteral("INSERT INTO AuxThumb (") + columns.join(u',') +
                  QStringLiteral(") VALUES (");
    // One placeholder per bound value, for example five when the record has no EXIF.
    for (qsizetype i = 0; i < values.size(); ++i)
        sql += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    sql += u')';
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        if (error)
            *error = DatabaseFailureText(query.lastError());
        return false;
    }
    // Values bind by position, in the order they were appended.
    for (const QVariant& value : values)
        query.addBindValue(value);
    return Exec(query, error);
}

} // namespace vevez
