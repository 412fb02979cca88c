#pragma once

#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>

// What the details panel computes and writes, apart from its widgets: the histogram,
// the size line, the IPTC cells as they are saved, and the quarter turn of a photo with
// its index row following.

namespace vevez {

namespace platform {
struct IptcOccurrence;
enum class QuarterTurn;
} // namespace platform

struct Histogram
{
    std::array<quint32, 256> red{};
    std::array<quint32, 256> green{};
    std::array<quint32, 256> blue{};
    // The tallest bar of the three, for scaling; 0 for an empty picture.
    quint32 peak() const;
};

// Counts the pixels of each level of the three channels; transparent pixels count too.
Histogram HistogramOf(const QImage& picture);

// "12.3Kb", "1.5Mb" ("#,##0.#", no blank before the unit); empty when the size is unknown
// (negative).
QString FileSizeLine(qint64 bytes);
// "3264x2448 / 72dpi / 1.9Mb": the picture's size and resolution, then FileSizeLine.
QString FullSizeLine(int width, int height, int dpi, qint64 bytes);

// The file whose IPTC items the panel shows and saves: JPEG and TIFF only, else empty.
QString IptcFileFor(const QString& file);

// Width of the metadata column from EXIF/LengthEXIF: 260 when missing or not a number.
int MetadataColumnWidth(const QString& settingText);

// The occurrences that the 31 cells of the IPTC grid stand for, in grid order. A cell is
// split at every ";" for the items that may repeat (keywords, by-lines, ...); each piece
// is trimmed and empty pieces dropped. Items that may occur only once keep their ";" so
// that a caption like "Lisboa; ao fim da tarde" is not cut and partly lost.
QList<platform::IptcOccurrence> IptcOccurrencesFromCells(const QStringList& cells);

// Writes the cells into the file's IPTC block (every other block kept). Returns false
// with a Portuguese message; the file is then untouched.
bool SaveIptcCells(const QString& file, const QStringList& cells, QString* error = nullptr);

// Turns the photo file a quarter turn (losslessly for JPEG) and brings its index row
// along: thumbnail turned the same way, orientation, pixel dimensions, time and size of
// the new file. A failure leaves file and row as they were. db may be invalid when the
// catalogue is not open; the row is then left alone.
bool RotatePhotoAndIndex(const QSqlDatabase& db, const QString& file, platform::QuarterTurn turn,
                         QString* error = nullptr);

} // namespace vevez
