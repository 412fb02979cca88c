#pragma once

#include "slidedocument.h"

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTableWidget;
class QTimer;

// The slideshow editor: creates a slideshow from the selected photos or changes a
// document, with each photo's transition, duration, luminosity and fit, a title and a
// background music file; it also deletes documents.

namespace vevez::slideshow {

class SlideMusic;
class SlidePictureView;

class TFNewSlide : public QDialog
{
    Q_OBJECT
public:
    explicit TFNewSlide(QWidget* parent = nullptr);
    ~TFNewSlide() override;

    // Message boxes; tests answer them. The default shows real boxes.
    using Message = std::function<QMessageBox::StandardButton(
        QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)>;
    Message message;
    // Asks for the background music file (OpenM); empty when cancelled.
    std::function<QString()> chooseMusic;

    // Before showing: a new slideshow from the photos, or the document to change.
    void OpenNew(const QStringList& photos, const QString& slideshowsFolder);
    void OpenDocument(const QString& documentPath, const QString& slideshowsFolder);

    QString documentPath() const { return mDocumentPath; }
    const QStringList& photoList() const { return mPhotos; }
    const QList<SlideEffect>& effects() const { return mEffects; }
    int currentRow() const;

    QLineEdit *edTitulo = nullptr, *edSound = nullptr;
    QPushButton *btSoundFav = nullptr, *btOuvir = nullptr;
    QTableWidget* sgFiles = nullptr;
    SlidePictureView* ImgPreview = nullptr;
    QLabel* lbSize = nullptr;
    QComboBox* cbTransitions = nullptr;
    QCheckBox* cbTransAleatorio = nullptr;
    QSpinBox* Slides_TransicaoEFX = nullptr;
    QComboBox* cbLum = nullptr;
    QCheckBox* cbAjustarMonitor = nullptr;
    QPushButton *btAllEFX = nullptr, *btTestTrans = nullptr, *btDelFoto = nullptr,
                *btDelete = nullptr, *btCancela = nullptr, *btCriar = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    SlideMusic* MPlayerSlides = nullptr;

    // The picture loader of the preview: at most 150 x 150 pixels.
    static QImage LoadPreview(const QString& file);

private:
    QWidget* BuildSoundGroup();
    QWidget* BuildEffectControls();
    void FillRows();
    void ShowRow(int row);
    SlideEffect* CurrentEffect();

    void cbTransitionsChange();
    void cbTransAleatorioClick();
    void Slides_TransicaoEFXChange();
    void cbLumChange();
    void cbAjustarMonitorClick();
    void btAllEFXClick();
    void btDelFotoClick();
    void btTestTransClick();
    void btSoundFavClick();
    void edSoundChange();
    void btOuvirClick();
    void btCriarClick();
    void btDeleteClick();
    void SetListening(bool listening);

    QStringList mPhotos;
    QList<SlideEffect> mEffects;
    QString mDocumentPath;
    QString mFolder;
    bool mShowingRow = false; // the row-display guard
    QTimer* mTestBack = nullptr;
};

} // namespace vevez::slideshow
