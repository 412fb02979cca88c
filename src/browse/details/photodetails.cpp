/*
 * Holds the details panel's work that is not a widget. HistogramOf converts a picture to 32-bit
 * RGB and counts each pixel's three channel levels. FileSizeLine and FullSizeLine format sizes
 * through a C-locale helper. SaveIptcCells turns the grid's cells into dataset occurrences and
 * hands them to the platform writer, together with the list of datasets the grid manages.
 * RotatePhotoAndIndex turns the file first and only then updates the AuxThumb row, which it finds
 * by folder and file name.
 */
#include "photodetails.h"

#include "catalogue/catalogue.h"
#include "catalogue/photometadata.h"
#include "core/formats.h"
#include "platform/iptcwriter.h"
#include "platform/photorotation.h"

#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace vevez {

quint32 Histogram::peak() const
{
    quint32 top = 0;
    // Each array has 256 entries, so max_element never sees an empty range; an all-zero histogram
    // gives 0.
    for (const auto* channel : {&red, &green, &blue})
        top = std::max(top, *std::max_element(channel->begin(), channel->end()));
    return top;
}

Histogram HistogramOf(const QImage& picture)
{
    Histogram result;
    if (picture.isNull())
        return result;
    // RGB32 gives one QRgb per pixel whatever the source format, so line[x] can be read directly;
    // alpha is never looked at, which is why transparent pixels count.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            ++result.red[qRed(line[x])];
            ++result.green[qGreen(line[x])];
            ++result.blue[qBlue(line[x])];
        }
    }
    return result;
}

namespace {

// "#,##0.#": thousands with ",", at most one decimal, none when it is zero.
QString OneDecimal(double value)
{
    QLocale c = QLocale::c();
    // The C locale leaves out group separators by default; resetting the options brings the ","
    // back, so 1234.56 gives "1,234.6".
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    QString text = c.toString(std::round(value * 10.0) / 10.0, 'f', 1);
    // 2.04 rounds to "2.0" above and is cut here to "2".
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

} // namespace

QString FileSizeLine(qint64 bytes)
{
    if (bytes < 0)
        return {};
    // 1536 bytes is 1.5 kb, giving "1.5Kb"; 2000000 bytes is 1953.1 kb, which is at least 1024, so
    // it shows 1.907 as "1.9Mb".
    const double kb = double(bytes) / 1024.0;
    if (kb >= 1024.0)
        return OneDecimal(kb / 1024.0) + QStringLiteral("Mb");
    return OneDecimal(kb) + QStringLiteral("Kb");
}

QString FullSizeLine(int width, int height, int dpi, qint64 bytes)
{
    return QStringLiteral("%1x%2 / %3dpi / ").arg(width).arg(height).arg(dpi) + FileSizeLine(bytes);
}

QString IptcFileFor(const QString& file)
{
    return IsJpegOrTiff(file) ? file : QString();
}

int MetadataColumnWidth(const QString& settingText)
{
    bool ok = false;
    const int width = settingText.trimmed().toInt(&ok);
    // " 300 " gives 300; "8" and "abc" both give 260.
    return ok && width > 10 ? width : 260;
}

QList<platform::IptcOccurrence> IptcOccurrencesFromCells(const QStringList& cells)
{
    QList<platform::IptcOccurrence> result;
    const int count = std::min<int>(cells.size(), int(kIptcItems.size()));
    for (int row = 0; row < count; ++row) {
        const int dataset = kIptcItems[std::size_t(row)].dataset;
        // Repeatable datasets split at each ";": "praia; ;mar" gives two occurrences, because the
        // blank middle piece is dropped after trimming.
        const QStringList pieces = platform::IptcDatasetRepeatable(dataset)
                                       ? cells[row].split(u';')
                                       : QStringList{cells[row]};
        for (const QString& piece : pieces) {
            const QString text = piece.trimmed();
            if (!text.isEmpty())
                result.append({dataset, text});
        }
    }
    return result;
}

bool SaveIptcCells(const QString& file, const QStringList& cells, QString* error)
{
    // The managed list names every dataset of the grid, including those whose cells are empty.
    QList<int> managed;
    for (const IptcItem& item : kIptcItems)
        managed.append(item.dataset);
    return platform::WriteIptcItems(file, managed, IptcOccurrencesFromCells(cells), error);
}

bool RotatePhotoAndIndex(const QSqlDatabase& db, const QString& file, platform::QuarterTurn turn,
                         QString* error)
{
    if (!platform::RotatePhotoFile(file, turn, error))
        return false;
    // Without an open catalogue there is no row to follow the turned file, and this still counts
    // as success.
    if (!db.isValid() || !db.isOpen())
        return true;

    const QFileInfo info(file);
    QSqlQuery row = RunQuery(db,
                             QStringLiteral("SELECT aux, thumb FROM AuxThumb"
                                            " WHERE path = ? AND file = ?"),
                             {info.absolutePath(), info.fileName()});
    if (!row.next())
        return true;
    const qint64 aux = row.value(0).toLongLong();
    QByteArray thumb = row.value(1).toByteArray();
    row.finish();
    if (!thumb.isEmpty()) {
        // The stored thumbnail is already upright, so it simply turns with the photo.
        const QByteArray turned = platform::RotateJpegBytes(thumb, turn);
        // A thumbnail that cannot be turned is dropped, then bound below as a typed NULL.
        thumb = turned.isEmpty() ? QByteArray() : turned;
    }
    // The file is now upright with orientation 1; its row says so, with the new time
    // and size, so that the next listing serves it from the index instead of decoding.
    QString message;
    // Every SET expression reads the row's old values. The dimension CASEs therefore test the
    // orientation before it becomes 1, and the swap uses the unchanged pair: an old orientation of
    // 6 keeps 3000x4000, while 1 or NULL (NULL BETWEEN fails) swaps it to 4000x3000.
    const bool ok = Exec(db,
                         QStringLiteral("UPDATE AuxThumb SET thumb = ?, time = ?, size = ?,"
                                        " EXIF_Orientation = CASE WHEN EXIF_Orientation IS NULL"
                                        " THEN NULL ELSE 1 END,"
                                        // Stored pixels turned sideways only when the
                                        // old orientation did not already do so.
                                        " EXIF_ExifImageWidth = CASE WHEN EXIF_Orientation"
                                        " BETWEEN 5 AND 8 THEN EXIF_ExifImageWidth"
                                        " ELSE EXIF_ExifImageHeight END,"
                                        " EXIF_ExifImageHeight = CASE WHEN EXIF_Orientation"
                                        " BETWEEN 5 AND 8 THEN EXIF_ExifImageHeight"
                                        " ELSE EXIF_ExifImageWidth END"
                                        " WHERE aux = ?"),
                         {thumb.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : thumb,
                          FileTimeText(info.lastModified()), info.size(), aux},
                         &message);
    // The file has already been rotated at this point, so the message says so.
    if (!ok && error) {
        *error = QStringLiteral("A foto foi rodada, mas o catálogo não pôde ser actualizado:\n") +
                 message;
    }
    return ok;
}

} // namespace vevez
