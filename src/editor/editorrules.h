#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The editor window's rules that need no window: how its number fields are read, the
// name and format a save proposes, the texts it shows.

namespace vevez::editor {

// "whole number or 0" and "whole number or -1": the field as a whole number (blanks
// around it allowed), anything else gives the fallback without a message.
int ReadWholeOr(const QString& text, int fallback);
// A whole number, or nothing.
std::optional<int> ReadWhole(const QString& text);
// A decimal number written with "." or ","; anything else gives nothing. Used for the
// decimal fields whose defaults are written with a comma ("0,99") while the program's
// number format uses a point, so both must be understood.
std::optional<double> ReadDecimal(const QString& text);
// "decimal, either separator": as ReadDecimal, anything else counts as 0.
double ReadDecimalOrZero(const QString& text);

// The formats a save can write, in the order of the save dialog's list.
struct SaveFormat
{
    const char* name;      // the entry's caption, e.g. "JPEG"
    const char* extension; // default extension, upper case, e.g. "JPG"
    QStringList patterns;  // file name patterns of the entry
    const char* writer;    // the image writer's format name, "pdf" for the PDF writer
    bool holdsMetadata;    // EXIF, IPTC and XMP can be written into it
};
const QList<SaveFormat>& SaveFormats();
// The entry whose patterns match the file name's extension; -1 when none does.
int SaveFormatOfFile(const QString& fileName);
// The dialog's filter line of an entry ("JPEG (*.jpg *.jpeg)").
QString SaveFilter(const SaveFormat& format);

// What the save dialog proposes for the opened photo: its base name (text before the
// first dot) + "_1", the entry chosen by the text after the first dot, and the default
// extension (the photo's own, or "JPG" when its format cannot be written).
struct SaveProposal
{
    QString baseName;  // "IMG_0001_1"
    int formatIndex;   // into SaveFormats()
    QString extension; // "JPG"
};
SaveProposal ProposeSave(const QString& photoFileName);

// The name actually written: a chosen name without extension gets the selected format's.
QString FileNameWithExtension(const QString& chosen, int formatIndex);

// "Manter proporção de (1/1,33)" style caption from width / height ("#0.##").
QString ProportionCaption(double proportion);
// The other field while typing with "Manter proporção": width from height and back.
// Nothing when the typed text is not a whole number.
std::optional<int> WidthForHeight(const QString& heightText, double proportion);
std::optional<int> HeightForWidth(const QString& widthText, double proportion);

// The largest picture the editor takes in, in pixels: above this the picture and its undo
// steps would not fit in a desktop's memory.
constexpr qint64 kMaxEditPixels = qint64(120) * 1000 * 1000;

// Free rotation: a whole number from -360 to 360.
std::optional<int> ReadRotationDegrees(const QString& text);

} // namespace vevez::editor
