#pragma once

#include "browse/viewer/tfview.h"
#include "editor/editdocument.h"
#include "editor/photosave.h"

#include <QDialog>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QTableWidget;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace vevez {
class PhotoView;
}

namespace vevez::editor {

class BrushesPanel;
class CurvesEditor;
class CurvesPreview;
class EditView;
class EditorBar;
struct EffectsControls;

// What the editor needs from the rest of the program, handed in by the main window.
struct EditorServices
{
    // Favourites, progress, decoding, wallpaper: as the viewer has them.
    ViewerServices viewer;
    // The save dialog: (initial folder, proposed name, filters, selected filter in and
    // out) -> the chosen path, empty when cancelled. By default the platform's dialog.
    std::function<QString(QWidget* parent, const QString& folder, const QString& proposed,
                          const QStringList& filters, int* filter)>
        chooseSaveFile;
    // The format's options (quality, compression) before writing; by default a dialog.
    std::function<void(QWidget* parent, SaveSettings& settings)> formatOptions;
    // The catalogue, whose row and thumbnail follow a saved file (may be invalid).
    QSqlDatabase catalogue;
    // Where undo snapshots beyond the memory budget go (the program's tmpdir).
    QString spillFolder;
    // EXIF Software of saved photos.
    QString software = QStringLiteral("Vevez");
    // The curve file dialogs: (save rather than open, initial folder) -> the chosen path,
    // empty when cancelled. By default the platform's dialogs for ".fcc" files.
    std::function<QString(QWidget* parent, bool save, const QString& folder)> chooseCurveFile;
    // "Nova camada de um ficheiro": the open dialog -> the chosen path, empty when
    // cancelled. By default the platform's dialog.
    std::function<QString(QWidget* parent)> chooseLayerFile;
    // The "plugins" folder of the home folder; by default the one beside IniFileName.
    QString pluginsFolder;
    // "Classificar" -> "Partilhar": sends the photo file by e-mail (the send dialog).
    std::function<void(QWidget* parent, const QString& file)> sharePhoto;
};

// Widens a column of a splitter to `need` pixels, taking the room from the pane before
// it (which keeps at least 250 pixels).
void WidenColumn(QWidget* column, int need);

// "Editar fotos": one photo changed with undo and redo, saved under a new name.
class TFEditPhotos : public QDialog
{
    Q_OBJECT

public:
    explicit TFEditPhotos(EditorServices services, QWidget* parent = nullptr);
    ~TFEditPhotos() override;

    // The inputs, set before the window is shown, and the output.
    QString IniFileName;
    QString FileName;
    QStringList FileList;
    int FileIndex = 0;
    bool NoFavourites = false;
    bool StayOnTop = false;
    bool FastRaw = false;
    bool Saved = false;
    QString SavedFile; // the last file written, and the photo it was made from
    QString SavedFrom;

    // Message boxes go through these; tests answer them instead of a person.
    void setErrorReporter(std::function<void(const QString&)> reporter);
    void setQuestion(
        std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)>
            question);

    EditDocument& document() { return *mDoc; }
    bool changed() const { return mChanged; }
    QString currentFile() const;
    // The reference view's picture (the photo as loaded, turned by the toolbar only).
    QImage referenceImage() const;

    // The controls, by their design names.
    QStatusBar* SBar = nullptr;
    QLabel* mPanels[4] = {};
    QProgressBar* PBar = nullptr;
    QToolBar* TBar = nullptr;
    QToolButton *btWallpaper = nullptr, *btPS = nullptr, *btFav = nullptr, *btUndo = nullptr,
                *btRedo = nullptr, *btNormalSize = nullptr, *btAdjustSize = nullptr,
                *btRotateLeft = nullptr, *btRotateRight = nullptr, *btPrevious = nullptr,
                *btNext = nullptr, *btFechar = nullptr;
    EditorBar *JvXEfeitos = nullptr, *JvXSizes = nullptr, *JvXSave = nullptr;
    QTabWidget *PageEfeitos = nullptr, *PageRes = nullptr, *PageC_Right = nullptr;
    QWidget *TSResize = nullptr, *TSCut = nullptr, *TSRotateFree = nullptr, *TS_Camadas = nullptr,
            *TS_Canais = nullptr, *TS_Pinceis = nullptr;
    QLineEdit *edResAltura = nullptr, *edResLargura = nullptr, *edGraus = nullptr, *edDPI = nullptr;
    QCheckBox *cbResProp = nullptr, *cbAreaCorte = nullptr;
    QComboBox* dxResFilter = nullptr;
    QPushButton *btResize = nullptr, *btExecCut = nullptr, *btRotate = nullptr,
                *btSavePhoto = nullptr;
    QSplitter* splitFotos = nullptr;
    QFrame *PanelEdit = nullptr, *PanelBottom = nullptr;
    EditView* IEViewEdit = nullptr;
    PhotoView* IEView = nullptr;
    PhotoView *ImvChannel[3] = {}, *ImvRGB[3] = {};
    QTabWidget *PageHSV = nullptr, *PageRGB = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu *PopMnuFav = nullptr, *MnuFavoritas = nullptr, *Efeitos1 = nullptr;
    QAction *mnuGravar = nullptr, *mnuFull_RAW = nullptr, *PasteClipboard = nullptr,
            *mnuPartilhar = nullptr;
    QTimer* TimerFit = nullptr;

    // Colour curves: the "Curvas" tab, shown over the working view and applied when saving.
    QWidget* TS_Curvas = nullptr;
    CurvesEditor* RGBCurves = nullptr;
    QComboBox* cbRGBCanais = nullptr;
    QPushButton* btCurves = nullptr;
    QMenu* PMnuCanais = nullptr;
    QTimer* TimerCurves = nullptr;
    CurvesPreview* curvesPreview() const { return mCurvesPreview; }

    // Effects controls and commands (the "Efeitos" bar and menu).
    EffectsControls& effects() { return *mEffects; }
    // The "Pincéis" tab: tools, brush and red-eye correction.
    BrushesPanel& brushes() { return *mBrushes; }

    // Layers: the "Camadas" tab and menu (tfeditphotos_layers.cpp), the "Plugins" menu.
    QPushButton *btDuplLayer = nullptr, *btNewLayer = nullptr, *btLayerFile = nullptr,
                *btMergeLayers = nullptr, *btLayerDelete = nullptr, *btLayerUp = nullptr,
                *btLayerDown = nullptr;
    QComboBox* cbLayerOper = nullptr;
    QSlider* tbLayerTransp = nullptr;
    QTableWidget* grdLayers = nullptr;
    QMenu *Camadas1 = nullptr, *PluginsMenu = nullptr;
    QAction *mnuLayerEmpty = nullptr, *mnuLayerFile = nullptr, *mnuDuplLayer = nullptr,
            *mnuDelLayer = nullptr, *mnuMergeLayers = nullptr;
    // Puts the working view into dragging the current layer ("Mover camada").
    void selectMoveLayerTool();
    // A new layer on top of the others, made current and ready to be dragged.
    void addLayerToMove(const Layer& layer);

public slots:
    void btUndoClick();
    void btRedoClick();
    void btNormalSizeClick();
    void btAdjustSizeClick();
    void btRotateLeftClick();
    void btRotateRightClick();
    void btResizeClick();
    void btExecCutClick();
    void btRotateClick();
    // Returns true when a file was written.
    bool btSavePhotoClick();
    void btWallpaperClick();
    void btPSClick();
    void CopiarparaClipboard1Click();
    void PasteClipboardClick();
    void mnuFull_RAWClick();
    void TimerFitTimer();
    // Sends the photo by e-mail: the version saved from it, or the photo itself.
    void mnuPartilharClick();
    // Loads the previous or next photo of the list.
    void stepPhoto(bool forward);
    // The "Opções" menu of the "Curvas" tab.
    void ReprCanaisbase1Click();
    void Ler1Click();
    void Gravar1Click();
    void Gamma1Click();
    void Linear1Click();
    // Escape and a caller's close request ask about unsaved changes first.
    void reject() override;
    // Layers.
    void mnuDuplLayerClick();
    void mnuLayerEmptyClick();
    void mnuLayerFileClick();
    void mnuDelLayerClick();
    void mnuMergeLayersClick();
    void btLayerUpClick();
    void btLayerDownClick();
    void grdLayersClickCell(int row, int column);
    void cbLayerOperChange(int index);
    void tbLayerTranspChange(int value);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class BrushesPanel; // drives the document, the view and the undo buttons

    void buildWindow();
    QWidget* buildLeftColumn();
    QWidget* buildRightColumn();
    void buildMenus();
    void buildEffects();
    void buildEffectsMenu(QMenu* menu);
    void fillFavouriteMenu(QMenu* menu, bool withProgress);
    void Favoritas_Click(int star);

    void loadPhoto(bool first);
    void makeChannelPictures();
    void showWorkingImage();
    void RefreshUndoButtons();
    void RefreshSizeFields();
    void AfterImageChange();
    void ShowZoom();
    void fitViews(bool fit);
    void openBar(EditorBar* bar);
    void openEffectsTab(QWidget* tab);
    // Runs an operation on the current layer: nothing (and `failure` shown) when it
    // gives no picture.
    bool runOperation(const std::function<std::optional<QImage>(const QImage&)>& operation,
                      const QString& failure = {});
    bool askToSaveChanges(bool withCancel);
    void reportError(const QString& text);
    QMessageBox::StandardButton ask(const QString& text, QMessageBox::StandardButtons buttons);
    void restorePlacement();
    void savePlacement();
    void buildCurves(QTabWidget* pages);
    void resetCurvesForPhoto();
    void RGBCurvesChangeCurve();
    void TimerCurvesTimer();
    // The current layer as it is written: with the curves applied.
    QImage curvedForSaving() const;
    // Layers and plug-ins.
    void buildLayersTab();
    void buildLayersMenu(QMenu* menu);
    void buildPluginsMenu();
    void ShowLayerProperties();
    void RebuildLayerGrid();
    void SelectLayer(int index);
    void addLayerFromFile(const QString& path);
    void moveCurrentLayer(int by);
    void setSavingEnabled(bool enabled);
    void scheduleRedraw();

    EditorServices mServices;
    std::unique_ptr<EditDocument> mDoc;
    std::unique_ptr<EffectsControls> mEffects;
    BrushesPanel* mBrushes = nullptr; // a child of the window
    std::function<void(const QString&)> mErrorReporter;
    std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)>
        mQuestion;
    int mIndex = 0;
    bool mChanged = false;
    bool mFitEdit = false, mFitReference = false;
    bool mLoading = true;
    bool mShown = false;
    bool mClosing = false;
    bool mFastRawCaptionState = false;
    bool mPlacementSaved = false;
    double mProportion = 0;
    QString mSaveFolder;
    // The resolution the opened photo states (0: none); a save keeps the photo's own
    // while "Resolução (dpi)" still shows it.
    int mStatedDpi = 0;
    CurvesPreview* mCurvesPreview = nullptr;
    QString mCurveFolder;
    QTimer* mRedraw = nullptr;
    bool mPluginsBuilt = false;
};

} // namespace vevez::editor
