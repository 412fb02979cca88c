#pragma once

#include <QList>
#include <QString>

// Writes the IPTC items of a JPEG or TIFF file without touching its pixels or any other
// metadata block (EXIF with its maker note, ICC, comments, the other Photoshop
// resources): in a JPEG only the Photoshop and XMP segments are replaced, every other
// byte stays. As the photo industry's metadata guidelines ask, the XMP properties that
// mirror the edited items (dc:description for the caption, ...) and the IPTC digest are
// updated with them, so readers that prefer XMP show the new texts. The new file is
// complete and on the disk before it replaces the old one, so a failure leaves the
// photo as it was. No exiv2 type crosses this header.

namespace vevez::platform {

struct IptcOccurrence
{
    int dataset = 0; // record 2 (application record)
    QString text;
};

// Replaces every occurrence of the given record-2 datasets by the occurrences listed
// (in order; several entries of one dataset become repeated items). Datasets outside
// `managed` are kept as they are. Texts are written as UTF-8 and declared so. Returns
// false with a Portuguese message.
bool WriteIptcItems(const QString& file, const QList<int>& managed,
                    const QList<IptcOccurrence>& occurrences, QString* error = nullptr);

// Whether the IPTC standard lets the dataset occur more than once (Keywords, By-line,
// Supplemental Category, ...). Single datasets keep a typed ";" as part of their text.
bool IptcDatasetRepeatable(int dataset);

// Reads every occurrence of record 2 in file order (dataset and text); for tests and for
// callers that need the raw list rather than the joined cells. Empty when unreadable.
QList<IptcOccurrence> ReadIptcOccurrences(const QString& file);

} // namespace vevez::platform
