#pragma once

// Shared by the files of this folder that rewrite photos (IPTC saving, rotation). Unlike
// the public headers it names exiv2 types, so only .cpp files here include it.

#include <exiv2/exiv2.hpp>

#include <QByteArray>
#include <QString>

namespace vevez::platform {

// A photo held in memory, opened for exiv2 to read or change its metadata.
Exiv2::Image::AutoPtr OpenMemory(const QByteArray& bytes);
// The bytes of an image opened with OpenMemory, after writeMetadata().
QByteArray ContentsOf(Exiv2::Image& image);

// Writes the new contents through a temporary file in the photo's folder that replaces
// the photo only once complete and on the disk (see core/durablefile.h), so a failure,
// a full disk included, leaves the original intact with its permissions. Returns false
// with the reason in *why.
bool ReplaceFileContents(const QString& file, const QByteArray& contents, QString* why);

} // namespace vevez::platform
