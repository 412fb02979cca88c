#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProcess;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;

// "Gravação de CD/DVD": writes the chosen files to a data disc or an audio CD, or erases
// a rewritable disc, through the command-line burner named in the settings (by default
// the vevez-burn program that comes with Vevez). The options go to the burner in the list
// file "nc.clk" of the temporary folder; the burner runs in the background and the
// window reports its end.

namespace vevez::devices {

class TFBurn : public QDialog
{
    Q_OBJECT
public:
    TFBurn(const QString& iniFileName, const QString& tempFolder, QWidget* parent = nullptr);
    ~TFBurn() override;

    // Inputs, before showing.
    int MediaType = 0; // 0 CD, 1 DVD
    int BurnMode = 0;  // 1 audio, 0 data
    QStringList FileList;

    using Message = std::function<QMessageBox::StandardButton(
        QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)>;
    Message message;
    // The recorders offered, as "device: name" entries.
    std::function<QStringList()> recorders;
    // The burner used when the settings name none: vevez-burn beside the program.
    static QString DefaultBurner();

    QString listFile() const;
    bool burning() const;

    QComboBox* cbDevices = nullptr;
    QLineEdit* edTitulo = nullptr;
    QGroupBox* rgMedia = nullptr;
    QRadioButton *rbCD = nullptr, *rbDVD = nullptr;
    QLabel* lbTypeSave = nullptr;
    QComboBox* edSpeed = nullptr;
    QCheckBox *cbCloseSession = nullptr, *cbUnderRunProt = nullptr, *cbSimular = nullptr;
    QPlainTextEdit* strFiles = nullptr;
    QPushButton *btCancela = nullptr, *btBurn = nullptr;
    QToolButton* btErase = nullptr;
    QAction *Rpido1 = nullptr, *Extensivo1 = nullptr;
    QStatusBar* SB = nullptr;
    QLabel* mPanels[2] = {};

signals:
    // The burner has ended and its end was reported.
    void burnerFinished(int exitCode);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FormShow();
    void btBurnClick();
    void Erase(bool entire);
    void exeprgFinished();
    QString burnerProgram();
    QString chosenDrive();
    bool startBurner(const QString& program, const QStringList& arguments);
    QMessageBox::StandardButton say(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    QString mIniFileName;
    QString mTempFolder;
    bool mShown = false;
    QProcess* exeprg = nullptr;
    QByteArray mOutput;
};

} // namespace vevez::devices
