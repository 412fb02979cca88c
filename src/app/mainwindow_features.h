#pragma once

// Wiring of the viewer, hover zoom, thumbnail size and favourites into the main window.
// Each is called once from the main window's create step, after the browser is built.

namespace vevez {

class TFMain;

void BuildViewer(TFMain& main);
void BuildFavourites(TFMain& main);
// Lists the selected favourite folder's favourites in IVThumb.
void ShowFavouriteFolder(TFMain& main);
// Pauses (false) or resumes (true) the hover zoom around long commands.
void SetHoverZoomActive(TFMain& main, bool on);
// The music bar, the music panel and its player, music favourites.
void BuildMusic(TFMain& main);
class MusicPanel;
MusicPanel* MusicPanelOf(TFMain& main);

} // namespace vevez
