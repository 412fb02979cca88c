#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The program's modal message boxes (title "Vevez", Portuguese text). Tests answer them
// through a hook instead of a person; VEVEZ_TEST_AUTO_CONFIRM=yes answers Yes/OK for
// runs of the real program without anybody at the screen.

namespace vevez {

using MessageHook = std::function<QMessageBox::StandardButton(
    QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)>;

// Replaces the box by the hook (empty hook: real boxes again).
void SetMessageHook(MessageHook hook);

// Captions replace the usual "Sim"/"Não"/"Cancelar" of the named buttons, for choices
// that read better as actions; the hook still answers with the standard button.
using ButtonCaptions = QList<std::pair<QMessageBox::StandardButton, QString>>;
QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        const ButtonCaptions& captions = {});

// True when VEVEZ_TEST_AUTO_CONFIRM asks for unattended answers.
bool AutoConfirm();

} // namespace vevez
