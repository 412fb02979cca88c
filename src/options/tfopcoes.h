#pragma once

#include "optionsvalues.h"

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

// The options dialog: reads every value when shown, checks and writes them all on "&Ok",
// writes nothing on "&Cancelar". The mail passwords go to the desktop's keyring.

namespace vevez {

class TFOpcoes : public QDialog
{
    Q_OBJECT
public:
    // effectNames: the slideshow transition effects, in number order.
    explicit TFOpcoes(const QStringList& effectNames, QWidget* parent = nullptr);

    QString IniFileName;
    // Error boxes; the main window routes them through its own message boxes, tests
    // answer them. The default shows real boxes.
    std::function<void(const QString& text)> message;

    // The handlers, named as the rest of the program refers to them.
    void FormShow();
    void btOKClick();
    void btCancelaClick();
    void cbEXIFClick();
    void cbUsarSomFavClick();
    void btSoundFavClick();
    void cbPartilhadasClick();

    QTabWidget *PageC = nullptr, *PageNet = nullptr;
    QWidget *TSGeral = nullptr, *TabSheet3 = nullptr, *TSNet = nullptr, *TabSheet1 = nullptr,
            *TabSheet2 = nullptr;
    QCheckBox *cbEXIF = nullptr, *cbHist = nullptr, *cbViewFastRAW = nullptr, *cbAutoZoom = nullptr,
              *cbStartMusic = nullptr;
    QLineEdit* edAutoZoom = nullptr;
    QComboBox *cbCompThumb = nullptr, *cbCompVisu = nullptr;
    QLineEdit *dcPS = nullptr, *dcNero = nullptr;
    QToolButton *btPS = nullptr, *btNero = nullptr;
    QSpinBox *Slides_Transicao = nullptr, *Slides_TransicaoEFX = nullptr;
    QCheckBox *cb_SlidesStop = nullptr, *cbTransAleatorio = nullptr;
    QComboBox* cbTransitions = nullptr;
    QComboBox* dcMonitFavNet = nullptr;
    QCheckBox* cbUsarSomFav = nullptr;
    QLineEdit *edSoundFav = nullptr, *edUltima = nullptr;
    QPushButton* btSoundFav = nullptr;
    QCheckBox *cbPartilhadas = nullptr, *cbCopyright = nullptr, *cbSendOriginal = nullptr;
    QGroupBox *gbSize = nullptr, *gbCopyright = nullptr;
    QLineEdit *edLargMax = nullptr, *edAltMax = nullptr, *edDPI = nullptr, *edJPEG = nullptr,
              *edTextoCopyright = nullptr;
    QComboBox* edTextoCopyrightCor = nullptr;
    QLineEdit *edSMTPServer = nullptr, *edSMTPPort = nullptr, *edSMTPUsername = nullptr,
              *edSMTPPassword = nullptr, *edSMTPMail = nullptr, *edSMTPName = nullptr,
              *edPOP3Server = nullptr, *edPOP3Port = nullptr, *edPOP3Username = nullptr,
              *edPOP3Password = nullptr;
    QToolButton *btShowSMTPPassword = nullptr, *btShowPOP3Password = nullptr;
    QComboBox* dcMonitMail = nullptr;
    QPushButton *btOK = nullptr, *btCancela = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildGeral();
    QWidget* BuildSlides(const QStringList& effectNames);
    QWidget* BuildMonitor();
    QWidget* BuildMail();
    OptionsValues Gather() const;
    // Puts changed passwords into the keyring; false (after telling the user) when that
    // cannot be done, so nothing is written.
    bool StorePasswords(const OptionsValues& values);

    bool mLoaded = false;
    // What the keyring held when the dialog opened (or what an older settings file
    // still held in clear), to know which passwords the user changed.
    QString mSmtpPasswordLoaded, mPop3PasswordLoaded;
    QString mSmtpAccountLoaded, mPop3AccountLoaded; // "user@host:port" when loaded
    bool mClearPasswordsInFile = false;
};

} // namespace vevez
