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
#include "editor/tfeditphotos.h"
#include "support/tempdir.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImageReader>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <exiv2/exiv2.hpp>

using namespace vevez;

namespace {

QByteArray Fixture(const char* name)
{
    QFile in(QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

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
    auto* poll = new QTimer;
    poll->setInterval(30);
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        auto* window = qobject_cast<editor::TFEditPhotos*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        drive(*window);
    });
    poll->start();
}

} // namespace

class EditorJourney : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mShown << text;
                return QMessageBox::No;
            });
        mFolder = path("Fotos");
        mPhoto = write("Fotos/IMG_0001.jpg", Fixture("Reagan.jpg"));
        write("home/VEVEZ.INI",
              QStringLiteral("[Path]\nBaseDir=%1\n[StartUp]\nTips=OFF\n").arg(mFolder).toUtf8());
        SetEditorSaveChooser(
            [this](const QString& folder, const QString& proposed, const QStringList&, int*) {
                mProposed = proposed;
                return QDir(folder).filePath(proposed);
            });
        mWindow = std::make_unique<TFMain>(path("home"));
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_TRUE(WaitFor([this] { return !mWindow->mFirstShowPending; }));
        mWindow->TimerInicio->stop();
        mWindow->OpenFolder(mFolder);
        ASSERT_TRUE(WaitFor([this] {
            return !mWindow->mListing->isRunning() &&
                   mWindow->IVThumb->thumbModel()->rowCount() == 1;
        }));
        mWindow->IVThumb->selectionModel()->setCurrentIndex(
            mWindow->IVThumb->thumbModel()->index(0), QItemSelectionModel::ClearAndSelect);
    }

    void TearDown() override
    {
        SetEditorSaveChooser({});
        if (mWindow) {
            mWindow->mSystemShutdown = true;
            mWindow->close();
        }
        mWindow.reset();
        SetMessageHook({});
    }

    QString mFolder, mPhoto, mProposed;
    QStringList mShown;
    std::unique_ptr<TFMain> mWindow;
};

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

    EXPECT_EQ(mProposed, "IMG_0001_1.jpg");
    const QString saved = QDir(mFolder).filePath("IMG_0001_1.jpg");
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(read(mPhoto), original); // the opened photo is untouched
    const QImage picture = QImageReader(saved).read();
    EXPECT_EQ(picture.size(), loaded.transposed());

    // Its metadata came along, with the edit's own.
    auto image = Exiv2::ImageFactory::open(saved.toStdString());
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Software"))->toString().rfind("Vevez", 0),
              0u);
    auto source = Exiv2::ImageFactory::open(mPhoto.toStdString());
    source->readMetadata();
    const auto model = source->exifData().findKey(Exiv2::ExifKey("Exif.Image.Model"));
    if (model != source->exifData().end())
        EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Model"))->toString(), model->toString());

    // The listing was refreshed and the catalogue has the new photo with a thumbnail.
    ASSERT_TRUE(WaitFor([this] {
        return !mWindow->mListing->isRunning() && mWindow->IVThumb->thumbModel()->rowCount() == 2;
    }));
    QSqlQuery row(mWindow->catalogue().database());
    row.prepare("SELECT length(thumb) FROM AuxThumb WHERE file = ?");
    row.addBindValue("IMG_0001_1.jpg");
    ASSERT_TRUE(row.exec());
    ASSERT_TRUE(row.next());
    EXPECT_GT(row.value(0).toInt(), 100);
    EXPECT_FALSE(row.next()); // one row
}

TEST_F(EditorJourney, TheEditMenuOpensTheEditorAndCancellingWritesNothing)
{
    bool opened = false;
    WhenEditorOpens([&](editor::TFEditPhotos& editor) {
        opened = true;
        EXPECT_EQ(editor.currentFile(), mPhoto);
        editor.findChild<QAction*>("mnuCinzentos")->trigger();
        editor.close(); // "Gravar alterações?" answered No by the hook
    });
    mWindow->mnuEditPhoto->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(mShown.contains("Gravar alterações?"));
    EXPECT_EQ(QDir(mFolder).entryList(QDir::Files), QStringList{"IMG_0001.jpg"});
}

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
    for (int y = 0; y < photo.height(); y += 7)
        for (int x = 0; x < photo.width(); x += 7) {
            const QRgb p = photo.pixel(x, y);
            const QRgb want = editor::BlendColour(editor::BlendMode::Multiply, p, p);
            fromBlend += std::abs(qGray(picture.pixel(x, y)) - qGray(want));
            fromPhoto += std::abs(qGray(picture.pixel(x, y)) - qGray(p));
        }
    const double samples = double((photo.height() + 6) / 7) * ((photo.width() + 6) / 7);
    EXPECT_LT(fromBlend / samples, 3.0);
    EXPECT_GT(fromPhoto / samples, 10.0); // and not the photo as it was

    // The catalogue has the new photo.
    ASSERT_TRUE(WaitFor([this] {
        return !mWindow->mListing->isRunning() && mWindow->IVThumb->thumbModel()->rowCount() == 2;
    }));
    QSqlQuery row(mWindow->catalogue().database());
    row.prepare("SELECT length(thumb) FROM AuxThumb WHERE file = ?");
    row.addBindValue("IMG_0001_1.jpg");
    ASSERT_TRUE(row.exec());
    ASSERT_TRUE(row.next());
    EXPECT_GT(row.value(0).toInt(), 100);
}
