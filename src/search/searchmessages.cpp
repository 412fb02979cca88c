/*
 * Sends search messages to an installed sink when there is one. Otherwise it beeps for warnings
 * and errors and shows a modal box.
 */
#include "searchmessages.h"

#include <QApplication>

namespace vevez::search {
namespace {

MessageSink& sink()
{
    static MessageSink instance;
    return instance;
}

} // namespace

void SetSearchMessageSink(MessageSink newSink)
{
    sink() = std::move(newSink);
}

void ShowSearchMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    if (sink()) {
        sink()(icon, text);
        return;
    }
    if (icon == QMessageBox::Warning || icon == QMessageBox::Critical)
        QApplication::beep();
    // The texts keep the "\r" line breaks they are written with.
    QString shown = text;
    // "\r\n" is replaced first so that it gives one line break, not two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QMessageBox box(icon, QStringLiteral("Vevez"), shown, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace vevez::search
