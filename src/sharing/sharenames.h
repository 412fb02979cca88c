#pragma once

#include <QString>

// The names that carry a package's meaning: the package name with its tag, the sender's
// address and the sequence number, the name a plain photo or song attachment is kept under
// until it is filed, and the folders of a contact.

namespace vevez {

inline constexpr char kPackageTag[] = "[VEVEZ]";
inline constexpr char kNotPackageTag[] = "[NOT_VEVEZ]";

// "[VEVEZ]{sender}_n.ZIP"
QString PackageName(const QString& senderAddress, int sequence);
// The name holds the tag and ends with ".ZIP" (upper case compared): a package, or the
// last volume of one cut in parts.
bool IsPackageName(const QString& name);
// A volume of a package cut in parts: the tag, and ".Z01" ... ".Z99" at the end.
bool IsPackageVolumeName(const QString& name);
// The text between the first "{" and the first "}"; empty when there is none.
QString SenderInName(const QString& name);
// "[NOT_VEVEZ]{sender}name": a photo or song that came without a package.
QString NotPackageName(const QString& senderAddress, const QString& fileName);
bool IsNotPackageName(const QString& name);
// The file's own name inside a "[NOT_VEVEZ]{...}" name: everything after the first "}".
QString OwnNameInNotPackageName(const QString& name);

// An attachment's name as the sender wrote it, made one plain file name: separators and
// other unsafe characters become "_" so that the tag and the sender survive, and leading
// dots too, so that nothing received is kept as a hidden file.
QString SafeAttachmentName(const QString& raw);

// Photo or song by extension (the last one: "ferias.mp3.exe" is neither), as filing decides.
bool IsMusicName(const QString& name);
bool IsReceivablePhotoName(const QString& name);

// Home folder layout: Shared, Shared/n, Shared/n/Sound, tmpdir and tmpdir/recusados (the
// packages refused, once reported).
QString SharedRoot(const QString& home);
QString ContactFolder(const QString& home, int contact);
QString ContactSoundFolder(const QString& home, int contact);
QString TempFolder(const QString& home);
QString RefusedFolder(const QString& home);

// ".CR2": the extension in upper case with its dot, as FavoritasPart keeps it beside the
// file's own name.
QString RecordedExtension(const QString& fileName);

} // namespace vevez
