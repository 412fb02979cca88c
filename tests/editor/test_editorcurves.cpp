// The "Curvas" tab of the editor window on a real photo, offscreen: the curve box under
// the mouse, the preview over the working view, what a save writes, and the curve files
// through the "Opções" menu.

#include "apptest.h"
#include "editor/curves.h"
#include "editor/curveseditor.h"
#include "editor/editview.h"
#include "editor/tfeditphotos.h"
#include "editorwindow.h"
#include "support/tempdir.h"

#include <QAction>
#include <QComboBox>
#include <QImageReader>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vevez;
using namespace vevez::editor;

namespace {

// Converts to RGB32 so that grabbed views, read files and document layers can be compared pixel by
// pixel whatever format each came in, and so that every pixel is opaque like a qRgb value.
QImage Rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Each test gets a temporary folder holding the photo and an INI file. The dialogs are answered
// from the test's own fields, error texts are collected in mErrors, and every question is answered
// No.
class EditorCurvesTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        mPhoto = write("fotos/IMG_0001.JPG", FixtureBytes("Reagan.jpg"));
        write("home/VEVEZ.INI", "[Sizes]\nViewActualSize=Yes\n");
        EditorServices services;
        services.spillFolder = path("home");
        services.chooseSaveFile = [this](QWidget*, const QString&, const QString&,
                                         const QStringList&, int*) { return mSaveAs; };
        services.formatOptions = [](QWidget*, SaveSettings&) {};
        // Records which curve dialog was asked for, in call order. The file it returns is whatever
        // mCurveFile holds at that moment, so an empty mCurveFile plays a cancelled dialog.
        services.chooseCurveFile = [this](QWidget*, bool save, const QString&) {
            mCurveDialogs << (save ? "gravar" : "ler");
            return mCurveFile;
        };
        mWindow = ShowEditorOn(
            services, path("home/VEVEZ.INI"), mPhoto,
            [this](const QString& text) { mErrors << text; },
            [](const QString&) { return QMessageBox::No; });
        // A fatal assertion here stops the test before any of it runs against a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        w().TimerFit->stop();
        // The switch to the Curvas tab is processed before the test body starts.
        w().PageC_Right->setCurrentWidget(w().TS_Curvas);
        QApplication::processEvents();
    }

    void TearDown() override
    {
        // Closing while the window still exists lets its close handling run before the pointer
        // destroys it.
        if (mWindow)
            mWindow->close();
        mWindow.reset();
    }

    TFEditPhotos& w() { return *mWindow; }
    // Actions are found by object name. A fatal assertion inside this helper only leaves the
    // helper, so the calling test carries on after a missing action.
    void trigger(const char* name)
    {
        auto* action = w().findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    // Lets the coalescing timer fire and the view draw.
    void settle()
    {
        // The first wait gives the timer a chance to start. The loop then polls for at most 1000 ×
        // 5 ms, about 5 s, and stops as soon as the timer is idle. The repaint draws the view at
        // once, so lastDrawn and grab see the result.
        QTest::qWait(5);
        for (int i = 0; i < 1000 && w().TimerCurves->isActive(); ++i)
            QTest::qWait(5);
        EXPECT_FALSE(w().TimerCurves->isActive());
        w().IEViewEdit->repaint();
    }

    QString mPhoto, mSaveAs, mCurveFile;
    QStringList mErrors, mCurveDialogs;
    std::unique_ptr<TFEditPhotos> mWindow;
};

TEST_F(EditorCurvesTest, TheTabIsThereAndAPhotoStartsStraightAndUnchanged)
{
    EXPECT_EQ(w().PageC_Right->tabText(w().PageC_Right->indexOf(w().TS_Curvas)), "Curvas");
    // Four entries: the composite "RGB" first and the three single channels after it.
    EXPECT_EQ(w().cbRGBCanais->count(), 4);
    EXPECT_EQ(w().cbRGBCanais->currentText(), "RGB");
    QStringList entries;
    for (QAction* a : w().PMnuCanais->actions())
        entries << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(entries,
              QStringList({"Reiniciar canais", "-", "Ler", "Gravar", "-", "Funções matemáticas"}));
    // A default ColourCurves is the straight, unchanged state.
    EXPECT_TRUE(w().RGBCurves->curves() == ColourCurves());
    EXPECT_FALSE(w().changed());

    // Resetting curves that are already straight is still an edit the user made.
    trigger("ReprCanaisbase1");
    EXPECT_TRUE(w().changed());
}

TEST_F(EditorCurvesTest, PointsAreAddedDraggedAndRemovedWithTheMouse)
{
    CurvesEditor* box = w().RGBCurves;
    w().cbRGBCanais->setCurrentIndex(2); // "G"
    ASSERT_EQ(box->channel(), CurveChannel::Green);
    // toWidget maps curve coordinates (0–255) to widget pixels. toPoint rounds the result, hence
    // the tolerance of 2 below.
    const QPoint press = box->toWidget({128, 128}).toPoint();
    const QPoint to = box->toWidget({128, 200}).toPoint();
    QTest::mousePress(box, Qt::LeftButton, {}, press);
    QTest::mouseMove(box, to);
    QTest::mouseRelease(box, Qt::LeftButton, {}, to);
    const CurvePoints& green = box->curves().points(CurveChannel::Green);
    // Pressing on a straight curve away from its ends adds a point, so the two end points become
    // three.
    ASSERT_EQ(green.size(), 3u);
    EXPECT_NEAR(green[1].x(), 128, 2);
    EXPECT_NEAR(green[1].y(), 200, 2);
    EXPECT_TRUE(w().changed());
    // Only the selected channel is edited; the composite stays straight.
    EXPECT_EQ(box->curves().points(CurveChannel::Composite), StraightCurve());
    // The curve passes through the point: green 128 becomes about 200.
    EXPECT_NEAR(box->curves().lookups().green[128], 200, 3);

    // Dragged out of the box a point goes, but a curve keeps its last two points.
    QTest::mousePress(box, Qt::LeftButton, {}, to);
    // Released 60 px below the box, the dragged point is removed and the green curve is straight
    // again.
    QTest::mouseMove(box, QPoint(to.x(), box->height() + 60));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(to.x(), box->height() + 60));
    EXPECT_EQ(box->curves().points(CurveChannel::Green), StraightCurve());
    const QPoint end = box->toWidget({255, 255}).toPoint();
    // Pressing at (255, 255) grabs an end point, which is then dragged out above and to the right
    // of the box.
    QTest::mousePress(box, Qt::LeftButton, {}, end);
    QTest::mouseMove(box, QPoint(box->width() + 80, -80));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(box->width() + 80, -80));
    EXPECT_EQ(box->curves().points(CurveChannel::Green).size(), 2u);
}

TEST_F(EditorCurvesTest, ThePreviewShowsTheCurvesOverTheViewWithoutChangingThePicture)
{
    // Kept to show that the preview never writes into the document's image.
    const QImage layer = w().document().image();
    // At 100% the view copies pixels; reduced and enlarged it samples them.
    for (double zoom : {1.0, 0.37, 2.5}) {
        // Resetting at the start of each pass makes "before" a view without curves. A null
        // lastDrawn means no preview was drawn.
        trigger("ReprCanaisbase1");
        w().IEViewEdit->setZoom(zoom);
        settle();
        EXPECT_TRUE(w().curvesPreview()->lastDrawn().isNull()) << zoom;
        const QImage before = Rgb(w().IEViewEdit->grab().toImage());
        trigger("Linear1");
        EXPECT_TRUE(w().changed());
        settle();
        const QImage drawn = w().curvesPreview()->lastDrawn();
        ASSERT_FALSE(drawn.isNull()) << zoom;
        const QImage after = Rgb(w().IEViewEdit->grab().toImage());
        EXPECT_EQ(w().document().image(), layer);

        // Every pixel where the photo lies is the pixel before, through the tables; the
        // background around it is left alone.
        const CurveLookups l = w().RGBCurves->curves().lookups();
        // The rectangle the preview covered, in view coordinates.
        const QRect place(w().curvesPreview()->lastPlace(), drawn.size());
        ASSERT_TRUE(w().IEViewEdit->rect().contains(place)) << zoom;
        int checked = 0;
        // Samples every third pixel in each direction.
        for (int y = 0; y < after.height(); y += 3)
            for (int x = 0; x < after.width(); x += 3) {
                const QRgb b = before.pixel(x, y), a = after.pixel(x, y);
                const QRgb expected =
                    place.contains(x, y)
                        ? qRgb(l.red[qRed(b)], l.green[qGreen(b)], l.blue[qBlue(b)])
                        : b;
                ASSERT_EQ(a, expected) << zoom << " at " << x << "," << y;
                checked += place.contains(x, y);
            }
        // Ensures that enough sampled pixels fell inside the photo for the check to mean something
        // at each zoom.
        EXPECT_GT(checked, 100) << zoom;
    }
}

TEST_F(EditorCurvesTest, SavingWritesTheCurvesOnceAndKeepsThem)
{
    const QImage layer = Rgb(w().document().image());
    trigger("Linear1");
    const CurveLookups l = w().RGBCurves->curves().lookups();
    mSaveAs = path("fotos/linear.png");
    // Saving clears the changed flag but, as checked below, neither applies the curves to the
    // layer nor resets them.
    ASSERT_TRUE(w().btSavePhotoClick());
    EXPECT_FALSE(w().changed());
    const QImage saved = Rgb(QImageReader(mSaveAs).read());
    ASSERT_EQ(saved.size(), layer.size());
    for (int y = 0; y < layer.height(); y += 5)
        for (int x = 0; x < layer.width(); x += 5) {
            const QRgb p = layer.pixel(x, y);
            // Each saved pixel is the layer's pixel mapped channel by channel through the curve
            // tables.
            ASSERT_EQ(saved.pixel(x, y), qRgb(l.red[qRed(p)], l.green[qGreen(p)], l.blue[qBlue(p)]))
                << x << "," << y;
        }
    // The working layer is untouched and the curves stay, so a second save is the same.
    EXPECT_EQ(Rgb(w().document().image()), layer);
    EXPECT_EQ(w().RGBCurves->curves().mode(), ColourCurves::Mode::Functions);
    mSaveAs = path("fotos/linear2.png");
    ASSERT_TRUE(w().btSavePhotoClick());
    EXPECT_EQ(Rgb(QImageReader(mSaveAs).read()), saved);

    // With an area marked, only the area changes.
    w().IEViewEdit->setSelection(QRect(10, 20, 30, 40));
    mSaveAs = path("fotos/area.png");
    ASSERT_TRUE(w().btSavePhotoClick());
    const QImage area = Rgb(QImageReader(mSaveAs).read());
    EXPECT_EQ(area.pixel(15, 25), saved.pixel(15, 25));
    EXPECT_EQ(area.pixel(5, 5), layer.pixel(5, 5));
    EXPECT_EQ(area.pixel(50, 70), layer.pixel(50, 70));
}

TEST_F(EditorCurvesTest, CurveFilesThroughTheOptionsMenu)
{
    CurvesEditor* box = w().RGBCurves;
    ColourCurves mine;
    // Curves on red and the composite, so that a save and read must keep more than one channel.
    mine.setPoints(CurveChannel::Red, {{0, 20}, {128, 90}, {255, 240}});
    mine.setPoints(CurveChannel::Composite, {{0, 0}, {64, 80}, {255, 255}});
    box->setCurves(mine);

    mCurveFile = path("presets/quente"); // no extension: ".fcc" is added
    // The folder is created first so the save has somewhere to write.
    QDir().mkpath(path("presets"));
    trigger("Gravar1");
    EXPECT_TRUE(mErrors.isEmpty()) << mErrors.join(' ').toStdString();
    ASSERT_TRUE(QFileInfo::exists(path("presets/quente.fcc")));

    trigger("ReprCanaisbase1");
    // Another channel is selected so the read can be seen switching the box back to the composite.
    w().cbRGBCanais->setCurrentIndex(1);
    mCurveFile = path("presets/quente.fcc");
    trigger("Ler1");
    EXPECT_TRUE(mErrors.isEmpty()) << mErrors.join(' ').toStdString();
    EXPECT_TRUE(box->curves() == mine);
    EXPECT_EQ(w().cbRGBCanais->currentText(), "RGB"); // the composite is edited after reading
    EXPECT_EQ(mCurveDialogs, QStringList({"gravar", "ler"}));

    // A file that is not a curve file, and a damaged one: a message, nothing changes.
    write("presets/notas.fcc", "Isto não são curvas\n");
    // Raising the green point count from 2 to 2000 makes the file claim far more points than it
    // holds.
    write("presets/estragado.fcc",
          CurveFileText(ColourCurves()).replace("GREEN Points\n2", "GREEN Points\n2000"));
    for (const char* name : {"presets/notas.fcc", "presets/estragado.fcc"}) {
        mErrors.clear();
        mCurveFile = path(name);
        trigger("Ler1");
        // Exactly one message per bad file, naming that file.
        ASSERT_EQ(mErrors.size(), 1) << name;
        EXPECT_TRUE(mErrors[0].contains(QFileInfo(mCurveFile).fileName())) << name;
        EXPECT_TRUE(mErrors[0].contains("As curvas ficam como estavam")) << name;
        EXPECT_TRUE(box->curves() == mine) << name;
    }

    // A cancelled dialog does nothing at all.
    mErrors.clear();
    // An empty path plays a cancelled dialog for both reading and saving.
    mCurveFile.clear();
    trigger("Ler1");
    trigger("Gravar1");
    EXPECT_TRUE(mErrors.isEmpty());
    EXPECT_TRUE(box->curves() == mine);
}

TEST_F(EditorCurvesTest, AnotherPhotoStartsWithStraightCurvesAndNoChange)
{
    const QString second = write("fotos/IMG_0002.JPG", FixtureBytes("Reagan.jpg"));
    // With two files in the list, stepping forward goes to the second.
    w().FileList = {mPhoto, second};
    // Gamma1 edits the curves, which marks the photo as changed.
    trigger("Gamma1");
    ASSERT_TRUE(w().changed());
    // "Gravar alterações?" is answered No by the test.
    w().stepPhoto(true);
    EXPECT_EQ(w().currentFile(), second);
    EXPECT_TRUE(w().RGBCurves->curves() == ColourCurves());
    EXPECT_FALSE(w().changed());
    settle();
    // After the switch, with straight curves, no preview is drawn over the view.
    EXPECT_TRUE(w().curvesPreview()->lastDrawn().isNull());
}
