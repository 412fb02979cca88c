#pragma once

#include <QString>

#include <array>

// Which files are pictures, by name.

namespace vevez {

inline constexpr int kSupportedExtensionSlots = 231;

// The supported-extension table: 231 slots, 225 filled, some repeated.
const std::array<QString, kSupportedExtensionSlots>& SupportedExtensionTable();

// The table test: the upper-cased extension (from the last "." on) occurs anywhere
// inside one of the slots, so ".JP" is accepted; a name without extension never is.
bool IsSupportedImage(const QString& fileName);

// The fixed photo list, used where a name alone must tell a photo (shared folders, the
// burn list): ".JPG", ".TIF", ".CR2", ... anywhere in the upper-cased name, or the table.
bool IsPhotoByFixedList(const QString& fileName);

// ".JPG" or ".TIF" in the upper-cased name: editable IPTC, rewritten when rotated.
bool IsJpegOrTiff(const QString& fileName);
// Extension starting with ".CR" (".CRW", ".CR2").
bool IsCanonRaw(const QString& fileName);
// ".MP3" or ".WAV" in the upper-cased name.
bool IsMusicFile(const QString& fileName);
// Camera RAW formats read by the RAW decoder.
bool IsCameraRaw(const QString& fileName);

// The listing rule of a folder: pictures Qt knows, the table, and ".MP3" names (counted
// in the title only).
bool IsListedEntry(const QString& fileName);

// The companion ".THM" of a photo: same folder, the name up to its first "." + ".THM".
// Empty when the photo has no such companion on disk (any letter case of the extension).
QString CompanionThmPath(const QString& photoPath);

} // namespace vevez
