#pragma once

#include "editor/documentstroke.h"
#include "editor/paintengine.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;

namespace vevez {
class PhotoView;
}

namespace vevez::editor {

class HSVBox;
class TFEditPhotos;

// The "Pincéis" tab of the editor: the mouse tools of the working view, the brush and its
// modes, and red-eye correction. It drives the brush over the window's document and view.
class BrushesPanel : public QObject
{
    Q_OBJECT

public:
    enum class Tool { Paint, Zoom, SelectRectangle, SelectArea, MoveLayer };

    explicit BrushesPanel(TFEditPhotos& window);

    // The open dialog for brush, texture and clone pictures: the chosen file, empty when
    // cancelled. By default the platform's dialog; tests answer it.
    void setImageChooser(std::function<QString(QWidget* parent)> chooser);

    Tool tool() const { return mTool; }
    PaintMode paintMode() const { return mMode; }
    // True while no stroke runs (also while the last dabs of a released stroke are
    // still being painted it is false).
    bool engineIdle() const { return mIdle; }
    // What a stroke started now hands the engine.
    BrushSettings strokeSettings() const;
    // Paints whatever a released stroke still has queued, at once (before an undo).
    void finishStroke();

    void SelectTool(QToolButton* button);
    void PageC_RightChange();
    // The working view gets the mouse interaction of the tool when "Pincéis" shows.
    void applyToolToView();

    // The controls, by their design names.
    QWidget* TS_Pinceis = nullptr;
    QGroupBox* Panel5 = nullptr;
    QSlider *SpinEdit_BrushRadius = nullptr, *SpinEdit_BrushOpacity = nullptr,
            *SpinEdit_BrushFeather = nullptr;
    QCheckBox *cbRotateBrush = nullptr, *CheckBox_LargeSteps = nullptr,
              *rgBrushKind_Normal = nullptr, *rgBrushKind_File = nullptr,
              *CheckBox_PaintOnlyOnce = nullptr, *CheckBox_EnableAlpha = nullptr;
    PhotoView* IVBrush = nullptr;
    QPushButton* btBrush = nullptr;
    QTabWidget* PageC_PinceisMode = nullptr;
    QWidget *TS_Cor = nullptr, *TS_Textura = nullptr, *TS_Retocar = nullptr, *TS_Apagar = nullptr,
            *TS_Clone = nullptr, *TSRedEye = nullptr;
    QComboBox *ComboBox_BlendMode1 = nullptr, *ComboBox_BlendMode2 = nullptr;
    QFrame* ShapeColor = nullptr;
    HSVBox* HSVBox1 = nullptr;
    PhotoView *IVTextura = nullptr, *IEClone = nullptr;
    QPushButton *btTextura = nullptr, *btClone = nullptr, *btRedEyes = nullptr;
    QGroupBox *RadioGroup_Retouch = nullptr, *RadioGroup_LayerEditMode = nullptr;
    QButtonGroup *retouchItems = nullptr, *layerEditItems = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton *ToolButton_paint = nullptr, *ToolButton_zoom = nullptr,
                *ToolButton_Select = nullptr, *ToolButton_Select_area = nullptr,
                *ToolButton_MoveLayer = nullptr;

public slots:
    void btRedEyesClick();
    void btBrushClick();
    void btTexturaClick();
    void btCloneClick();

private:
    void buildPage();
    void buildModeTabs();
    void buildToolBar();
    void PageC_PinceisModeChange();
    QWidget* buildModeRows();
    void placeModeButtons();
    void widenColumn();
    void setSwatch(const QColor& colour);
    QImage readPicture(PhotoView* into);
    void StartStroke(const QPointF& at);
    void moveStroke(const QPointF& at);
    void StopStroke();
    void drain();
    void showChanged(const QRect& area);

    TFEditPhotos& mWindow;
    std::function<QString(QWidget*)> mChooseImage;
    Tool mTool = Tool::Paint;
    PaintMode mMode = PaintMode::Blur;
    bool mIdle = true;
    bool mReleased = false;
    QColor mColour = Qt::red;
    QImage mTexture, mClone;
    QPoint mCloneOrigin{-1, -1};
    // The mode tabs' own tab row is replaced by these, in rows that fit the column.
    std::vector<QToolButton*> mModeButtons;
    DocumentStroke mStroke;
    QTimer mDrain;
};

} // namespace vevez::editor
