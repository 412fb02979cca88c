#pragma once

// Wiring of the viewer, hover zoom, thumbnail size and favourites into the main window.
// Each is called once from the main window's create step, after the browser is built.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vevez {

class TFMain;

void BuildViewer(TFMain& main);
void BuildFavourites(TFMain& main);
// Lists the selected favourite folder's favourites in IVThumb.
void ShowFavouriteFolder(TFMain& main);
// Adds the selected cells to the photo favourite folder of that star number.
void AddSelectionToFavourites(TFMain& main, int star);
// The slideshow bar, menus and presentation button. Tests may replace the open dialog
// that asks for a document (an empty answer is a cancel).
void BuildSlideshows(TFMain& main);
void SetSlideshowDocumentChooser(std::function<QString(TFMain&)> chooser);
// Pauses (false) or resumes (true) the hover zoom around long commands.
void SetHoverZoomActive(TFMain& main, bool on);
// Another thumbnail view the hover zoom serves: fileAt names the photo under a point of
// its viewport (empty for none). Leaving the view keeps the zoom window, as in the search
// results.
class ThumbView;
void AddHoverZoomView(TFMain& main, ThumbView* view, std::function<QString(const QPoint&)> fileAt);
// The music bar, the music panel and its player, music favourites.
void BuildMusic(TFMain& main);
class MusicPanel;
MusicPanel* MusicPanelOf(TFMain& main);
// Following changes made outside Vevez (the change notifier ChangedFolder, the deferred
// rename step TimerActRENAME) and the folder tree's context menu and rename.
void BuildFollowing(TFMain& main);
// Watches the base folders and every folder the catalogue refers to.
void WatchCatalogueFolders(TFMain& main);
// The folder tree's rename of the folder to the name (ShellTreeEdited).
bool RenameFolderFromTree(TFMain& main, const QString& folder, const QString& name);
// One tick of TimerActRENAME.
void FollowingDeferredStep(TFMain& main);
// Internet favourites: "Criar nova Favorita", the watcher on TTFavCheck, the notice,
// the browser window and the desktop's browser.
class TFNewLink;
void BuildInternetFavourites(TFMain& main);
void btNewLinkClick(TFMain& main);
// Tests fill in the new-link window before it runs.
extern std::function<void(TFNewLink&)> newLinkHook;
// Starts a watcher run now (as a tick of TTFavCheck), with the requests' time limit.
void RunFavNetCheck(TFMain& main, int timeoutMs);
bool FavNetCheckRunning(TFMain& main);
// After the options dialog has set TTFavCheck again: the check-done flag follows it.
void FavNetTimerSettingApplied(TFMain& main);
// "Corrigir ligações de Favoritas" (main menu and tray menu).
void BuildLinkRepair(TFMain& main);
void VerficaLigacoesFavClick(TFMain& main);
// Contacts and the "Partilha" pages, sending and reading mail, the mail check.
void BuildSharing(TFMain& main);
// The send dialog and the send of these photo files, as "Enviar" does for a selection;
// parent owns the dialogs (the main window, or the editor sending its photo).
void SendFilesByMail(TFMain& main, const QStringList& files, QWidget* parent);
// The photo editor: its commands, and opening it on a list of photos (returns true when
// a save completed). Tests may replace the save dialog: (folder, proposed name, filters,
// selected filter in and out) -> chosen path, empty for a cancel.
void BuildEditor(TFMain& main);
bool OpenPhotoEditor(TFMain& main, const QStringList& files, int position, bool noFavourites);
using EditorSaveChooser = std::function<QString(const QString& folder, const QString& proposed,
                                                const QStringList& filters, int* filter)>;
void SetEditorSaveChooser(EditorSaveChooser chooser);

// Reads the hover-zoom settings again (first show, after the options dialog).
void ApplyHoverZoomSettings(TFMain& main);
// The hover-zoom delay in force, in seconds; -1 while it is off.
int HoverZoomDelay(TFMain& main);

// The options dialog from the menu and the tray (mainwindow_options.cpp). After a
// confirmation the window applies what changed, measured against the settings shown
// before the dialog opened.
void BuildOptions(TFMain& main);
void btOpcoesClick(TFMain& main);
struct ShownSettingsBefore
{
    QString thumbFilter;
    bool showExif = false;
    bool showHist = false;
};
void ApplyConfirmedOptions(TFMain& main, const ShownSettingsBefore& before);

// The window looks (mainwindow_skins.cpp): the look of the settings at start, and the
// look dialog from the menu and the tray.
void ApplyStartSkin(TFMain& main);
// The look the settings file asks for, put on the program before its windows are made
// (a missing file asks for the first look); returns the look's position.
int ApplyStartLook(const QString& settingsFile);
void BuildSkins(TFMain& main);
void btSkinsClick(TFMain& main);

// Import from folders, new storage and cameras, and disc burning (mainwindow_devices.cpp).
// Tests may replace the folder question, the file manager, the import window's set-up
// and the recorder list.
namespace devices {
class TFImportMedia;
}
void BuildDevices(TFMain& main);
// The source is a folder, or a camera as devices::CameraSourceText gives it.
void RunImport(TFMain& main, const QString& sourceFolder);
void NewStorageArrived(TFMain& main, const QString& root, const QString& name);
void SetImportSourceChooser(std::function<QString(TFMain&)> chooser);
void SetImportExplorer(std::function<void(const QString&)> explore);
void SetImportPreparer(std::function<void(devices::TFImportMedia&)> prepare);
void SetBurnRecorders(std::function<QStringList()> recorders);

} // namespace vevez
