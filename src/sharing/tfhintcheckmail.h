#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace vevez {

// The new-mail notice: rises from the bottom right corner of the screen with the number of
// messages waiting (and the chosen sound), offers to open the mail window and closes by
// itself after ten seconds.
class TFHint_CheckMail : public QDialog
{
    Q_OBJECT

public:
    TFHint_CheckMail(const QString& settingsFile, int count, QWidget* parent = nullptr);
    bool viewChosen() const { return mView; }

    QLabel *lbTot = nullptr, *lbTxt = nullptr;
    QLabel* lbCaption = nullptr; // the caption, drawn by the notice itself
    QPushButton *btView = nullptr, *btOK = nullptr;
    QTimer *TimerShow = nullptr, *TimerDown = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rise();

    QString mSettingsFile;
    int mCount = 0;
    bool mView = false;
    bool mShown = false;
};

// "Mensagem de Correio nova!" for one, "Mensagens de Correio novas!" otherwise.
QString NewMailText(int count);

} // namespace vevez
