// The photo editor reached from the real main window: edit, save under the proposed
// name, and find the new photo on disk, in the folder listing and in the catalogue.

#include "app/mainwindow.h"
#include "app/mainwindow_features.h"
#include "app/messages.h"
#include "apptest.h"
#include "browse/folderlisting.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "catalogue/catalogue.h"
#include "editor/blend.h"
#include "editor/brushespanel.h"
#include "editor/curves.h"
#include "editor/curveseditor.h"
#include "editor/editview.h"
#include "editor/tfeditphotos.h"
#include "support/tempdir.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMouseEvent>
#include <QSlider>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <exiv2/exiv2.hpp>

using namespace vevez;

namespace {

// Polls `done` every 20 ms through QTest::qWait, which keeps processing events, until it holds or
// `ms` has passed. It calls `done` once more at the end, so a condition that turns true at the
// deadline still counts.
bool WaitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

// Runs `drive` on the editor once it is open (the main window's command blocks until it
// closes).
void WhenEditorOpens(const std::function<void(editor::TFEditPhotos&)>& drive)
{
    // Polling is needed because the click that opens the editor returns only after the editor
    // closes. This timer fires inside the editor's own event loop. It has no parent and removes
    // itself with deleteLater once it has fired.
    auto* poll = new QTimer;
    poll->setInterval(30);
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        auto* window = qobject_cast<editor::TFEditPhotos*>(QApplication::activeModalWidget());
        // The active modal widget is skipped until it is an editor that is already visible, so
        // `drive` never acts on a window still being built.
        if (!window || !window->isVisible())
            return;
        // The timer is stopped before `drive` runs. `drive` saves and closes, which spins further
        // event loops, and a live timer would re-enter here and run `drive` a second time.
        poll->stop();
        poll->deleteLater();
        drive(*window);
    });
    poll->start();
}

} // namespace

// Each test gets a temporary home and a `Fotos` folder holding one JPEG. A real main window lists
// that folder with the photo selected, so the editor commands act on it.
class EditorJourney : public TempDirTest
{
protected:
    void SetUp() override
    {
        // The hooks are installed before the window is built so that every message box and save
        // dialog it raises goes through them.
        EnsureApplication();
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                // Each message is recorded for the tests to inspect and answered No, which
                // declines any "save changes?" question.
                mShown << text;
                return QMessageBox::No;
            });
        mFolder = path("Fotos");
        mPhoto = write("Fotos/IMG_0001.jpg", FixtureBytes("Reagan.jpg"));
        // The INI points BaseDir at the photo folder and turns Tips off before the window reads it
        // at construction.
        write("home/VEVEZ.INI",
              QStringLiteral("[Path]\nBaseDir=%1\n[StartUp]\nTips=OFF\n").arg(mFolder).toUtf8());
        // It records what the editor proposes and returns a path in the editor's folder. For
        // example, with `mChosen` empty and proposal "IMG_0001_1.jpg" it returns
        // `<folder>/IMG_0001_1.jpg`. Setting `mChosen` to "IMG_0001_1.tga" picks that name
        // instead.
        SetEditorSaveChooser([this](const QString& folder, const QString& proposed,
                                    const QStringList& filters, int*) {
            mProposed = proposed;
            mFilters = filters;
            return QDir(folder).filePath(mChosen.isEmpty() ? proposed : mChosen);
        });
        mWindow = std::make_unique<TFMain>(path("home"));
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        // Nothing is driven until the window's first-show work has finished.
        ASSERT_TRUE(WaitFor([this] { return !mWindow->mFirstShowPending; }));
        mWindow->TimerInicio->stop();
        mWindow->OpenFolder(mFolder);
        // Both checks are needed: the listing must have stopped and the model must show exactly
        // the one photo.
        ASSERT_TRUE(WaitFor([this] {
            return !mWindow->mListing->isRunning() &&
                   mWindow->IVThumb->thumbModel()->rowCount() == 1;
        }));
        // Selecting the only cell makes it the current photo that the edit commands open.
        mWindow->IVThumb->selectionModel()->setCurrentIndex(
            mWindow->IVThumb->thumbModel()->index(0), QItemSelectionModel::ClearAndSelect);
    }

    void TearDown() override
    {
        // The save chooser is cleared first. The message hook is cleared only after the window is
        // destroyed, so a message raised while closing is still answered by the hook.
        SetEditorSaveChooser({});
        if (mWindow) {
            mWindow->mSystemShutdown = true;
            mWindow->close();
        }
        mWindow.reset();
        SetMessageHook({});
    }

    // Waits until the folder's listing is done and shows `cells` cells.
    bool WaitListed(int cells)
    {
        return WaitFor([this, cells] {
            return !mWindow->mListing->isRunning() &&
                   mWindow->IVThumb->thumbModel()->rowCount() == cells;
        });
    }

    // The size of the thumbnail the photo's index row keeps; -1 when it has no row.
    int ThumbBytes(const QString& file)
    {
        // A failed query and a missing row both give -1, so a test expecting more than 100 fails
        // either way.
        QSqlQuery row(mWindow->catalogue().database());
        row.prepare("SELECT length(thumb) FROM AuxThumb WHERE file = ?");
        row.addBindValue(file);
        return row.exec() && row.next() ? row.value(0).toInt() : -1;
    }

    QString mFolder, mPhoto, mProposed;
    QString mChosen; // the name picked in the save dialog; empty takes the proposed one
    QStringList mShown, mFilters;
    std::unique_ptr<TFMain> mWindow;
};

// The photo is inverted, rotated left, undone and redone, then saved under the proposed name. The
// drive runs inside the editor's modal loop before the click returns.
TEST_F(EditorJourney, EditSaveAndFindTheNewPhotoEverywhere)
{
    const QByteArray original = read(mPhoto);
    QSize loaded;
    WhenEditorOpens([&](editor::TFEditPhotos& editor) {
        loaded = editor.document().image().size();
        editor.findChild<QAction*>("mnuNegativo")->trigger();
        editor.btRotateLeft->click();
        editor.btUndo->click();
        editor.btRedo->click();
        editor.findChild<QAction*>("mnuGravar")->trigger();
        editor.close();
    });
    mWindow->btEditPhoto->click();

    // The proposal adds "_1" to the opened name and keeps its extension.
    EXPECT_EQ(mProposed, "IMG_0001_1.jpg");
    const QString saved = QDir(mFolder).filePath("IMG_0001_1.jpg");
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(read(mPhoto), original); // the opened photo is untouched
    const QImage picture = QImageReader(saved).read();
    // One net left rotation swaps the sides. A 640x480 load would be saved as 480x640.
    EXPECT_EQ(picture.size(), loaded.transposed());

    // Its metadata came along, with the edit's own.
    auto image = Exiv2::ImageFactory::open(saved.toStdString());
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    // rfind with position 0 equals 0 only when the Software tag begins with "Vevez".
    EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Software"))->toString().rfind("Vevez", 0),
              0u);
    auto source = Exiv2::ImageFactory::open(mPhoto.toStdString());
    source->readMetadata();
    const auto model = source->exifData().findKey(Exiv2::ExifKey("Exif.Image.Model"));
    // Model is compared only when the source photo carries one.
    if (model != source->exifData().end())
        EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Model"))->toString(), model->toString());

    // The listing was refreshed and the catalogue has the new photo with a thumbnail.
    ASSERT_TRUE(WaitFor([this] {
        // The second cell is the saved copy. The catalogue is queried only after this wait.
        return !mWindow->mListing->isRunning() && mWindow->IVThumb->thumbModel()->rowCount() == 2;
    }));
    QSqlQuery row(mWindow->catalogue().database());
    row.prepare("SELECT length(thumb) FROM AuxThumb WHERE file = ?");
    row.addBindValue("IMG_0001_1.jpg");
    ASSERT_TRUE(row.exec());
    ASSERT_TRUE(row.next());
    EXPECT_GT(row.value(0).toInt(), 100);
    // A second row would mean the photo was catalogued twice.
    EXPECT_FALSE(row.next()); // one row
}

// Entering through the menu action instead of the button must open the same photo.
TEST_F(EditorJourney, TheEditMenuOpensTheEditorAndCancellingWritesNothing)
{
    bool opened = false;
    WhenEditorOpens([&](editor::TFEditPhotos& editor) {
        opened = true;
        EXPECT_EQ(editor.currentFile(), mPhoto);
        editor.findChild<QAction*>("mnuCinzentos")->trigger();
        // Declining the prompt is why the folder listing below still holds only the original.
        editor.close(); // "Gravar alterações?" answered No by the hook
    });
    mWindow->mnuEditPhoto->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(mShown.contains("Gravar alterações?"));
    EXPECT_EQ(QDir(mFolder).entryList(QDir::Files), QStringList{"IMG_0001.jpg"});
}

// A duplicated layer multiplied onto the photo is merged and saved. Saving must stay off while two
// layers exist and come back after the merge.
TEST_F(EditorJourney, ALayerMultipliedOverThePhotoIsMergedAndSaved)
{
    QImage photo;
    bool savingOffWithLayers = false, savingBackAfterMerge = false;
    int layersAfterMerge = 0;
    WhenEditorOpens([&](editor::TFEditPhotos& editor) {
        photo = editor.document().image();
        editor.findChild<QAction*>("mnuDuplLayer")->trigger();
        savingOffWithLayers = !editor.findChild<QAction*>("mnuGravar")->isEnabled();
        const int multiply = int(editor::BlendMode::Multiply);
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as a
        // user's pick would.
        editor.cbLayerOper->setCurrentIndex(multiply);
        emit editor.cbLayerOper->activated(multiply);
        editor.findChild<QAction*>("mnuMergeLayers")->trigger();
        layersAfterMerge = editor.document().layerCount();
        savingBackAfterMerge = editor.findChild<QAction*>("mnuGravar")->isEnabled();
        editor.findChild<QAction*>("mnuGravar")->trigger();
        editor.close();
    });
    mWindow->btEditPhoto->click();
    EXPECT_TRUE(savingOffWithLayers);
    EXPECT_TRUE(savingBackAfterMerge);
    EXPECT_EQ(layersAfterMerge, 1);

    // On disk: the photo multiplied by itself, within what JPEG compression moves.
    const QString saved = QDir(mFolder).filePath("IMG_0001_1.jpg");
    ASSERT_TRUE(QFileInfo::exists(saved));
    const QImage picture = QImageReader(saved).read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), photo.size());
    double fromBlend = 0, fromPhoto = 0;
    // Every 7th pixel in both directions is sampled, which keeps the loop short on large photos.
    for (int y = 0; y < photo.height(); y += 7)
        for (int x = 0; x < photo.width(); x += 7) {
            const QRgb p = photo.pixel(x, y);
            const QRgb want = editor::BlendColour(editor::BlendMode::Multiply, p, p);
            fromBlend += std::abs(qGray(picture.pixel(x, y)) - qGray(want));
            fromPhoto += std::abs(qGray(picture.pixel(x, y)) - qGray(p));
        }
    // This counts the samples taken, rounding each side up. For example, a height of 480 gives
    // (480+6)/7 = 69 rows, at y = 0, 7, …, 476.
    const double samples = double((photo.height() + 6) / 7) * ((photo.width() + 6) / 7);
    // A mean grey error under 3 against the blend, together with over 10 against the source, tells
    // the saved picture from an unblended copy.
    EXPECT_LT(fromBlend / samples, 3.0);
    EXPECT_GT(fromPhoto / samples, 10.0); // and not the photo as it was

    // The catalogue has the new photo.
    ASSERT_TRUE(WaitListed(2));
    EXPECT_GT(ThumbBytes("IMG_0001_1.jpg"), 100);
}

TEST_F(EditorJourney, PaintAStrokeUndoRedoAndSaveOnlyThePaintedPixelsChange)
{
    // A lossless photo, so the saved file can be compared pixel by pixel.
    const QImage photo = QImageReader(mPhoto).read().convertToFormat(QImage::Format_RGB32);
    // PNG is lossless, unlike the JPEG fixture, which allows the exact pixel checks below.
    ASSERT_TRUE(photo.save(QDir(mFolder).filePath("praia.png")));
    // The folder is reopened so the listing picks up the new PNG next to the JPEG.
    mWindow->OpenFolder(mFolder);
    ASSERT_TRUE(WaitFor([this] {
        return !mWindow->mListing->isRunning() && mWindow->IVThumb->thumbModel()->rowCount() == 2;
    }));
    auto* model = mWindow->IVThumb->thumbModel();
    // The PNG's cell is found by name because the order of the two cells is not assumed.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row).data(ThumbModel::FileNameRole).toString().contains("praia"))
            mWindow->IVThumb->selectionModel()->setCurrentIndex(
                model->index(row), QItemSelectionModel::ClearAndSelect);

    // The stroke crosses the picture from 10 % across and 60 % down to 90 % across and 40 % down,
    // so its length scales with the photo.
    const QLineF path(photo.width() * 0.1, photo.height() * 0.6, photo.width() * 0.9,
                      photo.height() * 0.4);
    const int radius = 8;
    bool undone = false, redone = false;
    WhenEditorOpens([&](editor::TFEditPhotos& editor) {
        editor.PageC_Right->setCurrentWidget(editor.TS_Pinceis);
        editor::BrushesPanel& brushes = editor.brushes();
        brushes.PageC_PinceisMode->setCurrentWidget(brushes.TS_Retocar);
        brushes.PageC_PinceisMode->setCurrentWidget(brushes.TS_Cor);
        brushes.SpinEdit_BrushRadius->setValue(radius);
        // A feather of 0 keeps the stroke's edge hard, which the distance bands below rely on.
        brushes.SpinEdit_BrushFeather->setValue(0);
        brushes.ComboBox_BlendMode1->setCurrentIndex(0);
        // The press, a few far-apart movements and the release, as the mouse gives them.
        editor::EditView* view = editor.IEViewEdit;
        // Picture coordinates are mapped into the view first. The press carries LeftButton as its
        // button. A move carries no button but LeftButton held. The release carries LeftButton
        // with nothing held.
        auto send = [view](QEvent::Type type, const QPointF& picturePoint) {
            const QPointF at = view->fromPicture(picturePoint);
            QMouseEvent event(type, at, view->mapToGlobal(at),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(view, &event);
        };
        send(QEvent::MouseButtonPress, path.p1());
        for (double t : {0.3, 0.7, 1.0})
            send(QEvent::MouseMove, path.pointAt(t));
        send(QEvent::MouseButtonRelease, path.p2());
        // Painting may finish after the release, so the image is read only once the brush engine
        // is idle.
        WaitFor([&] { return brushes.engineIdle(); });
        const QImage painted = editor.document().image();
        editor.btUndo->click();
        // Undo must restore the photo exactly, not just approximately.
        undone = editor.document().image() == photo;
        editor.btRedo->click();
        redone = editor.document().image() == painted;
        editor.findChild<QAction*>("mnuGravar")->trigger();
        editor.close();
    });
    mWindow->btEditPhoto->click();
    EXPECT_TRUE(undone);
    EXPECT_TRUE(redone);

    EXPECT_EQ(mProposed, "praia_1.png");
    const QString saved = QDir(mFolder).filePath("praia_1.png");
    const QImage result = QImageReader(saved).read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(result.size(), photo.size());
    // Unchanged away from the stroke; changed all along it.
    int changedNearPath = 0;
    // Every pixel's distance to the segment is found by projecting it onto the segment, clamping
    // to the ends and measuring to that point. A pixel at p1 gives t = 0 and distance 0.
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            const QPointF p(x, y);
            const QPointF d = path.p2() - path.p1();
            const double t = std::clamp(
                QPointF::dotProduct(p - path.p1(), d) / QPointF::dotProduct(d, d), 0.0, 1.0);
            const QPointF q = path.pointAt(t) - p;
            const double distance = std::hypot(q.x(), q.y());
            // The band from radius−1 to radius+2 is left unchecked, since edge pixels may or may
            // not be touched.
            if (distance > radius + 2)
                ASSERT_EQ(result.pixel(x, y), photo.pixel(x, y)) << x << "," << y;
            else if (distance < radius - 1)
                changedNearPath += result.pixel(x, y) != photo.pixel(x, y);
        }
    }
    // For a 640x480 picture the stroke is about 521 pixels long, so at least 4169 inner pixels
    // (over 521 × 8) must differ.
    EXPECT_GT(changedNearPath, int(path.length()) * radius);

    // The listing shows the new photo and the catalogue holds its row.
    ASSERT_TRUE(WaitListed(3));
    EXPECT_GT(ThumbBytes("praia_1.png"), 100);
}

TEST_F(EditorJourney, CurvesAreWrittenOnceWithEachSaveAndTheCatalogueFollows)
{
    QStringList names = {"IMG_0001_1.jpg", "IMG_0001_2.jpg"};
    // Each save takes the next name, so an empty list afterwards shows two save dialogs were asked
    // for.
    SetEditorSaveChooser([&names](const QString& folder, const QString&, const QStringList&, int*) {
        return QDir(folder).filePath(names.takeFirst());
    });
    QImage layer;
    editor::CurveLookups lookups;
    WhenEditorOpens([&](editor::TFEditPhotos& editor) {
        editor.PageC_Right->setCurrentWidget(editor.TS_Curvas);
        layer = editor.document().image().convertToFormat(QImage::Format_RGB32);
        editor.findChild<QAction*>("Linear1")->trigger();
        // The tables are read after the action, so the expected picture uses exactly the curves
        // the editor holds.
        lookups = editor.RGBCurves->curves().lookups();
        editor.findChild<QAction*>("mnuGravar")->trigger();
        editor.findChild<QAction*>("mnuGravar")->trigger();
        editor.close();
    });
    mWindow->btEditPhoto->click();
    ASSERT_TRUE(names.isEmpty());
    ASSERT_FALSE(layer.isNull());

    // Both files hold the photo through the tables (green halved, blue at 0.3, red doubled),
    // within what JPEG changes; the second is not the curves applied twice.
    const QImage expected = editor::ApplyCurves(layer, lookups);
    for (const char* name : {"IMG_0001_1.jpg", "IMG_0001_2.jpg"}) {
        const QImage saved =
            QImageReader(QDir(mFolder).filePath(name)).read().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(saved.size(), layer.size()) << name;
        double error = 0, green = 0, original = 0;
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x) {
                const QRgb s = saved.pixel(x, y), e = expected.pixel(x, y);
                error += std::abs(qRed(s) - qRed(e)) + std::abs(qGreen(s) - qGreen(e)) +
                         std::abs(qBlue(s) - qBlue(e));
                green += qGreen(s);
                original += qGreen(layer.pixel(x, y));
            }
        // The mean absolute error per channel must stay under 6 levels.
        EXPECT_LT(error / (3.0 * saved.width() * saved.height()), 6.0) << name;
        EXPECT_NEAR(green / original, 0.5, 0.03) << name;
    }

    ASSERT_TRUE(WaitListed(3));
    for (const char* name : {"IMG_0001_1.jpg", "IMG_0001_2.jpg"})
        EXPECT_GT(ThumbBytes(QString::fromLatin1(name)), 100) << name;
}

TEST_F(EditorJourney, SavingAsTargaWritesAPictureTheCatalogueTakesIn)
{
    // Choosing a name overrides the proposed ".jpg".
    mChosen = QStringLiteral("IMG_0001_1.tga");
    QImage edited;
    WhenEditorOpens([&](editor::TFEditPhotos& editor) {
        editor.findChild<QAction*>("mnuNegativo")->trigger();
        edited = editor.document().image();
        editor.findChild<QAction*>("mnuGravar")->trigger();
        editor.close();
    });
    mWindow->btEditPhoto->click();

    // The formats this program writes itself are offered with the others.
    for (const char* filter : {"GIF (*.gif)", "PCX (*.pcx)", "TGA (*.tga)", "JPEG 2000 (*.jp2)",
                               "JPEG 2000 (J2K) (*.j2k *.j2c)", "PostScript (*.eps *.ps)"})
        EXPECT_TRUE(mFilters.contains(QLatin1String(filter))) << filter;
    const QString saved = QDir(mFolder).filePath("IMG_0001_1.tga");
    const QImage back = QImageReader(saved).read();
    ASSERT_FALSE(back.isNull());
    // Targa keeps exact pixels, so an equal comparison holds here where the JPEG tests needed
    // tolerances.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32),
              edited.convertToFormat(QImage::Format_RGB32));
    // Targa holds no EXIF: the user is told, and the picture is saved all the same.
    EXPECT_TRUE(std::any_of(mShown.begin(), mShown.end(), [](const QString& text) {
        return text.contains("TGA") && text.contains("EXIF");
    }));
    // The listing must show the .tga as a second cell and the catalogue must hold a thumbnail for
    // it.
    ASSERT_TRUE(WaitListed(2));
    EXPECT_GT(ThumbBytes("IMG_0001_1.tga"), 100);
}
