#pragma once

#include <QSet>
#include <QString>

#include <functional>

// Names that come from outside (archive entries, mail attachments, contact names) are
// reduced to one plain file name before they touch the disk: no folder parts, no
// drive letters, no control characters, no "." or "..", at most 255 bytes.
//
// Depends on Qt Core only: the import from devices numbers its copies with the same rule.

namespace vevez {

// A file name's limit on Linux (NAME_MAX): bytes of its UTF-8 form, not characters.
inline constexpr int kMaxNameBytes = 255;
// How far numbered names go ("name (2).ext" ... "name (9999).ext") before giving up.
inline constexpr int kMaxNumberedName = 9999;

// The last component of the name with every unsafe piece removed; empty when nothing
// usable is left (the caller refuses the name then).
QString SafeFileName(const QString& raw);

// The name itself when `taken` says it is free, otherwise the first free one of
// "stem (2).ext", "stem (3).ext", ... up to kMaxNumberedName. Every name tried fits in
// kMaxNameBytes: the stem is cut to make room for the number, never the number or the
// extension (a short one: what files the photo or the song). Empty when all are taken.
QString FreeFileName(const QString& name, const std::function<bool(const QString&)>& taken);

// A name not yet used in the folder, compared without regard to case (the folder may sit
// on a case-insensitive disk), and not among the names already taken by the caller
// (given in lower case): FreeFileName over those. Empty when none is free.
QString UniqueFileName(const QString& folder, const QString& name,
                       const QSet<QString>& takenLower = {});

} // namespace vevez
