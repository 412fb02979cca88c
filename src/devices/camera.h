#pragma once

#include "importjob.h"
#include "importscan.h"

#include <QList>
#include <QString>

// Cameras that are not mounted as disks, reached through libgphoto2: found, walked for
// photos and read as an import source. One camera session serves every thread of an
// import in turn (libgphoto2 talks to a camera one request at a time).

namespace vevez::devices {

struct CameraId
{
    QString model; // as libgphoto2 names it ("Canon EOS 350D", "Directory Browse")
    QString port;  // "usb:001,004", "disk:/media/card"
};

// The cameras connected now.
QList<CameraId> DetectCameras();

// The source the import window scans and copies from; paths are the camera's own
// ("/store_00010001/DCIM/100CANON/IMG_0001.JPG").
struct CameraImport
{
    ScanSource source;
    SourceReader reader;
    SourceProbe probe;
};
// False with a Portuguese reason when the camera cannot be opened.
bool OpenCameraImport(const CameraId& camera, CameraImport* import, QString* error);

// How a camera source is named to the chooser and back ("gphoto2:" + port + "|" + model).
QString CameraSourceText(const CameraId& camera);
bool ParseCameraSourceText(const QString& text, CameraId* camera);

} // namespace vevez::devices
