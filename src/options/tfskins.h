#pragma once

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QString>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// The choice of window look ("Ambiente de trabalho"): the ten looks by name with a
// preview of each, and the two switches for no look at all and for standard menus.

namespace vevez {

class TFSkins : public QDialog
{
    Q_OBJECT
public:
    explicit TFSkins(QWidget* parent = nullptr);

    // Inputs: the settings file and the look in use; output: the chosen look.
    QString IniFileName;
    int StartChoice = 0;
    int Chosen = -1;

    void FormShow();
    void lbNamesClick();
    void lbNamesDblClick();
    void btOKClick();
    void btCancelaClick();

    QListWidget* lbNames = nullptr;
    QLabel* Skin = nullptr;
    QCheckBox *noSkin = nullptr, *dxNoXPMenus = nullptr;
    QPushButton *btOK = nullptr, *btCancela = nullptr;
    // The preview pictures, by position, drawn from the looks' own sheets.
    QList<QPixmap> BMPList;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPreview(int position);
    bool mShown = false;
};

} // namespace vevez
