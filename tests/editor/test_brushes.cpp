// The editor's "Pincéis" tab on a real photo, offscreen: the tool buttons and brush boxes,
// the settings a stroke takes, strokes made with the mouse on the working view (one undo
// step each, continuous, clipped at the edge), and red-eye correction of marked circles.

#include "apptest.h"
#include "browse/viewer/photoview.h"
#include "editor/brushespanel.h"
#include "editor/editview.h"
#include "editor/hsvbox.h"
#include "editor/redeye.h"
#include "editor/tfeditphotos.h"
#include "editorwindow.h"
#include "support/tempdir.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vevez;
using namespace vevez::editor;

namespace {

// A mouse event on the view at a picture point.
void Mouse(EditView* view, QEvent::Type type, const QPointF& picturePoint,
           Qt::MouseButton button = Qt::LeftButton)
{
    // Callers give points in picture coordinates; fromPicture maps them to view widget
    // coordinates, so the same picture point is hit whatever the zoom or scroll of the view.
    const QPointF at = view->fromPicture(picturePoint);
    // A release reports no button still held, while a press or a move reports the given one. With
    // the move's own button left as NoButton below, a move sent this way is a drag with the button
    // down.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, at, view->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // sendEvent delivers at once, so the view has handled the event before Mouse returns and the
    // next step can check its effect.
    QCoreApplication::sendEvent(view, &event);
}

} // namespace

// Each test gets a fresh temporary folder holding one photo and a settings file, with the editor
// window shown on that photo and its Pincéis tab current.
class BrushesTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        const QString photo = write("fotos/IMG_0001.JPG", FixtureBytes("Reagan.jpg"));
        // This settings file is the one passed to ShowEditorOn below, and it holds only this Sizes
        // entry.
        write("home/VEVEZ.INI", "[Sizes]\nViewActualSize=No\n");
        EditorServices services;
        // Undo snapshots that overflow memory are written to the spill folder, which sits inside
        // the test's temporary folder.
        services.spillFolder = path("home");
        // The first callback collects messages and the second collects questions and always
        // answers No. Either way the text lands in mMessages, which the red-eye test reads for the
        // warning it expects.
        mWindow = ShowEditorOn(
            services, path("home/VEVEZ.INI"), photo,
            [this](const QString& text) { mMessages << text; },
            [this](const QString& text) {
                mMessages << text;
                return QMessageBox::No;
            });
        // Sizes, mapping and painting depend on the window being really shown, so nothing runs
        // before it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_FALSE(w().document().image().isNull());
        // Making the brushes tab current is what puts the view into its paint mode, as
        // ToolsAndModesFollowTheButtons checks first thing.
        w().PageC_Right->setCurrentWidget(w().TS_Pinceis);
    }

    void TearDown() override
    {
        if (mWindow) {
            // Any question raised while closing is answered No by a callback that captures nothing
            // of the fixture.
            mWindow->setQuestion(
                [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; });
            mWindow->close();
        }
        // The window is destroyed here, inside TearDown.
        mWindow.reset();
    }

    // Short accessors for the window, its brushes panel, its working view and the current picture
    // of its document.
    TFEditPhotos& w() { return *mWindow; }
    BrushesPanel& b() { return w().brushes(); }
    EditView* view() { return w().IEViewEdit; }
    QImage image() { return w().document().image(); }
    // Strokes are painted by an engine that finishes later, so checks on the picture first poll
    // engineIdle up to 500 times with 5 ms waits. An ASSERT failure here returns from waitIdle
    // only, and the calling test carries on.
    void waitIdle()
    {
        for (int i = 0; i < 500 && !b().engineIdle(); ++i)
            QTest::qWait(5);
        ASSERT_TRUE(b().engineIdle());
    }

    std::unique_ptr<TFEditPhotos> mWindow;
    QStringList mMessages;
};

TEST_F(BrushesTest, BrushKindBoxesAreExclusiveAndReadIsForFileBrushesOnly)
{
    struct Step
    {
        QCheckBox* clicked;
        bool file; // "Ficheiro" checked afterwards
    };
    // Each click flips the brush kind, whichever of the two boxes is clicked: starting from
    // Normal, Normal gives File, Normal again gives Normal, File gives File, and so on down the
    // table.
    const Step steps[] = {{b().rgBrushKind_Normal, true}, {b().rgBrushKind_Normal, false},
                          {b().rgBrushKind_File, true},   {b().rgBrushKind_File, false},
                          {b().rgBrushKind_File, true},   {b().rgBrushKind_Normal, false}};
    // Before any click the kind is Normal, so the button that picks a brush picture is disabled.
    EXPECT_FALSE(b().btBrush->isEnabled());
    for (const Step& step : steps) {
        step.clicked->click();
        EXPECT_EQ(b().rgBrushKind_File->isChecked(), step.file);
        // Exactly one of the two boxes is checked after every click.
        EXPECT_NE(b().rgBrushKind_Normal->isChecked(), b().rgBrushKind_File->isChecked());
        EXPECT_EQ(b().btBrush->isEnabled(), step.file);
    }
}

TEST_F(BrushesTest, ToolsAndModesFollowTheButtons)
{
    // Entering the tab starts with the brush.
    EXPECT_EQ(b().tool(), BrushesPanel::Tool::Paint);
    EXPECT_EQ(view()->mode(), EditView::Mode::Paint);
    EXPECT_EQ(b().paintMode(), PaintMode::Blur);

    // The zoom button changes only the view's mode; the next step shows a retouch radio bringing
    // the brush back.
    b().ToolButton_zoom->click();
    EXPECT_EQ(view()->mode(), EditView::Mode::Zoom);
    // "Sharpen" brings the brush back; "Repor camada" leaves the tool as it is.
    b().TS_Retocar->findChild<QRadioButton*>("Retouch_Sharpen")->click();
    EXPECT_EQ(b().paintMode(), PaintMode::Sharpen);
    EXPECT_EQ(b().tool(), BrushesPanel::Tool::Paint);
    EXPECT_TRUE(b().ToolButton_paint->isChecked());
    // With the area tool chosen, the Restore radio changes the paint mode but leaves the tool and
    // the view's mode alone.
    b().ToolButton_Select_area->click();
    b().TS_Apagar->findChild<QRadioButton*>("LayerEdit_Restore")->click();
    EXPECT_EQ(b().paintMode(), PaintMode::Restore);
    EXPECT_EQ(b().tool(), BrushesPanel::Tool::SelectArea);
    EXPECT_EQ(view()->mode(), EditView::Mode::SelectArea);

    // An area click selects the similar colour around it.
    const QPointF centre(image().width() / 2.0, image().height() / 2.0);
    // A press and a release at the same point make one area click, so the centre must then be
    // covered by the selection.
    Mouse(view(), QEvent::MouseButtonPress, centre);
    Mouse(view(), QEvent::MouseButtonRelease, centre);
    EXPECT_TRUE(view()->selectionArea().coverage(int(centre.x()), int(centre.y())) > 0);

    // The red-eye tab marks circles whatever the tool; leaving the editor's tab gives the
    // mouse back to zooming.
    b().PageC_PinceisMode->setCurrentWidget(b().TSRedEye);
    // The red-eye page forces circle marking even though the area tool was chosen, and the paint
    // mode stays Restore.
    EXPECT_EQ(view()->mode(), EditView::Mode::SelectCircle);
    EXPECT_EQ(b().paintMode(), PaintMode::Restore);
    // Leaving the Pincéis tab for Camadas sets the view to Zoom and the tool back to Paint.
    w().PageC_Right->setCurrentWidget(w().TS_Camadas);
    EXPECT_EQ(view()->mode(), EditView::Mode::Zoom);
    EXPECT_EQ(b().tool(), BrushesPanel::Tool::Paint);

    // "Apagar" shows only while a layer above the photo is the current one.
    const int eraseTab = b().PageC_PinceisMode->indexOf(b().TS_Apagar);
    w().PageC_Right->setCurrentWidget(w().TS_Pinceis);
    // With the photo as the only layer, the erase page is hidden.
    EXPECT_FALSE(b().PageC_PinceisMode->isTabVisible(eraseTab));
    Layer upper;
    upper.image = QImage(50, 50, QImage::Format_ARGB32);
    upper.image.fill(Qt::blue);
    // addLayer makes the new layer current, as EditDocument's own test shows by painting into it
    // straight after.
    w().document().addLayer(upper);
    w().PageC_Right->setCurrentWidget(w().TS_Camadas);
    // The erase page has turned visible while Camadas is the current tab, so its visibility
    // follows the current layer rather than the entering of the Pincéis tab.
    EXPECT_TRUE(b().PageC_PinceisMode->isTabVisible(eraseTab));
}

TEST_F(BrushesTest, AStrokeTakesTheSettingsOfTheTab)
{
    struct Case
    {
        int radius, opacity;
        bool large;
        int spacing, transparency;
    };
    // The cases trace transparency as 255 minus opacity: 255 gives 0, 0 gives 255, 128 gives 127.
    // Spacing is 8 for radius 50, 4 for 30, 1 for 5 and for 0, and 200 for radius 50 with large
    // steps; strength stays 80 throughout.
    for (const Case c :
         {Case{50, 255, false, 8, 0}, Case{30, 0, false, 4, 255}, Case{5, 128, false, 1, 127},
          Case{0, 255, false, 1, 0}, Case{50, 255, true, 200, 0}}) {
        b().SpinEdit_BrushRadius->setValue(c.radius);
        b().SpinEdit_BrushOpacity->setValue(c.opacity);
        b().CheckBox_LargeSteps->setChecked(c.large);
        const BrushSettings s = b().strokeSettings();
        EXPECT_EQ(s.spacing, c.spacing) << c.radius;
        EXPECT_EQ(s.transparency, c.transparency) << c.opacity;
        EXPECT_EQ(s.strength, 80);
    }

    // A file brush is painted at twice the radius, whatever the size of its picture.
    QImage brush(30, 20, QImage::Format_RGB32);
    brush.fill(Qt::black);
    ASSERT_TRUE(brush.save(path("brush.png")));
    // The chooser is replaced so the btBrush click below returns this file instead of opening a
    // dialog.
    b().setImageChooser([this](QWidget*) { return path("brush.png"); });
    b().rgBrushKind_File->click();
    b().btBrush->click();
    b().SpinEdit_BrushRadius->setValue(50);
    // Radius 50 gives a brush of 100 by 100.
    EXPECT_EQ(b().strokeSettings().brush.size(), QSize(100, 100));
    b().rgBrushKind_Normal->click();
    // Going back to the normal kind drops the file brush picture.
    EXPECT_TRUE(b().strokeSettings().brush.isNull());
}

TEST_F(BrushesTest, AMouseStrokeIsContinuousAndOneUndoStep)
{
    const QImage before = image();
    const int undoBefore = w().document().undoCount();
    b().PageC_PinceisMode->setCurrentWidget(b().TS_Cor);
    b().HSVBox1->setColour(Qt::green);
    // The click picks a colour in the box; the checks below read the chosen colour back from
    // strokeSettings, so its exact value does not matter.
    QTest::mouseClick(b().HSVBox1, Qt::LeftButton, {}, QPoint(b().HSVBox1->width() - 30, 0));
    b().SpinEdit_BrushRadius->setValue(6);
    // With a radius of 6 and no feather, every pixel on the stroke's line is expected to be
    // exactly the paint colour.
    b().SpinEdit_BrushFeather->setValue(0);

    // The press, one far movement and the release: a fast stroke across the photo, which
    // leaves it on the right.
    const int y = image().height() / 2;
    // The end point lies 300 picture pixels past the right edge, so the stroke must be clipped
    // there.
    const QPointF from(image().width() * 0.2, y), to(image().width() + 300.0, y);
    Mouse(view(), QEvent::MouseButtonPress, from);
    // A single far move: the painted row checked below only comes out whole if the stroke is
    // filled between the two points, not just dabbed at each event.
    Mouse(view(), QEvent::MouseMove, to);
    // A second press while the stroke runs changes nothing.
    Mouse(view(), QEvent::MouseButtonPress, QPointF(10, 10));
    Mouse(view(), QEvent::MouseButtonRelease, to);
    waitIdle();

    const QRgb paint = b().strokeSettings().colour.rgb();
    // Every pixel on the row, from the press point to the right edge, must carry the paint colour.
    for (int x = int(from.x()); x < image().width(); ++x)
        ASSERT_EQ(image().pixel(x, y), paint) << x;
    // The second press at (10, 10) left no mark.
    EXPECT_EQ(image().pixel(10, 10), before.pixel(10, 10));
    // Twenty pixels left of the start, beyond the radius of 6, the photo is unchanged.
    EXPECT_EQ(image().pixel(int(from.x()) - 20, y), before.pixel(int(from.x()) - 20, y));
    // The whole stroke counts as a single undo step.
    EXPECT_EQ(w().document().undoCount(), undoBefore + 1);
    EXPECT_TRUE(w().changed());
    EXPECT_TRUE(w().btUndo->isEnabled());
    EXPECT_FALSE(w().btRedo->isEnabled());
    // What the view shows is what was painted.
    EXPECT_EQ(view()->picture().pixel(int(from.x()) + 5, y), paint);

    // Undo brings both the document and the view's picture back to before the stroke.
    w().btUndoClick();
    EXPECT_EQ(image(), before);
    EXPECT_EQ(view()->picture(), before);
    w().btRedoClick();
    EXPECT_EQ(image().pixel(int(from.x()) + 5, y), paint);
    w().btUndoClick();
    while (w().document().canUndo())
        w().btUndoClick();
    // After the loop there is nothing left to undo; one more click must leave the picture as it
    // is.
    w().btUndoClick(); // past the first step: nothing
    EXPECT_EQ(image(), before);
}

TEST_F(BrushesTest, RedEyeCorrectionChangesOnlyRedPixelsInsideTheMarkedCircle)
{
    b().PageC_PinceisMode->setCurrentWidget(b().TSRedEye);
    // With no circle marked yet, the click only warns and the document stays unchanged.
    b().btRedEyes->click();
    EXPECT_EQ(mMessages.value(0), "Seleccione a área do olho a corrigir, em primeiro lugar!");
    EXPECT_FALSE(w().changed());

    // A red pupil painted into the photo, and a circle marked around it with the mouse.
    QImage photo = image().copy();
    // A 25 by 25 block of strong red is painted around this point, from 12 below to 12 above the
    // centre on each axis.
    const QPoint eye(photo.width() / 3, photo.height() / 3);
    for (int y = eye.y() - 12; y <= eye.y() + 12; ++y)
        for (int x = eye.x() - 12; x <= eye.x() + 12; ++x)
            photo.setPixel(x, y, qRgb(200, 30, 40));
    // The changed photo becomes the document's picture through apply, so it is the state the
    // correction starts from.
    w().document().apply(photo);
    const QImage before = image();
    // The press and release 20 pixels either side of the eye mark a circle spanning a 40 by 40
    // box, which fully covers the eye's centre.
    Mouse(view(), QEvent::MouseButtonPress, eye - QPoint(20, 20));
    Mouse(view(), QEvent::MouseMove, eye + QPoint(5, 5));
    Mouse(view(), QEvent::MouseButtonRelease, eye + QPoint(20, 20));
    const Selection circle = view()->selectionArea();
    ASSERT_FALSE(circle.isEmpty());
    EXPECT_EQ(circle.coverage(eye.x(), eye.y()), 255);

    b().btRedEyes->click();
    EXPECT_TRUE(w().changed());
    int corrected = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QRgb was = before.pixel(x, y), now = image().pixel(x, y);
            // Only changed pixels are checked, and each must lie in the circle, have been redder
            // than kRedEyeFrom and have lost red.
            if (now == was)
                continue;
            ASSERT_GT(circle.coverage(x, y), 0) << x << "," << y;
            ASSERT_GT(Redness(was), kRedEyeFrom) << x << "," << y;
            ASSERT_LT(qRed(now), qRed(was));
            ++corrected;
        }
    }
    // 25 times 25 is the painted block, so every pixel of it must have been corrected.
    EXPECT_GE(corrected, 25 * 25);
    EXPECT_LE(qRed(image().pixel(eye)), 40);
    // The view shows the corrected pixel too.
    EXPECT_EQ(view()->picture().pixel(eye), image().pixel(eye));
}

TEST(PhotoViewPart, APartialUpdateShowsWhatAFullRedrawShows)
{
    EnsureApplication();
    // Every channel varies with position, so a patch drawn at the wrong place or scale shows in
    // the grab.
    QImage picture(1000, 700, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 5) & 0xff, ((x ^ y) * 3) & 0xff));
    QImage patch(60, 50, QImage::Format_RGB32);
    patch.fill(qRgb(250, 20, 120));
    // changed is the picture with the patch copied in at (180, 130).
    QImage changed = picture.copy();
    for (int y = 0; y < patch.height(); ++y)
        for (int x = 0; x < patch.width(); ++x)
            changed.setPixel(180 + x, 130 + y, patch.pixel(x, y));

    // A reduced, an actual-size and an enlarged zoom, each with two filters.
    for (const double zoom : {0.37, 1.0, 2.5}) {
        for (const ResampleFilter filter : {ResampleFilter::Bicubic, ResampleFilter::Lanczos3}) {
            PhotoView partial, whole;
            for (PhotoView* view : {&partial, &whole}) {
                // Both views get the same size and filter, so their grabs can be compared pixel
                // for pixel.
                view->resize(400, 300);
                view->setFilter(filter);
                view->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
            }
            partial.setPicture(picture);
            partial.setZoom(zoom);
            partial.grab(); // the scaled part is made and kept
            // updatePictureRect takes the top-left point and the new pixels; afterwards the view's
            // picture must equal changed, and its drawing must match a view given changed whole.
            partial.updatePictureRect(QPoint(180, 130), patch);
            whole.setPicture(changed);
            whole.setZoom(zoom);
            EXPECT_EQ(partial.picture(), changed);
            EXPECT_EQ(partial.grab().toImage(), whole.grab().toImage()) << zoom;
        }
    }
}
