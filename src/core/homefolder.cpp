/*
 * Resolves the program's own folder from the command line, then the environment, then the per-user
 * data folder, and separates files to open from options; photo and music defaults fall back to the
 * user's home.
 */
#include "homefolder.h"

#include "utils.h"

#include <QDir>
#include <QStandardPaths>

namespace vevez {

QString ResolveHomeFolder(const QStringList& arguments, const QString& envHome)
{
    QString home;
    // Index 0 is the program name; the first --home wins, and a trailing --home with no value is
    // ignored.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--home") && i + 1 < arguments.size()) {
            home = arguments[i + 1];
            break;
        }
        if (arg.startsWith(QLatin1String("--home="))) {
            // 7 is the length of "--home=", so "--home=/x" gives "/x"; an empty value falls
            // through to envHome.
            home = arg.mid(7);
            break;
        }
    }
    if (home.isEmpty())
        home = envHome;
    if (home.isEmpty())
        home = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir::cleanPath(QDir(home).absolutePath());
}

QStringList FileArguments(const QStringList& arguments)
{
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--home")) {
            // Skips the folder given after --home as well.
            ++i;
            continue;
        }
        if (arg.startsWith(QLatin1String("--")))
            continue;
        files.append(NormalFolderPath(QDir(arg).absolutePath()));
    }
    return files;
}

namespace {
QString existingOrHome(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && QDir(folder).exists())
        return QDir::toNativeSeparators(folder);
    return QDir::toNativeSeparators(QDir::homePath());
}
} // namespace

QString DefaultPhotoFolder()
{
    return existingOrHome(QStandardPaths::PicturesLocation);
}

QString DefaultMusicFolder()
{
    return existingOrHome(QStandardPaths::MusicLocation);
}

} // namespace vevez
