#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// The main window's decisions that need no widget: which toolbar buttons show, whether
// the tip of the day appears, which saved geometry is applied, how the timers are set,
// and how a request from the desktop's "Open with" entry is read.

namespace vevez {

// Pages of PagC, in tab order.
enum class BrowsePage { Pastas = 0, Favoritas = 1, Partilha = 2 };

struct ToolbarInputs
{
    bool imagemExpanded = true;  // jvXImagem
    bool musicaExpanded = false; // JvXMusica
    bool findExpanded = false;   // JvXFind
    BrowsePage page = BrowsePage::Pastas;
    bool favInternet = false;   // PageFav on "Internet"
    bool chronological = false; // the day-by-day view is active
};

struct ToolbarState
{
    bool photoMode = false;
    bool internetMode = false;
    bool sendMailPhotos = false; // btSendMail speaks of photos (else of music)
    bool view = false, editPhoto = false, wallP = false, ps = false, greenStar = false;
    bool burn = false, copiar = false;
    bool chart = false, folders = false, findExif = false, favMusicas = false;
    bool presentation = false;
    bool mnuEditPhoto = false, mnuPhotoshop = false, mnuVerCronolog = false, mnuMiniaturas = false;
};

ToolbarState ToolbarRule(const ToolbarInputs& in);

// StartUp/Tips: shown when "ON" in any letter case, or when the key is missing/empty.
bool TipsShownAtStart(const QString& value);

// The saved MainSize, reduced to what is applied: height only above 600, width only
// above 800; top and left as read, a missing or non-numeric value counting as -1.
struct SavedGeometry
{
    std::optional<int> height;
    std::optional<int> width;
    int top = -1;
    int left = -1;
};
SavedGeometry ReadMainSize(const QString& settingsFile);

// Where the window's frame goes at start: its saved top-left corner, moved only as much
// as needed for the window to lie whole on one screen's available area (the screen it
// overlaps most, else the nearest; the first listed wins a tie), or, when larger than
// that area, to start at its top-left corner. A place saved on a screen that is gone, or
// typed by hand, never leaves the window or its title bar out of reach. frameExtra is
// what the window manager's frame adds to the client size.
QPoint PlaceOnScreens(const QPoint& frameTopLeft, const QSize& clientSize, const QSize& frameExtra,
                      const QList<QRect>& availableAreas);

// Intervals of the internet favourites check (FavNet/Timer, 0..9) and of the mail
// check (CheckMail/Timer, 0..8). 0 means no automatic check; 1 runs once at start
// (1 000 ms); an unknown value also means no check.
int FavCheckIntervalMs(int index);
int MailCheckIntervalMs(int index);

// Reads the "Open with" request file: nullopt when it does not exist; otherwise its
// non-empty lines (one full path each), after which the file is deleted. An empty file
// gives an empty list and is deleted too.
std::optional<QStringList> TakeContextRequest(const QString& file);

// The tips of the day, in order.
const QStringList& TipTexts();

// The files of the home folder. Creates the folder itself and Shared, Slideshows and
// plugins; returns false when the disk refuses.
bool PrepareHomeFolder(const QString& home);
// First start: when the settings file does not exist, writes the Path section with the
// user's Pictures and Music folders and the home folder (trailing separator) as DB.
bool CreateSettingsOnFirstStart(const QString& settingsFile, const QString& home, QString* error);
// Path/DB must never be blank: the home folder is written back when it is.
bool RepairDatabaseFolderKey(const QString& settingsFile, const QString& home, QString* error);

// The message shown when the home folder or tmpdir cannot be created.
QString TempFolderErrorText();

} // namespace vevez
