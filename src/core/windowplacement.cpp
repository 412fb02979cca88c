/*
 * Saves and restores a window's placement as five keys of one settings section, and moves a saved
 * rectangle back onto the screens there are now. Reading uses sentinel defaults to tell a missing
 * key from a stored value, and writing stops at the first key that fails. Placement keeps the
 * saved rectangle while enough of its top strip shows on some screen; otherwise it centres the
 * window on the screen it overlaps most.
 */
#include "core/windowplacement.h"

#include "core/settings.h"

#include <climits>

namespace vevez {

namespace {

constexpr int kGripHeight = 30; // the top edge a user takes the window by
constexpr int kGripMinWidth = 100;
constexpr int kGripMinHeight = 20;

qint64 Area(const QRect& r)
{
    return r.isValid() ? qint64(r.width()) * r.height() : 0;
}

} // namespace

std::optional<WindowPlacement> ReadWindowPlacement(const QString& file, const QString& section)
{
    // INT_MIN marks a missing key, because negative coordinates are real values on a screen left
    // of or above the primary one.
    const int left = ReadSettingInt(file, section, QStringLiteral("Left"), INT_MIN);
    const int top = ReadSettingInt(file, section, QStringLiteral("Top"), INT_MIN);
    const int width = ReadSettingInt(file, section, QStringLiteral("Width"), -1);
    const int height = ReadSettingInt(file, section, QStringLiteral("Height"), -1);
    if (left == INT_MIN || top == INT_MIN || width <= 0 || height <= 0)
        return std::nullopt;
    WindowPlacement placement;
    placement.geometry = QRect(left, top, width, height);
    // Only "2" means maximized; a missing or different State reads as not maximized.
    placement.maximized = ReadSetting(file, section, QStringLiteral("State")) == QLatin1String("2");
    return placement;
}

bool WriteWindowPlacement(const QString& file, const QString& section,
                          const WindowPlacement& placement, QString* error)
{
    const QRect& g = placement.geometry;
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("Left"), QString::number(g.x())},
        {QStringLiteral("Top"), QString::number(g.y())},
        {QStringLiteral("Width"), QString::number(g.width())},
        {QStringLiteral("Height"), QString::number(g.height())},
        {QStringLiteral("State"), placement.maximized ? QStringLiteral("2") : QStringLiteral("0")}};
    for (const auto& [key, value] : values) {
        if (!WriteSetting(file, section, key, value, error))
            return false;
    }
    return true;
}

QRect PlaceOnScreens(const QRect& saved, const QList<QRect>& screens)
{
    if (screens.isEmpty() || !saved.isValid())
        return saved;
    const QRect grip(saved.x(), saved.y(), saved.width(), qMin(kGripHeight, saved.height()));
    const QRect* best = &screens.first();
    // Starting at zero with the first screen as best makes that screen win when no screen overlaps
    // the window at all.
    qint64 bestArea = 0;
    for (const QRect& screen : screens) {
        const QRect seen = screen.intersected(grip);
        // Example: for an 800-wide window whose grip shows only 20 pixels across on every screen,
        // the 100-pixel test fails and the window is moved.
        if (seen.width() >= qMin(kGripMinWidth, grip.width()) &&
            seen.height() >= qMin(kGripMinHeight, grip.height()))
            return saved;
        const qint64 area = Area(screen.intersected(saved));
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    // A 2560x1440 window brought to a 1920x1080 screen shrinks to 1920x1080 and fills it.
    QRect placed(QPoint(), saved.size().boundedTo(best->size()));
    placed.moveCenter(best->center());
    return placed;
}

} // namespace vevez
