/*
 * Exercises the photo viewer window over a temporary folder holding a settings file and three
 * freshly written JPEGs. makeViewer builds each viewer with a wallpaper service that records the
 * file, and it collects reported errors in mErrors. The tests cover stepping, fit versus actual
 * size, error text for missing and undecodable files, favourites menus and the decoder-failure
 * panel. A hash of each photo's content plus its modification time proves that display commands
 * never rewrite the files.
 */
#include "browse/viewer/photoview.h"
#include "browse/viewer/tfview.h"
#include "browse/viewer/viewericons.h"
#include "core/settings.h"
#include "platform/decoderpool.h"
#include "widgets/decoderfailurenotice.h"

#include "support/decoderhelper.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vevez;

namespace {

QApplication* app()
{
    static int argc = 1;
    static char name[] = "test_tfview";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return instance;
}

class TFViewTest : public TempDirTest
{
protected:
    // The DB path points at the temporary folder, and each photo's hash is taken before any viewer
    // exists, to compare against after.
    void SetUp() override
    {
        app();
        mIni = path("VEVEZ.INI");
        WriteSetting(mIni, "Path", "DB", mDir.path());
        // Three real JPEGs: small, large, medium.
        mFiles << photo("a.jpg", QSize(200, 150), Qt::red)
               << photo("b.jpg", QSize(3000, 2000), Qt::green)
               << photo("c.jpg", QSize(640, 480), Qt::blue);
        for (const QString& f : mFiles)
            mHashes << hashOf(f);
    }

    QString photo(const QString& name, const QSize& size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        // The white mark on the first quarter of the top row makes a rotation visible in the
        // pixels.
        for (int x = 0; x < size.width() / 4; ++x) // an asymmetric mark to see rotations
            image.setPixel(x, 0, qRgb(255, 255, 255));
        EXPECT_TRUE(image.save(path(name), "JPEG", 90));
        return path(name);
    }

    // The value combines the SHA-256 of the bytes with the modification time in milliseconds, so
    // both a rewrite and a mere touch change it.
    static QByteArray hashOf(const QString& file)
    {
        return QCryptographicHash::hash(read(file), QCryptographicHash::Sha256) +
               QFileInfo(file).lastModified().toString(Qt::ISODateWithMs).toUtf8();
    }

    std::unique_ptr<TFView> makeViewer(int index, ViewerServices services = {})
    {
        // An unset favourite-folders service becomes one that returns no folders. The wallpaper
        // service is always replaced by one that records the file and reports success.
        if (!services.photoFavouriteFolders)
            services.photoFavouriteFolders = [] { return QList<QPair<int, QString>>(); };
        services.setWallpaper = [this](const QString& file, QString*) {
            mWallpapers << file;
            return true;
        };
        services.wallpaperFolder = path("wall");
        QDir().mkpath(path("wall"));
        // The file list, index and name are set after construction and before show. In these tests
        // the photo is loaded and its errors are reported on show.
        auto viewer = std::make_unique<TFView>(services);
        viewer->IniFileName = mIni;
        viewer->FileList = mFiles;
        viewer->FileIndex = index;
        viewer->FileName = mFiles.value(index);
        // Errors are collected as text, so tests can assert their exact wording.
        viewer->setErrorReporter([this](const QString& text) { mErrors << text; });
        viewer->resize(900, 700);
        return viewer;
    }

    void showAndSettle(TFView& viewer)
    {
        viewer.show();
        // The 30 ms wait and the processEvents call let work that show queues run before the test
        // inspects the view.
        QTest::qWait(30);
        QApplication::processEvents();
    }

    // Judging by the tests, panel 0 holds the program name, panel 1 the zoom text and panel 2 the
    // path.
    QString panel(TFView& viewer, int i) { return viewer.mPanels[i]->text(); }

    QString mIni;
    QStringList mFiles;
    QList<QByteArray> mHashes;
    QStringList mErrors;
    QStringList mWallpapers;
};

} // namespace

TEST_F(TFViewTest, SteppingAndEveryDisplayCommandLeaveThePhotoFilesUntouched)
{
    auto viewer = makeViewer(1);
    showAndSettle(*viewer);
    EXPECT_EQ(viewer->windowTitle(), "Visualização de fotos");
    EXPECT_EQ(viewer->currentIndex(), 1);
    EXPECT_EQ(panel(*viewer, 0), "Vevez");
    EXPECT_EQ(panel(*viewer, 2), ViewerPathText(QDir::toNativeSeparators(mFiles[1])));
    EXPECT_EQ(viewer->view()->picture().size(), QSize(3000, 2000));

    // Rotate, brighten, grey, clipboard and wallpaper all work on the displayed copy.
    viewer->btRotateLeftClick();
    EXPECT_EQ(viewer->view()->picture().size(), QSize(2000, 3000));
    viewer->btAutoWhiteClick();
    viewer->btAutoGrayClick();
    // After the grey conversion, red must equal blue at the centre of the rotated 2000x3000 copy.
    const QRgb grey = viewer->view()->picture().pixel(1000, 1500);
    EXPECT_EQ(qRed(grey), qBlue(grey));
    viewer->CopiarparaClipboard1Click();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(2000, 3000));
    viewer->btWallpaperClick();
    ASSERT_EQ(mWallpapers.size(), 1);
    // The wallpaper is a bitmap named after the photo (b.bmp for b.jpg) that holds the rotated
    // picture.
    EXPECT_EQ(QFileInfo(mWallpapers[0]).fileName(), "b.bmp");
    EXPECT_EQ(QImage(mWallpapers[0]).size(), QSize(2000, 3000));

    // Steps wrap both ways; the arrow keys step too.
    viewer->btNextClick();
    EXPECT_EQ(viewer->currentIndex(), 2);
    EXPECT_EQ(viewer->view()->picture().size(), QSize(640, 480)); // rotation lost
    viewer->btNextClick();
    EXPECT_EQ(viewer->currentIndex(), 0);
    viewer->btPreviousClick();
    EXPECT_EQ(viewer->currentIndex(), 2);
    // The keys are sent to the view widget: Right from index 2 wraps to 0, and Left from 0 goes
    // back to 2.
    QTest::keyClick(viewer->view(), Qt::Key_Right);
    EXPECT_EQ(viewer->currentIndex(), 0);
    QTest::keyClick(viewer->view(), Qt::Key_Left);
    EXPECT_EQ(viewer->currentIndex(), 2);
    // Rotating just before close checks that closing with a changed display copy still writes no
    // photo.
    viewer->btRotateRightClick();
    viewer->close();

    EXPECT_TRUE(mErrors.isEmpty()) << mErrors.join("|").toStdString();
    // Every hash must be unchanged and the folder must still hold exactly three JPEGs.
    for (int i = 0; i < mFiles.size(); ++i)
        EXPECT_EQ(hashOf(mFiles[i]), mHashes[i]) << mFiles[i].toStdString();
    EXPECT_EQ(QDir(mDir.path()).entryList({"*.jpg"}, QDir::Files).size(), 3);
}

TEST_F(TFViewTest, FitOrActualSizeFollowsTheFirstPhotoThenViewActualSize)
{
    {
        // A photo larger than the window opens fitted; the timer records "No".
        auto viewer = makeViewer(1);
        showAndSettle(*viewer);
        EXPECT_LT(viewer->view()->zoom(), 1.0);
        // The timer slot is called directly instead of waiting for the timer.
        viewer->TimerFitTimer();
        EXPECT_EQ(ReadSetting(mIni, "Sizes", "ViewActualSize"), "No");
        EXPECT_TRUE(viewer->fitMode());
        // Stepping follows "No": the next photo is fitted, but never enlarged.
        viewer->btNextClick();
        EXPECT_TRUE(viewer->fitMode());
        // At 640x480, c.jpg fits the 900x700 window, so fitting leaves it at 1.0.
        EXPECT_DOUBLE_EQ(viewer->view()->zoom(), 1.0);
        EXPECT_EQ(panel(*viewer, 1), "100%");
        viewer->btPreviousClick();
        // The 3000x2000 photo needs about 900/3000 = 0.3 to fit, well below 0.5.
        EXPECT_LT(viewer->view()->zoom(), 0.5);
        EXPECT_EQ(panel(*viewer, 1), ZoomText(viewer->view()->zoom()));
        // "Ver no tamanho original" writes "Yes" and steps open at 100% from then on.
        viewer->btNormalSizeClick();
        EXPECT_EQ(ReadSetting(mIni, "Sizes", "ViewActualSize"), "Yes");
        viewer->btNextClick();
        viewer->btPreviousClick();
        EXPECT_DOUBLE_EQ(viewer->view()->zoom(), 1.0);
        EXPECT_FALSE(viewer->fitMode());
        viewer->close();
    }
    {
        // A small photo opens at 100% and the timer records "Yes".
        WriteSetting(mIni, "Sizes", "ViewActualSize", "no");
        // The lower-case "no" is read, but the 200x150 photo fits at 100% anyway, so the timer
        // writes "Yes".
        auto viewer = makeViewer(0);
        showAndSettle(*viewer);
        EXPECT_DOUBLE_EQ(viewer->view()->zoom(), 1.0);
        viewer->TimerFitTimer();
        EXPECT_EQ(ReadSetting(mIni, "Sizes", "ViewActualSize"), "Yes");
        viewer->close();
    }
    // The window's place and size are kept in ph.ini.
    EXPECT_EQ(ReadSetting(path("ph.ini"), "ViewForm", "Width"), "900");
}

TEST_F(TFViewTest, MissingFilesAreReportedWithTheirPathAndSteppingGoesOn)
{
    // The list becomes a, gone, b, c, so b.jpg moves to index 2.
    mFiles.insert(1, path("gone.jpg"));
    auto viewer = makeViewer(0);
    showAndSettle(*viewer);
    ASSERT_TRUE(mErrors.isEmpty());
    viewer->btNextClick();
    // Stepping onto the missing file gives exactly one error, and the index still moves.
    ASSERT_EQ(mErrors.size(), 1);
    EXPECT_EQ(mErrors[0], "Ocorreu um erro ao ler o ficheiro!\n" + path("gone.jpg"));
    EXPECT_EQ(viewer->currentIndex(), 1);
    EXPECT_EQ(viewer->view()->picture().size(), QSize(200, 150)); // previous stays
    viewer->btNextClick();
    EXPECT_EQ(viewer->currentIndex(), 2);
    EXPECT_EQ(viewer->view()->picture().size(), QSize(3000, 2000));
    viewer->close();

    mErrors.clear();
    auto empty = makeViewer(0);
    // FileName is overridden after makeViewer, so the error comes at show and the view stays
    // empty.
    empty->FileName = path("nothing.jpg");
    showAndSettle(*empty);
    ASSERT_EQ(mErrors.size(), 1);
    EXPECT_EQ(mErrors[0], "Ocorreu um erro ao ler o ficheiro!\n" + path("nothing.jpg"));
    EXPECT_TRUE(empty->view()->picture().isNull());
    empty->close();
}

TEST_F(TFViewTest, FavouritesMenusFastRawToggleAndFilterSetting)
{
    struct Added
    {
        int star;
        QString folder, name;
    };
    std::vector<Added> added;
    QList<int> progress;
    ViewerServices services;
    // Each folder comes with a star value, and the menu lists the folders in this order.
    services.photoFavouriteFolders = [] {
        return QList<QPair<int, QString>>{{4, "Árvores"}, {2, "Praia"}};
    };
    services.addFavourite = [&](int star, const QString& folder, const QString& name, QString*) {
        added.push_back({star, folder, name});
        return true;
    };
    // Reading the favourites is expected during construction: positions 0 and 1 of 2, then hide
    // (recorded as -1).
    services.showProgress = [&](int max, int pos, const QString& text) {
        EXPECT_EQ(text, "A ler Favoritas...");
        EXPECT_EQ(max, 2);
        progress << pos;
    };
    services.hideProgress = [&] { progress << -1; };
    // The viewer filter is looked up by its exact name, so the later " rfBell" with a leading
    // space falls back to None.
    WriteSetting(mIni, "ZoomCompress", "Viewer", "rfBell");
    WriteSetting(mIni, "Sizes", "ViewFastRAW", "true");

    auto viewer = makeViewer(2, services);
    EXPECT_EQ(progress, QList<int>({0, 1, -1}));
    ASSERT_EQ(viewer->MnuFavoritas->actions().size(), 2);
    EXPECT_EQ(viewer->MnuFavoritas->actions()[0]->text(), "Árvores");
    // NoFavourites disables only the button; the menu stays enabled.
    viewer->NoFavourites = true;
    showAndSettle(*viewer);
    EXPECT_FALSE(viewer->btFav->isEnabled());
    EXPECT_TRUE(viewer->MnuFavoritas->isEnabled());
    EXPECT_EQ(viewer->view()->filter(), ResampleFilter::Bell);

    // The second entry carries star 2. The call passes that star, the photo's own folder in native
    // separators and its file name.
    viewer->MnuFavoritas->actions()[1]->trigger();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].star, 2);
    EXPECT_EQ(added[0].folder, QDir::toNativeSeparators(mDir.path()));
    EXPECT_EQ(added[0].name, "c.jpg");
    // The popup menu is filled when it opens and lists the same two folders.
    viewer->PopMnuFavPopup();
    EXPECT_EQ(viewer->PopMnuFav->actions().size(), 2);

    EXPECT_EQ(viewer->mnuFull_RAW->text(), "Ler formatos RAW originais (mais lento)");
    // Each toggle flips the menu text and writes ViewFastRAW in upper case.
    viewer->mnuFull_RAWClick();
    EXPECT_EQ(viewer->mnuFull_RAW->text(), "Ler formatos RAW optimizados (mais rápido)");
    EXPECT_EQ(ReadSetting(mIni, "Sizes", "ViewFastRAW"), "FALSE");
    viewer->mnuFull_RAWClick();
    EXPECT_EQ(ReadSetting(mIni, "Sizes", "ViewFastRAW"), "TRUE");
    viewer->close();

    WriteSetting(mIni, "ZoomCompress", "Viewer", " rfBell");
    auto plain = makeViewer(0);
    showAndSettle(*plain);
    EXPECT_EQ(plain->view()->filter(), ResampleFilter::None);
    plain->close();
}

TEST_F(TFViewTest, APhotoThatMadeTheDecoderFailSaysWhyAndCanBeReadAgain)
{
    // The scope guard resets the failure list when the test ends, so later tests start without it.
    platform::SetDecoderFailureList(path("falhas.txt"));
    auto restore = qScopeGuard([] { platform::SetDecoderFailureList({}); });
    const QString file = write("crash.pcx", FixtureBytes("PCX.pcx"));
    CrashDecoderOn(file);
    mFiles.insert(1, file);
    QStringList followed;
    ViewerServices services;
    services.photoReadAgain = [&followed](const QString& read) { followed << read; };
    auto viewer = makeViewer(1, services);
    showAndSettle(*viewer);

    EXPECT_FALSE(viewer->hasPhoto());
    ASSERT_TRUE(viewer->PanelDecoderFailure->isVisible());
    const QString why = viewer->findChild<QLabel*>("lbDecoderFailure")->text();
    // The notice text must begin with the library's failure sentence and name SIGABRT. The view
    // must show what UnreadablePhotoPicture builds from the file name and that text.
    EXPECT_TRUE(why.startsWith(platform::kDecoderFailureSentence)) << why.toStdString();
    EXPECT_TRUE(why.contains("SIGABRT")) << why.toStdString();
    EXPECT_EQ(viewer->view()->picture(), UnreadablePhotoPicture("crash.pcx", why));

    // Reading again must decode the 8x8 fixture, hide the panel, drop the file from the known
    // crashers and pass the path to photoReadAgain once.
    viewer->findChild<QPushButton*>("btReadAgain")->click();
    EXPECT_TRUE(viewer->hasPhoto());
    EXPECT_EQ(viewer->view()->picture().size(), QSize(8, 8));
    EXPECT_FALSE(viewer->PanelDecoderFailure->isVisible());
    EXPECT_FALSE(platform::IsKnownDecoderCrasher(file));
    EXPECT_EQ(followed, QStringList{file});
    EXPECT_TRUE(mErrors.isEmpty());
    viewer->close();
}

TEST_F(TFViewTest, AnUndecodablePhotoShowsANoticeNotThePreviousPhoto)
{
    // The bytes at index 1 cannot be decoded, and the explicit length keeps the literal's bytes as
    // given.
    mFiles.insert(1, write("estragada.jpg", QByteArray("\xFF\xD8\xFF\xE0 not really a photo", 24)));
    auto viewer = makeViewer(0);
    showAndSettle(*viewer);
    ASSERT_EQ(viewer->view()->picture().size(), QSize(200, 150));
    ASSERT_TRUE(viewer->hasPhoto());

    viewer->btNextClick();
    EXPECT_EQ(viewer->currentIndex(), 1);
    EXPECT_TRUE(panel(*viewer, 2).contains("estragada.jpg"));
    // The notice, not the red photo before it.
    EXPECT_FALSE(viewer->hasPhoto());
    const QImage shown = viewer->view()->picture();
    EXPECT_EQ(shown, UnreadablePhotoPicture("estragada.jpg"));
    EXPECT_NE(shown.pixelColor(shown.width() / 2, shown.height() - 10), QColor(Qt::red));
    // Commands on the picture leave the notice alone and write nothing.
    viewer->btRotateLeftClick();
    viewer->btWallpaperClick();
    EXPECT_EQ(viewer->view()->picture(), shown);
    EXPECT_TRUE(mWallpapers.isEmpty());
    EXPECT_TRUE(mErrors.isEmpty());

    // Stepping on from the notice loads b.jpg normally, and hasPhoto turns true again.
    viewer->btNextClick();
    EXPECT_TRUE(viewer->hasPhoto());
    EXPECT_EQ(viewer->view()->picture().size(), QSize(3000, 2000));
    viewer->close();
}
