#pragma once

#include <QSet>
#include <QString>

// Names that come from outside (archive entries, mail attachments, contact names) are
// reduced to one plain file name before they touch the disk: no folder parts, no
// drive letters, no control characters, no "." or "..", at most 255 bytes.

namespace vevez {

// The last component of the name with every unsafe piece removed; empty when nothing
// usable is left (the caller refuses the name then).
QString SafeFileName(const QString& raw);

// A name not yet used in the folder, compared without regard to case (the folder may sit
// on a case-insensitive disk), and not among the names already taken by the caller:
// "name.ext", else "name (2).ext", "name (3).ext", ...
QString UniqueFileName(const QString& folder, const QString& name,
                       const QSet<QString>& takenLower = {});

} // namespace vevez
