#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

// The message boxes of the sharing windows. The main window routes them through the
// program's own boxes (which tests answer); without that, plain boxes are shown.

namespace vevez {

using SharingMessenger = std::function<QMessageBox::StandardButton(
    QWidget* parent, QMessageBox::Icon icon, const QString& text,
    QMessageBox::StandardButtons buttons)>;

void SetSharingMessenger(SharingMessenger messenger);
QMessageBox::StandardButton SharingMessage(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);

} // namespace vevez
