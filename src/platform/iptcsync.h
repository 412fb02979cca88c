#pragma once

// Keeping the three copies of a caption in step when IPTC items are saved: the IPTC block
// itself, its digest in the Photoshop resources (which tells readers whether the IPTC
// and XMP still agree) and the XMP properties that mirror each IPTC item. Internal to
// the photo-writing files of this folder; names exiv2 types.

#include <exiv2/exiv2.hpp>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>

namespace vevez::platform {

// Photoshop image resources with the IPTC resource (0x0404) replaced by `iptc` and the
// IPTC digest (0x0425) set to its MD5; both are removed when `iptc` is empty and added
// when missing. Every other resource is copied byte for byte, in order.
QByteArray ReplaceIptcResource(const QByteArray& resources, const QByteArray& iptc);

// Texts of record 2 by dataset, in file order.
using IptcTexts = QMap<int, QStringList>;

// Brings the XMP equivalents of the datasets whose texts changed between `before` and
// `after` in line with `after` (dc:description for the caption, dc:subject for the
// keywords, photoshop:City for the city, ...). Properties of unchanged datasets, and
// every other property, are left alone. Returns whether anything was changed.
bool SyncXmpWithIptc(Exiv2::XmpData& xmp, const IptcTexts& before, const IptcTexts& after);

// The XMP packet for a JPEG segment, keeping the toolkit name of the original packet.
std::string EncodeXmpPacket(const Exiv2::XmpData& xmp, const std::string& originalPacket);

} // namespace vevez::platform
