#pragma once

#include <QPixmap>
#include <QSize>

// Puts a window look on the whole program, and draws the pictures that preview a look.

namespace vevez {

// skinning on: the look at the position (outside 0 ... 9: look 0); off: the platform's
// own look. styledMenus: the flat styled menus instead of the platform's. Takes effect
// at once in every open window.
void ApplyLook(bool skinning, int position, bool styledMenus);

// What ApplyLook last applied: -1 for the platform's own look.
int AppliedLook();
bool AppliedStyledMenus();

// A small window (menu, tool bar, bar header, tabs, tree, grid, buttons, slider,
// progress bar) drawn with the look's real style sheet and palette, scaled to size.
QPixmap RenderLookPreview(int position, const QSize& size);

} // namespace vevez
