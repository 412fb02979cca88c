/*
 * Shows the program's modal message boxes, or answers them without a box. ShowMessage asks the
 * process-wide hook first, then the auto-confirm environment switch, and only then builds a real
 * QMessageBox with Portuguese button captions.
 */
#include "messages.h"

#include <QAbstractButton>

#include <utility>

namespace vevez {
namespace {
MessageHook& hook()
{
    // Function-local static, created on first use and shared by SetMessageHook and ShowMessage.
    static MessageHook instance;
    return instance;
}
} // namespace

void SetMessageHook(MessageHook newHook)
{
    hook() = std::move(newHook);
}

bool AutoConfirm()
{
    return qEnvironmentVariable("VEVEZ_TEST_AUTO_CONFIRM")
               .compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        const ButtonCaptions& captions)
{
    if (hook())
        return hook()(icon, text, buttons);
    // Answers Yes when Yes is offered, otherwise Ok, even if Ok is not among the buttons.
    if (AutoConfirm())
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    QMessageBox box(icon, QStringLiteral("Vevez"), text, buttons, parent);
    if (buttons.testFlag(QMessageBox::Yes))
        box.setDefaultButton(QMessageBox::Yes);
    const std::pair<QMessageBox::StandardButton, QString> kCaptions[] = {
        {QMessageBox::Yes, QStringLiteral("&Sim")},
        {QMessageBox::No, QStringLiteral("&Não")},
        {QMessageBox::Cancel, QStringLiteral("Cancelar")}};
    for (const auto& [which, caption] : kCaptions) {
        if (QAbstractButton* button = box.button(which))
            button->setText(caption);
    }
    // Applied after the default captions, so a caller's caption replaces "Sim", "Não" or
    // "Cancelar" for the same button.
    for (const auto& [which, caption] : captions) {
        if (QAbstractButton* button = box.button(which))
            button->setText(caption);
    }
    return QMessageBox::StandardButton(box.exec());
}

} // namespace vevez
