#pragma once

#include <QMap>
#include <QString>

#include <optional>

// Canon maker notes, decoded by exiv2. No exiv2 type or exception crosses this header.

namespace vevez::platform {

struct CanonMakerNote
{
    // False when the file has no Canon maker note or cannot be read.
    bool present = false;
    // Tag 1 (camera settings) and tag 4 (shot information), element by element, keyed by
    // position and read as unsigned 16-bit numbers (so -1 reads as 65535).
    QMap<int, quint16> cameraSettings;
    QMap<int, quint16> shotInfo;
    QString imageType;                  // tag 6
    QString firmwareVersion;            // tag 7
    std::optional<qint64> imageNumber;  // tag 8
    QString ownerName;                  // tag 9
    std::optional<qint64> serialNumber; // tag 12
};

// Reads the maker note of a Canon photo (CR2, CRW, JPEG, ...). Never throws; a file
// that cannot be read gives a note that is not present, with the reason in *error.
CanonMakerNote ReadCanonMakerNote(const QString& file, QString* error = nullptr);

} // namespace vevez::platform
