#pragma once

#include <QChar>
#include <QString>

// Small text, date, file and format helpers shared by every subsystem.

namespace vevez {

// The process-wide formats the program builds and parses its texts with.
inline constexpr char kDateFormat[] = "dd-MM-yyyy";
inline constexpr char kTimeFormat[] = "HH:mm";

// The home folder (catalogue, VEVEZ.INI, tmpdir, Shared, ...) with a trailing separator.
// SetProgramFolder is called once at start; see homefolder.h.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// Appends the native separator unless the path is empty or already ends with one.
QString WithTrailingBackslash(const QString& path);

// The one spelling of a folder that the program keeps, compares and stores: native
// separators, no trailing separator (except the root itself), no "." or empty steps,
// ".." resolved. "/fotos/", "/fotos//" and "/fotos/./" all become "/fotos", so that a
// folder written in a setting, chosen in the tree or handed over as an argument finds
// the same catalogue rows. Purely textual (links are not resolved); empty stays empty.
QString NormalFolderPath(const QString& folder);

QString StripChar(const QString& text, QChar c);
QString ReplaceChar(const QString& text, QChar from, QChar to);
// A backslash before every character of the text that belongs to the set.
QString EscapeChars(const QString& text, const QString& set);
// Right-aligned in a field of the width, filled with "0" on the left.
QString PadZeros(int width, const QString& text);

// "dd-mm-yyyy" to "yyyy-mm-dd"; any other text is parsed as a date. Empty on failure.
QString DmyToYmd(const QString& text);
// "yyyy?mm?dd" (EXIF dates too) to "dd-mm-yyyy"; any other text is parsed. Empty on failure.
QString YmdToDmy(const QString& text);
int DaysInMonth(int month, int year);
// Rounds half away from zero at the given number of decimals (0 to 4), working on the
// five-decimal text of the value so that -2.35 rounds to -2.4 as a person expects.
double RoundDecimals(int decimals, double value);
// Lets events run while waiting.
void WaitSeconds(double seconds);
// What stands between the "[" following the tag and the next "]"; empty when absent.
QString TextInBrackets(const QString& tag, const QString& text);

// Copies the whole file, overwriting the destination. Returns false with a message.
bool CopyFileTo(const QString& source, const QString& destination, QString* error = nullptr);
qint64 FileSizeOf(const QString& path);
void DeleteFileQuietly(const QString& path);
// Fixes the process-wide locale so that numbers print with "." and dates with "-".
void SetStandardFormats();

// The path itself below 56 characters, else "(...)" and its last 57 characters.
QString ShortenPath(const QString& path);
// Bytes as "#,##0.# Kb", or in Mb from 1 024 Kb on.
QString SizeText(qint64 bytes);

} // namespace vevez
