/*
 * Parses the numbers typed into the editor's fields and derives the save dialog's choices: the
 * table of writable formats, which entry a file name points to, the filter text, and the extension
 * added to a bare name. ReadWhole and ReadDecimal underlie the other readers, so blank or
 * malformed text gives no value (or the fallback) rather than a silent zero. The proportion
 * helpers convert width and height into each other with rounding, and the rotation reader limits
 * degrees to the range -360 to 360.
 */
#include "editorrules.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace vevez::editor {

// Blank or non-numeric text gives the fallback; surrounding spaces are allowed, so " 42 " gives
// 42.
int ReadWholeOr(const QString& text, int fallback)
{
    return ReadWhole(text).value_or(fallback);
}

std::optional<int> ReadWhole(const QString& text)
{
    bool ok = false;
    // toInt also fails on values outside int's range, so an overflowing entry gives no value
    // rather than a clipped one.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> ReadDecimal(const QString& text)
{
    QString t = text.trimmed();
    // One separator at most, either kind; no thousands grouping, no exponent.
    static const QRegularExpression kDecimal(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    // For example "3,5", ".5" and "7." pass, while "1,000.5", "1e3" and "" are rejected.
    if (!kDecimal.match(t).hasMatch())
        return std::nullopt;
    t.replace(u',', u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    // The exponent is excluded, but a very long run of digits can still overflow to infinity, so
    // that case is rejected too.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

double ReadDecimalOrZero(const QString& text)
{
    return ReadDecimal(text).value_or(0.0);
}

const QList<SaveFormat>& SaveFormats()
{
    // The writable formats in the dialog's order. Those the platform's picture writers
    // lack (GIF, PCX, Targa, JPEG 2000, PostScript) have writers of this program.
    static const QList<SaveFormat> kFormats{
        {"TIFF", "TIF", {"*.tif", "*.tiff"}, "tiff", true},
        {"GIF", "GIF", {"*.gif"}, "gif", false},
        {"JPEG", "JPG", {"*.jpg", "*.jpeg", "*.jpe"}, "jpeg", true},
        {"PCX", "PCX", {"*.pcx"}, "pcx", false},
        {"BMP", "BMP", {"*.bmp"}, "bmp", false},
        {"ICO", "ICO", {"*.ico"}, "ico", false},
        {"PNG", "PNG", {"*.png"}, "png", true},
        {"TGA", "TGA", {"*.tga"}, "tga", false},
        {"PXM", "PPM", {"*.ppm", "*.pgm", "*.pbm", "*.pxm"}, "ppm", false},
        {"WBMP", "WBMP", {"*.wbmp"}, "wbmp", false},
        {"JPEG 2000", "JP2", {"*.jp2"}, "jp2", false},
        {"JPEG 2000 (J2K)", "J2K", {"*.j2k", "*.j2c"}, "j2k", false},
        {"PostScript", "EPS", {"*.eps", "*.ps"}, "eps", false},
        {"PDF", "PDF", {"*.pdf"}, "pdf", false},
        {"WebP", "WEBP", {"*.webp"}, "webp", true},
    };
    // The table is built once; its row positions are the format indexes that the other functions
    // take and return.
    return kFormats;
}

int SaveFormatOfFile(const QString& fileName)
{
    // Only the name itself is tested, lower-cased, so a folder's dots are ignored and "A.JPG"
    // matches "*.jpg".
    const QString name = QFileInfo(fileName).fileName().toLower();
    const QList<SaveFormat>& formats = SaveFormats();
    for (int i = 0; i < formats.size(); ++i) {
        for (const QString& pattern : formats[i].patterns) {
            // mid(1) drops the "*", so "*.tif" tests the ending ".tif"; the first row in table
            // order wins, and -1 means no row matched.
            if (name.endsWith(pattern.mid(1)))
                return i;
        }
    }
    return -1;
}

QString SaveFilter(const SaveFormat& format)
{
    // For example: "PXM (*.ppm *.pgm *.pbm *.pxm)".
    return QStringLiteral("%1 (%2)").arg(QLatin1String(format.name), format.patterns.join(u' '));
}

namespace {

// The match is exact and case-sensitive, against the table's name column.
int IndexOfName(const char* name)
{
    const QList<SaveFormat>& formats = SaveFormats();
    for (int i = 0; i < formats.size(); ++i)
        if (qstrcmp(formats[i].name, name) == 0)
            return i;
    return -1;
}

} // namespace

SaveProposal ProposeSave(const QString& photoFileName)
{
    const QString name = QFileInfo(photoFileName).fileName();
    const int dot = int(name.indexOf(u'.'));
    const QString base = dot < 0 ? name : name.left(dot);
    // Everything after the first dot is kept, upper-cased: "a.b.jpg" gives base "a" and extension
    // "B.JPG".
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toUpper();
    // Tested in this order on the text after the first dot, so "a.b.jpg" is JPEG.
    static const std::pair<const char*, const char*> kTests[] = {
        {"TIF", "TIFF"},
        {"GIF", "GIF"},
        {"JPG", "JPEG"},
        {"PCX", "PCX"},
        {"BMP", "BMP"},
        {"ICO", "ICO"},
        {"PNG", "PNG"},
        {"TGA", "TGA"},
        {"PXM", "PXM"},
        {"PPM", "PXM"},
        {"WBMP", "WBMP"},
        {"JP2", "JPEG 2000"},
        {"J2K", "JPEG 2000 (J2K)"},
        {"PS", "PostScript"},
        {"PDF", "PDF"},
        {"WEBP", "WebP"},
    };
    // This is the result when nothing matches: "photo.xyz" proposes "photo_1" as JPEG with
    // extension "JPG".
    SaveProposal proposal{base + QStringLiteral("_1"), IndexOfName("JPEG"), QStringLiteral("JPG")};
    for (const auto& [text, format] : kTests) {
        // A row matches when its text appears anywhere in the extension, so row order decides; for
        // example "TIFF" is caught by "TIF".
        if (!extension.contains(QLatin1String(text)))
            continue;
        // Every format name in kTests exists in the table, so the index used below is in range.
        proposal.formatIndex = IndexOfName(format);
        // The photo's own extension when the chosen entry writes it; otherwise the
        // entry's (a Photoshop file proposes PostScript, which is not written as .psd).
        const QString suffix = QFileInfo(name).suffix();
        // "photo.tiff" maps to row 0 (TIFF) and keeps "TIFF"; "photo.psd" matches no writer, so it
        // gets PostScript's "EPS".
        proposal.extension =
            SaveFormatOfFile(QStringLiteral("x.") + suffix) == proposal.formatIndex
                ? suffix.toUpper()
                : QString::fromLatin1(SaveFormats()[proposal.formatIndex].extension);
        break;
    }
    return proposal;
}

QString FileNameWithExtension(const QString& chosen, int formatIndex)
{
    // An empty name, or one that already has any suffix (even another format's), is returned
    // unchanged.
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    const QList<SaveFormat>& formats = SaveFormats();
    if (formatIndex < 0 || formatIndex >= formats.size())
        return chosen;
    // For example, "scan" with the PXM row becomes "scan.ppm".
    return chosen + u'.' + QString::fromLatin1(formats[formatIndex].extension).toLower();
}

QString ProportionCaption(double proportion)
{
    // 1.50 becomes "1.5" and 2.00 becomes "2": zeros are chopped, then the bare point, and the
    // loop stops once no point remains.
    QString number = QString::number(proportion, 'f', 2);
    // "#0.##": no trailing zeros after the point.
    while (number.contains(u'.') && (number.endsWith(u'0') || number.endsWith(u'.')))
        number.chop(1);
    return QStringLiteral("Manter proporção de (1/%1)").arg(number);
}

std::optional<int> WidthForHeight(const QString& heightText, double proportion)
{
    const std::optional<int> height = ReadWhole(heightText);
    if (!height || proportion <= 0)
        return std::nullopt;
    // std::lround rounds halves away from zero: height 301 at proportion 1.5 (451.5) gives 452.
    return int(std::lround(*height * proportion));
}

std::optional<int> HeightForWidth(const QString& widthText, double proportion)
{
    const std::optional<int> width = ReadWhole(widthText);
    if (!width || proportion <= 0)
        return std::nullopt;
    // Width 100 at proportion 1.5 is 66.67, which rounds to 67.
    return int(std::lround(*width / proportion));
}

std::optional<int> ReadRotationDegrees(const QString& text)
{
    const std::optional<int> degrees = ReadWhole(text);
    // Both bounds are inclusive: -360 and 360 pass, while 361 gives no value.
    if (!degrees || *degrees > 360 || *degrees < -360)
        return std::nullopt;
    return degrees;
}

} // namespace vevez::editor
