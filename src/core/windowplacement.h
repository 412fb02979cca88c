#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// A window's position and size kept in a small placement file of its own (Left, Top,
// Width, Height and State in one section), and the rule that brings a placement saved on
// a screen that is no longer there back onto one that is.

namespace vevez {

struct WindowPlacement
{
    QRect geometry; // the window's inside, without the frame the window manager adds
    bool maximized = false;
};

// The placement kept in the section; none when a value is missing or not a number, or
// the size is not positive.
std::optional<WindowPlacement> ReadWindowPlacement(const QString& file, const QString& section);
bool WriteWindowPlacement(const QString& file, const QString& section,
                          const WindowPlacement& placement, QString* error = nullptr);

// Where a window saved at `saved` goes, given the available areas of the screens there
// are now: where it was while enough of its top edge (where it is taken hold of) lies on
// a screen; otherwise centred on the screen it overlaps most (the first one when it
// overlaps none), made no larger than that screen.
QRect PlaceOnScreens(const QRect& saved, const QList<QRect>& screens);

} // namespace vevez
