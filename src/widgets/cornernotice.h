#pragma once

#include <QString>

#include <functional>

class QDialog;
class QGridLayout;

// The notices that slide up in the bottom right corner of the screen (changed internet
// favourites, new mail): frameless with a caption of their own, rising from the bottom
// edge, with an optional sound once they are up.

namespace vevez {

// Makes a notice frameless, with its window title drawn as a caption line of its own
// (window managers would otherwise add window buttons), and returns the grid for its
// content. Call after the object name and title are set.
QGridLayout* FramelessNoticeLayout(QDialog* notice);

// Puts the notice at the bottom right corner of its screen with only its top 30 pixels
// showing: where the slide starts.
void PlaceNoticeLow(QDialog* notice);

// Slides the notice up from the bottom of its screen until all its 150 pixels show,
// without holding the event loop, then calls risen (unless the notice went first).
void SlideNoticeUp(QDialog* notice, const std::function<void()>& risen);

// Plays the sound file for the notice (nothing when it is empty or not a file).
void PlayNoticeSound(QDialog* notice, const QString& soundFile);

} // namespace vevez
