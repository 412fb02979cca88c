#include "wallpaper.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace vevez::platform {
namespace {

bool run(const QString& program, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return false;
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

bool SetDesktopWallpaper(const QString& pictureFile, QString* error)
{
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper();
    const QString uri = QUrl::fromLocalFile(pictureFile).toString();
    bool done = false;
    if (desktop.contains(QLatin1String("KDE"))) {
        done = run(QStringLiteral("plasma-apply-wallpaperimage"), {pictureFile});
    } else if (desktop.contains(QLatin1String("XFCE"))) {
        done = run(QStringLiteral("xfconf-query"),
                   {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                    QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image"),
                    QStringLiteral("-s"), pictureFile});
    } else if (desktop.contains(QLatin1String("MATE"))) {
        done = run(QStringLiteral("gsettings"), {QStringLiteral("set"),
                                                 QStringLiteral("org.mate.background"),
                                                 QStringLiteral("picture-filename"), pictureFile});
        run(QStringLiteral("gsettings"),
            {QStringLiteral("set"), QStringLiteral("org.mate.background"),
             QStringLiteral("picture-options"), QStringLiteral("centered")});
    } else {
        const QString schema = desktop.contains(QLatin1String("CINNAMON"))
                                   ? QStringLiteral("org.cinnamon.desktop.background")
                                   : QStringLiteral("org.gnome.desktop.background");
        done = run(QStringLiteral("gsettings"),
                   {QStringLiteral("set"), schema, QStringLiteral("picture-uri"), uri});
        if (done) {
            // Newer GNOME keeps a second picture for its dark style.
            run(QStringLiteral("gsettings"),
                {QStringLiteral("set"), schema, QStringLiteral("picture-uri-dark"), uri});
            run(QStringLiteral("gsettings"), {QStringLiteral("set"), schema,
                                              QStringLiteral("picture-options"),
                                              QStringLiteral("centered")});
        }
    }
    if (!done && error)
        *error = QStringLiteral("Não foi possível mudar o fundo do écran: o ambiente de "
                                "trabalho não aceitou o pedido.");
    return done;
}

} // namespace vevez::platform
