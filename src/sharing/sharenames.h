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
// The name holds the tag and ".ZIP" (upper case compared).
bool IsPackageName(const QString& name);
// The text between the first "{" and the first "}"; empty when there is none.
QString SenderInName(const QString& name);
// "[NOT_VEVEZ]{sender}name": a photo or song that came without a package.
QString NotPackageName(const QString& senderAddress, const QString& fileName);
bool IsNotPackageName(const QString& name);
// The file's own name inside a "[NOT_VEVEZ]{...}" name: everything after the first "}".
QString OwnNameInNotPackageName(const QString& name);

// An attachment's name as the sender wrote it, made one plain file name: separators and
// other unsafe characters become "_" so that the tag and the sender survive.
QString SafeAttachmentName(const QString& raw);

// Photo or song by extension, as filing decides.
bool IsMusicName(const QString& name);
bool IsReceivablePhotoName(const QString& name);

// Home folder layout: Shared, Shared/n, Shared/n/Sound and tmpdir.
QString SharedRoot(const QString& home);
QString ContactFolder(const QString& home, int contact);
QString ContactSoundFolder(const QString& home, int contact);
QString TempFolder(const QString& home);

// The name a received photo is recorded under in FavoritasPart: cut after its first "."
// and followed by "JPG" (IMG_0001.CR2 is IMG_0001.JPG).
QString RecordedName(const QString& fileName);
// ".CR2": the extension in upper case with its dot.
QString RecordedExtension(const QString& fileName);

} // namespace vevez
