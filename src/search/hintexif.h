#pragma once

#include <QWidget>

class QCheckBox;
class QTimer;

// FHintEXIF: the balloon that tells a disk search is running and how to stop it. It
// closes by itself after 15 seconds; "Não voltar a mostrar esta mensagem." turns it off
// in the settings.

namespace vevez::search {

class TFHintEXIF : public QWidget
{
    Q_OBJECT

public:
    explicit TFHintEXIF(const QString& settingsFile, QWidget* parent = nullptr);

    // Whether the settings allow the hint ("ParamsEXIF"/"ShowHint" not "FALSE").
    static bool Wanted(const QString& settingsFile);
    // Shown 260 pixels right of and 70 below the top-left corner of the window.
    void popUp(QWidget* mainWindow);

signals:
    void stopRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString mSettingsFile;
    QCheckBox* mNotShow;
    QTimer* mTimer;
};

} // namespace vevez::search
