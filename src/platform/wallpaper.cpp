/*
 * Turns the desktop name from XDG_CURRENT_DESKTOP or DESKTOP_SESSION into a list of external
 * commands, then runs them in order and stops at the first failure. WallpaperCommands only builds
 * the list, so it can be inspected without running anything. SetDesktopWallpaper runs each command
 * through Run. For XFCE the list holds only a query, and the picture commands are built from its
 * output, one pair per listed property.
 */
#include "wallpaper.h"

#include <QProcess>
#include <QUrl>

namespace vevez::platform {

namespace {

// Also serves as the marker SetDesktopWallpaper compares each command's program against, to know
// whose output to parse for XFCE pictures.
constexpr char kXfceQuery[] = "xfconf-query";

QString DesktopName(const QProcessEnvironment& environment)
{
    // XDG_CURRENT_DESKTOP wins when set. Upper-casing lets the contains() checks match any case,
    // so ubuntu:GNOME becomes UBUNTU:GNOME and takes the GNOME branch.
    const QString current = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    return (current.isEmpty() ? environment.value(QStringLiteral("DESKTOP_SESSION")) : current)
        .toUpper();
}

WallpaperCommand Gsettings(const char* schema, const char* key, const QString& value)
{
    // One gsettings set call per key, with the value as a single argument, so spaces in a path
    // need no quoting.
    return {QStringLiteral("gsettings"),
            {QStringLiteral("set"), QLatin1String(schema), QLatin1String(key), value}};
}

// A JavaScript string literal for Plasma's scripting interface.
QString ScriptString(const QString& text)
{
    // Only backslash and double quote are escaped, so the text a"b comes out as "a\"b".
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

bool Run(const WallpaperCommand& command, QString* output, QString* error)
{
    QProcess process;
    process.start(command.program, command.arguments);
    // Waits 5 s for the start and 15 s for the end. A program that is not installed fails here;
    // one that crashes or exits non-zero fails below, with its trimmed standard error as the
    // reason.
    if (!process.waitForStarted(5000)) {
        *error = QStringLiteral("o programa \"%1\" não pôde ser iniciado.").arg(command.program);
        return false;
    }
    process.waitForFinished(15000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("\"%1\" falhou: %2")
                     .arg(command.program,
                          QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    // Standard output is read only after success, and only for callers that ask for it.
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}

} // namespace

std::vector<WallpaperCommand> WallpaperCommands(const QString& pictureFile,
                                                const QProcessEnvironment& environment)
{
    const QString desktop = DesktopName(environment);
    const QString uri = QUrl::fromLocalFile(pictureFile).toString(QUrl::FullyEncoded);
    const QString centred = QStringLiteral("centered");
    // The first matching name wins, so the branches are tried in this order; each returns its
    // whole list in the order it must run.
    if (desktop.contains(QLatin1String("CINNAMON"))) {
        return {Gsettings("org.cinnamon.desktop.background", "picture-uri", uri),
                Gsettings("org.cinnamon.desktop.background", "picture-options", centred)};
    }
    if (desktop.contains(QLatin1String("MATE"))) {
        return {Gsettings("org.mate.background", "picture-filename", pictureFile),
                Gsettings("org.mate.background", "picture-options", centred)};
    }
    if (desktop.contains(QLatin1String("GNOME")) || desktop.contains(QLatin1String("UNITY")) ||
        desktop.contains(QLatin1String("BUDGIE")) || desktop.contains(QLatin1String("PANTHEON"))) {
        // Newer GNOME keeps a second picture for its dark style.
        return {Gsettings("org.gnome.desktop.background", "picture-uri", uri),
                Gsettings("org.gnome.desktop.background", "picture-uri-dark", uri),
                Gsettings("org.gnome.desktop.background", "picture-options", centred)};
    }
    if (desktop.contains(QLatin1String("KDE")) || desktop.contains(QLatin1String("PLASMA"))) {
        // FillMode 6 is "centred" in Plasma's image wallpaper.
        const QString script =
            QStringLiteral(
                "for (const d of desktops()) { d.wallpaperPlugin = \"org.kde.image\";"
                " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
                " d.writeConfig(\"Image\", %1); d.writeConfig(\"FillMode\", 6); }")
                .arg(ScriptString(uri));
        // A single dbus-send call carries the whole script as a string: argument, which sets the
        // picture on every Plasma desktop at once.
        return {{QStringLiteral("dbus-send"),
                 {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
                  QStringLiteral("--dest=org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                  QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
                  QStringLiteral("string:") + script}}};
    }
    if (desktop.contains(QLatin1String("XFCE"))) {
        // Only the listing query: the per-monitor properties are not known until it has run.
        return {{QLatin1String(kXfceQuery),
                 {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")}}};
    }
    return {};
}

bool SetDesktopWallpaper(const QString& pictureFile, QString* error)
{
    QString why;
    const auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    const std::vector<WallpaperCommand> commands =
        WallpaperCommands(pictureFile, QProcessEnvironment::systemEnvironment());
    if (commands.empty()) {
        return fail(QStringLiteral(
            "Não foi encontrado um ambiente de trabalho suportado (GNOME, Cinnamon, MATE, KDE "
            "Plasma ou XFCE) para mudar o fundo do écran."));
    }
    // Commands run in list order and the first failure ends the change, so earlier keys may
    // already have been set.
    for (const WallpaperCommand& command : commands) {
        QString output;
        if (!Run(command, &output, &why))
            return fail(QStringLiteral("Não foi possível mudar o fundo do écran:\n") + why);
        if (command.program != QLatin1String(kXfceQuery))
            continue;
        // One picture per monitor and workspace: set each "last-image" and its style
        // (1 = centred).
        const QStringList properties = output.split(u'\n', Qt::SkipEmptyParts);
        for (const QString& property : properties) {
            if (!property.endsWith(QLatin1String("/last-image")))
                continue;
            QString style = property;
            style.replace(QLatin1String("/last-image"), QLatin1String("/image-style"));
            const WallpaperCommand picture{QLatin1String(kXfceQuery),
                                           {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                                            QStringLiteral("-p"), property, QStringLiteral("-s"),
                                            pictureFile}};
            const WallpaperCommand centred{QLatin1String(kXfceQuery),
                                           {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                                            QStringLiteral("-p"), style, QStringLiteral("-s"),
                                            QStringLiteral("1")}};
            // The picture is set before its style, and both must succeed before the next property
            // is touched.
            if (!Run(picture, nullptr, &why) || !Run(centred, nullptr, &why))
                return fail(QStringLiteral("Não foi possível mudar o fundo do écran:\n") + why);
        }
    }
    return true;
}

} // namespace vevez::platform
