// A settings file that cannot be written (full disk, lost permission) must not go
// unnoticed: most writes are side effects of using the window (its size, a check mark)
// whose callers have nobody to tell, so the main window tells the user itself.

#include "mainwindow.h"

#include "core/settings.h"
#include "messages.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace vevez {

void TFMain::WatchSettingsWrites()
{
    QPointer<TFMain> window(this);
    auto lastShown = std::make_shared<QDateTime>();
    SetSettingsWriteFailureHandler([window, lastShown](const QString& file, const QString& why) {
        if (!window)
            return;
        // Posted, so the box never opens inside the caller's work (or off the GUI thread).
        QMetaObject::invokeMethod(
            window,
            [window, lastShown, file, why] {
                const QDateTime now = QDateTime::currentDateTimeUtc();
                if (!window || (lastShown->isValid() && lastShown->secsTo(now) < 60))
                    return;
                *lastShown = now;
                ShowMessage(window, QMessageBox::Warning,
                            QStringLiteral("Não foi possível gravar as definições em \"%1\":\n"
                                           "%2\n\nAs alterações às definições não serão "
                                           "lembradas no próximo arranque.")
                                .arg(QFileInfo(file).fileName(), why));
            },
            Qt::QueuedConnection);
    });
}

} // namespace vevez
