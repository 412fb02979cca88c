#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The rules of an import that need no window: the scan mask, the destination folder and
// the size texts of the import window.

namespace vevez::devices {

// The folder naming choices of "Nome da pasta", in list order.
enum class FolderNaming { Date = 0, DateAndName = 1, NameOnly = 2 };

// The upper-cased extensions (".JPG", ...) a scanned file must end with: every non-empty
// entry of the supported-extension table.
QStringList ScanExtensions();
// Whether the file's upper-cased extension is one of them.
bool MatchesScanMask(const QString& fileName, const QStringList& extensions);

// The folder the import goes into, from the base folder, the naming choice, the
// additional name and today's date ("yyyy-MM-dd"). Empty with a Portuguese reason in
// *error when the name is needed but blank or would leave the base folder.
QString ImportDestination(const QString& base, FolderNaming naming, const QString& name,
                          const QDate& today, QString* error);

// The mask with its first run of "#" replaced by the counter (appended when there is
// none); later "#" stay.
QString NameFromMask(const QString& mask, qint64 counter);
// Empty when the mask can make file names; otherwise why not, in Portuguese.
QString CheckNameMask(const QString& mask);

// "#,##0.0" of the size in Mb from 1 MB on, otherwise in Kb.
QString ImportSizeText(double bytes);

} // namespace vevez::devices
