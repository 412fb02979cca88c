/*
 * Lets a camera reached through libgphoto2 serve as an import source: it writes and parses the
 * source text that names a camera, lists attached cameras, and opens a session on one.
 * OpenCameraImport fills the import's walk, thumbnail, reader and probe callbacks with lambdas
 * that all share one Session through a shared pointer, so the camera stays open while any of them
 * is held and is closed when the last is dropped. Every libgphoto2 call on the session runs under
 * the session's mutex, so callbacks used from different threads never reach the camera at the same
 * time.
 */
#include "camera.h"

#include "importnaming.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMutex>

#include <gphoto2/gphoto2.h>

#include <memory>

namespace vevez::devices {
namespace {

const QString kPrefix = QStringLiteral("gphoto2:");

QString GpError(int code)
{
    return QString::fromUtf8(gp_result_as_string(code));
}

// One open camera; every call holds the lock.
struct Session
{
    QMutex lock;
    GPContext* context = nullptr;
    Camera* camera = nullptr;

    // Runs when the last callback holding the session is destroyed, or when opening fails: the
    // connection is closed before the camera and context references are released.
    ~Session()
    {
        if (camera) {
            gp_camera_exit(camera, context);
            gp_camera_unref(camera);
        }
        if (context)
            gp_context_unref(context);
    }

    // The whole file (NORMAL) or its preview, in memory.
    QByteArray get(const QString& path, CameraFileType type, QString* error)
    {
        // "/DCIM/100/IMG.JPG" splits into folder "/DCIM/100" and name "IMG.JPG"; a file at the
        // root has its slash at 0 and gets folder "/".
        const int slash = path.lastIndexOf(u'/');
        const QByteArray folder = (slash <= 0 ? QStringLiteral("/") : path.left(slash)).toUtf8();
        const QByteArray name = path.mid(slash + 1).toUtf8();
        QMutexLocker locker(&lock);
        CameraFile* file = nullptr;
        gp_file_new(&file);
        const int result =
            gp_camera_file_get(camera, folder.constData(), name.constData(), type, file, context);
        QByteArray bytes;
        // The data is copied into the QByteArray before gp_file_unref frees the camera file. A
        // failed read returns empty bytes, with a reason only when an error pointer is given.
        if (result >= GP_OK) {
            const char* data = nullptr;
            unsigned long size = 0;
            gp_file_get_data_and_size(file, &data, &size);
            bytes = QByteArray(data, qsizetype(size));
        } else if (error) {
            *error = QStringLiteral("Não foi possível ler \"%1\" da câmara: %2")
                         .arg(path, GpError(result));
        }
        gp_file_unref(file);
        return bytes;
    }
};

// Walks the camera's folders depth first, listing names and sizes under the lock and calling
// entered and found only after it is released. The mutex is not recursive, so a callback that
// reads from the same session would otherwise block for good.
void Walk(Session& session, const QString& folder, const QStringList& extensions,
          const std::function<void(const QString&)>& entered,
          const std::function<void(const FoundFile&)>& found,
          const std::function<bool()>& cancelled)
{
    if (cancelled())
        return;
    entered(folder);
    QStringList files, folders;
    QList<qint64> sizes;
    {
        QMutexLocker locker(&session.lock);
        const QByteArray where = folder.toUtf8();
        CameraList* list = nullptr;
        gp_list_new(&list);
        if (gp_camera_folder_list_files(session.camera, where.constData(), list, session.context) >=
            GP_OK) {
            for (int i = 0; i < gp_list_count(list); ++i) {
                const char* name = nullptr;
                gp_list_get_name(list, i, &name);
                files << QString::fromUtf8(name);
            }
        }
        // The same list is emptied and reused for the subfolders.
        gp_list_reset(list);
        if (gp_camera_folder_list_folders(session.camera, where.constData(), list,
                                          session.context) >= GP_OK) {
            for (int i = 0; i < gp_list_count(list); ++i) {
                const char* name = nullptr;
                gp_list_get_name(list, i, &name);
                folders << QString::fromUtf8(name);
            }
        }
        gp_list_free(list);
        for (const QString& name : files) {
            CameraFileInfo info;
            // -1 stands for a size the camera does not report; it reaches found as 0.
            qint64 size = -1;
            if (gp_camera_file_get_info(session.camera, where.constData(),
                                        name.toUtf8().constData(), &info,
                                        session.context) >= GP_OK &&
                (info.file.fields & GP_FILE_INFO_SIZE))
                size = qint64(info.file.size);
            sizes << size;
        }
    }
    // Keeps one slash between folder and name, so the root "/" and "IMG.JPG" give "/IMG.JPG".
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    for (int i = 0; i < files.size(); ++i) {
        if (cancelled())
            return;
        // Hidden names and names outside the scan extensions are skipped; cancellation is checked
        // before each file.
        if (files[i].startsWith(u'.') || !MatchesScanMask(files[i], extensions))
            continue;
        found(FoundFile{base + files[i], files[i], std::max<qint64>(sizes[i], 0)});
    }
    for (const QString& sub : folders) {
        // Hidden folders are not entered.
        if (!sub.startsWith(u'.'))
            Walk(session, base + sub, extensions, entered, found, cancelled);
    }
}

} // namespace

QString CameraSourceText(const CameraId& camera)
{
    // A camera on port "usb:001,005" with model X gives "gphoto2:usb:001,005|X".
    return kPrefix + camera.port + u'|' + camera.model;
}

bool ParseCameraSourceText(const QString& text, CameraId* camera)
{
    if (!text.startsWith(kPrefix))
        return false;
    const QString rest = text.mid(kPrefix.size());
    const int bar = rest.indexOf(u'|');
    // The text is split at the first bar, so a port cannot hold one while a model can; an empty
    // port is refused.
    if (bar <= 0)
        return false;
    camera->port = rest.left(bar);
    camera->model = rest.mid(bar + 1);
    return true;
}

QList<CameraId> DetectCameras()
{
    QList<CameraId> cameras;
    GPContext* context = gp_context_new();
    CameraList* list = nullptr;
    gp_list_new(&list);
    if (gp_camera_autodetect(list, context) >= GP_OK) {
        for (int i = 0; i < gp_list_count(list); ++i) {
            const char* model = nullptr;
            const char* port = nullptr;
            gp_list_get_name(list, i, &model);
            gp_list_get_value(list, i, &port);
            // A card mounted as a disk is imported as the folder it is.
            if (QString::fromUtf8(port).startsWith(QLatin1String("disk:")))
                continue;
            cameras.append({QString::fromUtf8(model), QString::fromUtf8(port)});
        }
    }
    gp_list_free(list);
    gp_context_unref(context);
    return cameras;
}

bool OpenCameraImport(const CameraId& id, CameraImport* import, QString* error)
{
    // The session is shared with the lambdas below; if opening fails it is released on return and
    // its destructor closes what was opened.
    auto session = std::make_shared<Session>();
    session->context = gp_context_new();
    gp_camera_new(&session->camera);

    CameraAbilitiesList* abilities = nullptr;
    gp_abilities_list_new(&abilities);
    gp_abilities_list_load(abilities, session->context);
    // Both model and port must be found in libgphoto2's lists before the camera is initialised;
    // the names come from the id as they were detected.
    const int model = gp_abilities_list_lookup_model(abilities, id.model.toUtf8().constData());
    CameraAbilities ability;
    const bool modelKnown =
        model >= GP_OK && gp_abilities_list_get_abilities(abilities, model, &ability) >= GP_OK;
    gp_abilities_list_free(abilities);
    GPPortInfoList* ports = nullptr;
    gp_port_info_list_new(&ports);
    gp_port_info_list_load(ports);
    const int port = gp_port_info_list_lookup_path(ports, id.port.toUtf8().constData());
    GPPortInfo info;
    const bool portKnown = port >= GP_OK && gp_port_info_list_get_info(ports, port, &info) >= GP_OK;
    int result = GP_ERROR;
    // The folder driver opens any path; a card that is gone must say so here.
    const bool folderGone =
        id.port.startsWith(QLatin1String("disk:")) && !QFileInfo(id.port.mid(5)).isDir();
    if (modelKnown && portKnown && !folderGone) {
        gp_camera_set_abilities(session->camera, ability);
        gp_camera_set_port_info(session->camera, info);
        result = gp_camera_init(session->camera, session->context);
    }
    gp_port_info_list_free(ports);
    // When model and port were both found the message gives libgphoto2's reason, which for a
    // vanished disk folder is its generic error; otherwise it says the camera is no longer
    // connected.
    if (result < GP_OK) {
        *error = QStringLiteral("Não foi possível ligar à câmara \"%1\": %2")
                     .arg(id.model, modelKnown && portKnown
                                        ? GpError(result)
                                        : QStringLiteral("a câmara já não está ligada."));
        return false;
    }

    import->source.walk = [session](const std::function<void(const QString&)>& entered,
                                    const std::function<void(const FoundFile&)>& found,
                                    const std::function<bool()>& cancelled, QString*) {
        // The walk always starts at the camera's root and reports success even when it was
        // cancelled.
        Walk(*session, QStringLiteral("/"), ScanExtensions(), entered, found, cancelled);
    return true;
};
import->source.thumbnail = [session](const FoundFile& file, int side) {
    // The camera's own small picture when it has one, else the photo itself.
    QByteArray bytes = session->get(file.path, GP_FILE_TYPE_PREVIEW, nullptr);
// A preview that does not decode falls back to the whole file.
QImage picture = QImage::fromData(bytes);
if (picture.isNull()) {
    bytes = session->get(file.path, GP_FILE_TYPE_NORMAL, nullptr);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // The reader turns the photo upright from its EXIF orientation and, when it knows the size
    // beforehand, decodes it already scaled to fit a square of the given side.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    picture = reader.read();
}
// A preview larger than the side is shrunk to fit; a smaller one is kept as it is.
if (!picture.isNull() && (picture.width() > side || picture.height() > side))
    picture = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
return picture;
}; // namespace vevez::devices
import->reader = [session](const ImportSource& source,
                           const std::function<bool(const char*, qint64)>& sink, QString* error) {
    QString why;
const QByteArray bytes = session->get(source.path, GP_FILE_TYPE_NORMAL, &why);
// Failure is told by the reason text, not by the bytes: an empty file read without error still
// goes to the sink.
if (!why.isEmpty()) {
    *error = why;
    return false;
}
// The sink gets the whole file in one call, and its answer is the reader's result.
return sink(bytes.constData(), bytes.size());
}
;
import->probe = [session](const ImportSource& source) {
    const int slash = source.path.lastIndexOf(u'/');
const QByteArray folder = (slash <= 0 ? QStringLiteral("/") : source.path.left(slash)).toUtf8();
QMutexLocker locker(&session->lock);
CameraFileInfo info;
// The probe is true while the camera still reports the file's information, looking it up by the
// source's name in the folder taken from its path.
return gp_camera_file_get_info(session->camera, folder.constData(),
                               source.name.toUtf8().constData(), &info, session->context) >= GP_OK;
}
;
return true;
}

} // namespace vevez::devices
