#pragma once

// Wiring of the viewer, hover zoom, thumbnail size and favourites into the main window.
// Each is called once from the main window's create step, after the browser is built.

#include <QString>
#include <QStringList>

#include <functional>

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
// The music bar, the music panel and its player, music favourites.
void BuildMusic(TFMain& main);
class MusicPanel;
MusicPanel* MusicPanelOf(TFMain& main);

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
