#pragma once

#include "importjob.h"
#include "importscan.h"

#include <QDialog>
#include <QHash>
#include <QMessageBox>
#include <QString>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace vevez {
class ThumbView;
}

// "Importar ficheiros": scans a folder of a card, a storage device or a camera for
// photos, shows them as thumbnails and copies the chosen ones into a new folder under the
// base folder, under their own names or names from a numbered mask.

namespace vevez::devices {

class TFImportMedia : public QDialog
{
    Q_OBJECT
public:
    // The settings file (VEVEZ.INI); the placement file "impquira.ini" lives beside it.
    explicit TFImportMedia(const QString& iniFileName, QWidget* parent = nullptr);
    ~TFImportMedia() override;

    // Inputs, before showing: the folder to scan, or a source of another kind (a camera)
    // with its reader; SourceCaption names it in the status bar.
    QString SourceFolder;
    ScanSource source;
    SourceReader reader;
    SourceProbe probe;
    // Output: the folder the files were imported into, empty unless an import completed.
    QString DestinationFolder;

    using Message = std::function<QMessageBox::StandardButton(
        QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)>;
    Message message;
    // Opens the destination in the desktop's file manager.
    std::function<void(const QString& folder)> explore;
    // The browse button of the base folder; empty when cancelled.
    std::function<QString(const QString& current)> chooseBase;

    bool scanning() const { return mScan.isRunning(); }
    bool importing() const { return mJob.isRunning(); }
    int foundCount() const { return mFoundCount; }

    QTabWidget* PageC = nullptr;
    QWidget *TS1 = nullptr, *TS2 = nullptr;
    ThumbView* IVThbImp = nullptr;
    QLineEdit* edPastaBase = nullptr;
    QToolButton* btPastaBase = nullptr;
    QComboBox* edPasta = nullptr;
    QLineEdit* edNome = nullptr;
    QLabel* lbNome = nullptr;
    QGroupBox *rgNomes = nullptr, *gbNomes = nullptr;
    QRadioButton *rbOriginais = nullptr, *rbAlterar = nullptr;
    QLineEdit* edMascara = nullptr;
    QSpinBox* edSeqName = nullptr;
    QLabel *lbSel = nullptr, *lbEspacoNec = nullptr, *lbName = nullptr;
    QProgressBar* pbar = nullptr;
    QPushButton* btImportar = nullptr;
    QLabel *lbTotF = nullptr, *lbMB = nullptr;
    QPushButton *btNenhum = nullptr, *btTodos = nullptr, *btCancelar = nullptr, *btClose = nullptr;
    QStatusBar* SB = nullptr;
    QLabel* mPanels[2] = {};

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FormShow();
    void ScanFinished(bool cancelled, const QString& error);
    void PageCChange();
    void rgNomesClick();
    void edPastaChange();
    void btImportarClick();
    void ImportFinished(const ImportReport& report);
    void btCancelarClick();
    QList<int> selectedRows() const;
    qint64 selectedBytes() const;
    void writeSettings();
    void savePlacement();
    QMessageBox::StandardButton say(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    QString mIniFileName;
    bool mShown = false;
    int mFoundCount = 0;
    double mTotalBytes = 0;
    QHash<QString, qint64> mSizes;
    QString mPendingDestination;
    int mPendingTotal = 0;
    ImportScan mScan;
    ImportJob mJob;
};

// "Novo dispositivo": asks whether to import from the storage device just connected.
class TFNewStorage : public QDialog
{
    Q_OBJECT
public:
    // `device` names what arrived (shown under the question).
    explicit TFNewStorage(const QString& device, QWidget* parent = nullptr);

    QPushButton *btCancela = nullptr, *btIniciar = nullptr;
    QLabel* lbDevice = nullptr;
};

} // namespace vevez::devices
