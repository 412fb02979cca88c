/*
 * Reads a photo's EXIF data through exiv2 and copies the Canon maker-note entries into a
 * CanonMakerNote. Entries of the camera-settings and shot-info groups are spread element by
 * element into maps keyed by position. Five tags of the main Canon group are read as trimmed text
 * or numbers. Any exiv2 or standard exception is caught and becomes an empty note plus the error
 * text, so nothing from exiv2 leaves this function.
 */
#include "makernotes.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

namespace vevez::platform {
namespace {

// exiv2 splits the two arrays into one entry per known position, and groups a few
// neighbouring positions into one entry (the lens: 23, 24 and 25); every element is
// placed back at its own position here.
void spread(const Exiv2::Exifdatum& datum, QMap<int, quint16>& into)
{
    // A three-element entry at tag 23 puts its elements 0, 1 and 2 at keys 23, 24 and 25.
    const long count = datum.count();
    for (long i = 0; i < count; ++i) {
        const long value = datum.toLong(i);
        // toLong may give a negative value; the mask keeps only its low 16 bits.
        into.insert(static_cast<int>(datum.tag() + i), static_cast<quint16>(value & 0xffff));
    }
}

QString text(const Exiv2::Exifdatum& datum)
{
    // Trimming before and after the NUL cut removes both the outer whitespace and any spaces that
    // came just before the padding.
    QString value = QString::fromStdString(datum.toString()).trimmed();
    // Fixed-size Canon strings are padded with NULs.
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    return value.trimmed();
}

} // namespace

CanonMakerNote ReadCanonMakerNote(const QString& file, QString* error)
{
    CanonMakerNote note;
    try {
        const QByteArray path = QFile::encodeName(file);
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.toStdString());
        // A null image gives a note with present false and leaves *error untouched.
        if (!image.get())
            return note;
        image->readMetadata();
        for (const Exiv2::Exifdatum& datum : image->exifData()) {
            const std::string group = datum.groupName();
            if (group == "CanonCs") {
                spread(datum, note.cameraSettings);
            } else if (group == "CanonSi") {
                spread(datum, note.shotInfo);
            } else if (group == "Canon") {
                switch (datum.tag()) {
                case 6:
                    note.imageType = text(datum);
                    break;
                case 7:
                    note.firmwareVersion = text(datum);
                    break;
                case 8:
                    if (datum.count() > 0)
                        note.imageNumber = datum.toLong(0);
                    break;
                case 9:
                    note.ownerName = text(datum);
                    break;
                case 12:
                    if (datum.count() > 0)
                        note.serialNumber =
                            static_cast<qint64>(static_cast<quint32>(datum.toLong(0)));
                    break;
                default:
                    break;
                }
            } else {
                // Entries of other groups do not set present; any entry of the three Canon groups
                // does, even one whose tag is not read.
                continue;
            }
            note.present = true;
        }
    } catch (const Exiv2::AnyError& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        // Anything read before the exception is dropped in favour of a fresh note.
        return CanonMakerNote{};
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return CanonMakerNote{};
    }
    return note;
}

} // namespace vevez::platform
