/*
 * Keeps one process-wide handler for the sharing windows' message boxes. SharingMessage calls that
 * handler when one is set; otherwise it runs a modal box titled "Vevez" and returns the button
 * that was pressed.
 */
#include "sharing/sharingmessages.h"

namespace vevez {

namespace {
SharingMessenger gMessenger;
}

void SetSharingMessenger(SharingMessenger messenger)
{
    gMessenger = std::move(messenger);
}

QMessageBox::StandardButton SharingMessage(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons)
{
    if (gMessenger)
        return gMessenger(parent, icon, text, buttons);
    QMessageBox box(icon, QStringLiteral("Vevez"), text, buttons, parent);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace vevez
