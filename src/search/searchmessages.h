#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The message boxes of the search windows. Tests put a recorder in place of the boxes
// so that a modal box never waits for a click that will not come.

namespace vevez::search {

using MessageSink = std::function<void(QMessageBox::Icon icon, const QString& text)>;

// Shows (or hands to the recorder) a box with an OK button; warnings and errors beep.
void ShowSearchMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text);
// Replaces the boxes; an empty sink restores them.
void SetSearchMessageSink(MessageSink sink);

} // namespace vevez::search
