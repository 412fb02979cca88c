#pragma once

#include <QImage>
#include <QString>

// Camera RAW files through LibRaw (its thread-safe build: one decoder per call).

namespace vevez::platform {

struct RawReadOptions
{
    int box = 0;               // side of the square box; below 1 for the whole picture
    bool allowPreview = false; // an embedded preview may stand in when large enough
    bool fastRaw = false;      // whole-picture reads limited to 4096 x 4096
};

// The picture, upright and fitted into the box; null when LibRaw cannot open or decode
// the file (*error then says why).
QImage ReadRawImage(const QString& file, const RawReadOptions& options, QString* error);

} // namespace vevez::platform
