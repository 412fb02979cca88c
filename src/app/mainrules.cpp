/*
 * Decision rules and settings helpers for the main window, free of widgets. ToolbarRule maps which
 * side bars are open, the browse page and the view flags to the toolbar buttons and menu items
 * that should be enabled. The two interval functions turn the index of an option list into a timer
 * period in milliseconds. The rest prepare the home folder, create or mend the settings file, and
 * consume the context request file, which is deleted once read.
 */
#include "mainrules.h"

#include "core/homefolder.h"
#include "core/settings.h"
#include "core/utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace vevez {

ToolbarState ToolbarRule(const ToolbarInputs& in)
{
    ToolbarState s;
    // Example: picture bar open on Favoritas with favInternet set gives internetMode; then view,
    // edit, burn, copy and the other photo tools switch off, while sendMailPhotos stays on.
    s.photoMode = in.imagemExpanded || in.findExpanded;
    s.internetMode = in.imagemExpanded && in.page == BrowsePage::Favoritas && in.favInternet;
    const bool photos = s.photoMode && !s.internetMode;

    s.sendMailPhotos = s.photoMode;
    s.view = s.editPhoto = s.wallP = s.ps = s.greenStar = photos;
    s.burn = s.copiar = !s.internetMode;
    // Chart and folders exclude each other by the chronological flag, and both need the picture
    // bar open.
    s.chart = in.imagemExpanded && !in.chronological && !s.internetMode;
    s.folders = in.imagemExpanded && in.chronological && !s.internetMode;
    s.findExif = in.imagemExpanded && !s.internetMode;
    s.favMusicas = in.musicaExpanded && !s.internetMode;
    // The slideshow needs photo mode and either the folder page or local favourites.
    s.presentation = photos && (in.page == BrowsePage::Pastas ||
                                (in.page == BrowsePage::Favoritas && !in.favInternet));
    s.mnuEditPhoto = s.mnuPhotoshop = s.editPhoto;
    s.mnuVerCronolog = in.imagemExpanded && !s.internetMode;
    s.mnuMiniaturas = photos;
    return s;
}

bool TipsShownAtStart(const QString& value)
{
    // Missing or empty counts as on; "on" matches in any case; every other value, "off" or "1"
    // included, is off.
    return value.isEmpty() || value.toUpper() == QLatin1String("ON");
}

SavedGeometry ReadMainSize(const QString& settingsFile)
{
    const QString section = QStringLiteral("MainSize");
    SavedGeometry g;
    // Missing keys read as -1. A height of 600 or less or a width of 800 or less, missing values
    // included, leaves that field at SavedGeometry's own value; top and left are copied as read,
    // -1 when missing.
    const int height = ReadSettingInt(settingsFile, section, QStringLiteral("height"), -1);
    const int width = ReadSettingInt(settingsFile, section, QStringLiteral("width"), -1);
    if (height > 600)
        g.height = height;
    if (width > 800)
        g.width = width;
    g.top = ReadSettingInt(settingsFile, section, QStringLiteral("top"), -1);
    g.left = ReadSettingInt(settingsFile, section, QStringLiteral("left"), -1);
    return g;
}

namespace {
constexpr int kSecond = 1000;
constexpr int kMinute = 60 * kSecond;
constexpr int kHour = 60 * kMinute;
} // namespace

int FavCheckIntervalMs(int index)
{
    // Index 0 gives 0, index 4 gives 300000 (five minutes); an index outside 0 to 9 also gives 0.
    static constexpr int kIntervals[] = {0,           kSecond,      30 * kSecond, kMinute,
                                         5 * kMinute, 10 * kMinute, 30 * kMinute, kHour,
                                         2 * kHour,   4 * kHour};
    if (index < 0 || index >= int(std::size(kIntervals)))
        return 0;
    return kIntervals[index];
}

int MailCheckIntervalMs(int index)
{
    // A different list from the favourites one: here index 2 is five minutes, index 6 one hour
    // (3600000), and the valid range is 0 to 8.
    static constexpr int kIntervals[] = {
        0,     kSecond,   5 * kMinute, 10 * kMinute, 20 * kMinute, 30 * kMinute,
        kHour, 2 * kHour, 4 * kHour};
    if (index < 0 || index >= int(std::size(kIntervals)))
        return 0;
    return kIntervals[index];
}

// nullopt only when the file does not exist. An existing file always yields a list, empty if it
// could not be opened or holds only blank lines, and is deleted afterwards so each request is
// taken once.
std::optional<QStringList> TakeContextRequest(const QString& file)
{
    QFile in(file);
    if (!in.exists())
        return std::nullopt;
    QStringList lines;
    if (in.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = in.readAll();
        in.close();
        // The desktop entry writes UTF-8; older writers may still leave Windows-1252.
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(bytes);
        // Bytes that are not valid UTF-8 are decoded again, whole, as Windows-1252.
        if (utf8.hasError())
            text = QStringDecoder("Windows-1252").decode(bytes);
        const QStringList raw = text.split(QLatin1Char('\n'));
        for (QString line : raw) {
            // Handles CRLF line ends; the other whitespace of a kept line stays as it is.
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!line.trimmed().isEmpty())
                lines.append(line);
        }
    }
    DeleteFileQuietly(file);
    return lines;
}

bool PrepareHomeFolder(const QString& home)
{
    QDir dir;
    // mkpath also succeeds when the folder already exists; on the first failure the folders
    // already made are kept.
    if (!dir.mkpath(home))
        return false;
    for (const char* name : {kSharedFolderName, kSlideshowsFolderName, kPluginsFolderName}) {
        if (!dir.mkpath(QDir(home).filePath(QString::fromLatin1(name))))
            return false;
    }
    return true;
}

bool CreateSettingsOnFirstStart(const QString& settingsFile, const QString& home, QString* error)
{
    // Only a missing file is created; an existing one is left as it is even if keys are missing.
    if (QFileInfo::exists(settingsFile))
        return true;
    const QString path = QStringLiteral("Path");
    // The chain stops at the first failed write, which fills error; writes made before it stay in
    // the file.
    return ClearSettingsSection(settingsFile, path, error) &&
           WriteSetting(settingsFile, path, QStringLiteral("BaseDir"), DefaultPhotoFolder(),
                        error) &&
           WriteSetting(settingsFile, path, QStringLiteral("BaseDirMusic"), DefaultMusicFolder(),
                        error) &&
           WriteSetting(settingsFile, path, QStringLiteral("DB"),
                        WithTrailingBackslash(QDir::toNativeSeparators(home)), error) &&
           // A new user meets the details column (EXIF and histogram) open, not an empty
           // strip; the menu and the options switch it off.
           ClearSettingsSection(settingsFile, QStringLiteral("EXIF"), error) &&
           WriteSetting(settingsFile, QStringLiteral("EXIF"), QStringLiteral("ShowEXIF"),
                        QStringLiteral("True"), error) &&
           WriteSetting(settingsFile, QStringLiteral("EXIF"), QStringLiteral("ShowHIST"),
                        QStringLiteral("True"), error);
}

bool RepairDatabaseFolderKey(const QString& settingsFile, const QString& home, QString* error)
{
    const QString path = QStringLiteral("Path");
    const QString key = QStringLiteral("DB");
    // A blank or whitespace-only value counts as missing; any other value is kept.
    if (!ReadSetting(settingsFile, path, key).trimmed().isEmpty())
        return true;
    return WriteSetting(settingsFile, path, key,
                        WithTrailingBackslash(QDir::toNativeSeparators(home)), error);
}

QString TempFolderErrorText()
{
    return QStringLiteral("Erro na criação de pasta temporária.\n"
                          "Verifique se o disco se encontra protegido para escrita.");
}

} // namespace vevez
