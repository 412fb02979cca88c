#include "app/mainwindow.h"
#include "app/messages.h"
#include "browse/folderlisting.h"
#include "browse/foldermodel.h"
#include "browse/foldertree.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "catalogue/catalogue.h"
#include "core/settings.h"
#include "core/utils.h"
#include "platform/decoderpool.h"
#include "support/decoderhelper.h"
#include "support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QToolBar>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace vevez;

namespace {

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_browser_window";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

class BrowserWindowTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mMessages.append(text);
                return QMessageBox::Ok;
            });
        mHome = path(QStringLiteral("home"));
        QDir().mkpath(mHome);
        mPhotos = path(QStringLiteral("Fotos d'Ana"));
        mOther = path(QStringLiteral("Outras"));
        QDir().mkpath(mPhotos);
        QDir().mkpath(mOther);
        for (const char* name : {"Reagan.jpg", "canon_hdr_NO.jpg", "exiv2-empty.jpg", "MP3.mp3"})
            QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name),
                        mPhotos + u'/' + QLatin1String(name));
        QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/Reagan.jpg"), mOther + "/só.jpg");
        mIni = mHome + QStringLiteral("/VEVEZ.INI");
        // Written by hand, with a trailing separator: still the folder the tree selects.
        WriteSetting(mIni, QStringLiteral("Path"), QStringLiteral("BaseDir"), mPhotos + u'/');

        mWindow = std::make_unique<TFMain>(mHome);
        mWindow->SetContextRequestFile(path(QStringLiteral("view_context.txt")));
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        mWindow->TimerInicio->stop();
    }

    void TearDown() override
    {
        if (mWindow) {
            mWindow->mSystemShutdown = true;
            mWindow->close();
        }
        mWindow.reset();
        SetMessageHook({});
    }

    bool waitForListing() const
    {
        return QTest::qWaitFor([this] { return !mWindow->mListingBusy; }, 60000);
    }

    QStringList cellNames() const
    {
        QStringList names;
        for (const ThumbCell& cell : mWindow->IVThumb->thumbModel()->cells())
            names.append(cell.bottomText);
        return names;
    }

    QString mHome, mIni, mPhotos, mOther;
    std::unique_ptr<TFMain> mWindow;
    QStringList mMessages;
};

TEST_F(BrowserWindowTest, DeferredStartListsTheStartFolderWithTheWindowLockedMeanwhile)
{
    TFMain& w = *mWindow;
    QSignalSpy listings(w.mListing, &FolderListing::started);
    // A small folder may be listed before the deferred start returns (it lets events
    // run), so the locked state is looked at while the listing is known to be running.
    bool lockedSeen = false;
    QObject::connect(w.mListing, &FolderListing::started, &w, [&] {
        lockedSeen = true;
        // While the listing runs the toolbar and six menus are off and "Cancelar" shows.
        EXPECT_TRUE(w.mListingBusy);
        EXPECT_FALSE(w.ToolBarBtn->isEnabled());
        for (QMenu* menu : {w.FichMnu, w.VerMnu, w.SlideshowMnu, w.BDMnu, w.EditarMnu, w.AcercaMnu})
            EXPECT_FALSE(menu->menuAction()->isEnabled()) << menu->objectName().toStdString();
        EXPECT_TRUE(w.EMail1->menuAction()->isEnabled());
        EXPECT_FALSE(w.btCancelThumbs->isHidden());
    });
    w.TimerInicioTimer();

    ASSERT_TRUE(waitForListing());
    EXPECT_TRUE(lockedSeen);
    QTest::qWait(100);
    ASSERT_TRUE(waitForListing());
    EXPECT_EQ(listings.size(), 1) << "the tree selection of the start folder listed it again";
    EXPECT_EQ(cellNames().size(), 3);
    EXPECT_EQ(w.TitThumbs->text().left(16), QStringLiteral("   4 ficheiros ("));
    EXPECT_TRUE(w.ToolBarBtn->isEnabled());
    EXPECT_TRUE(w.FichMnu->menuAction()->isEnabled());
    EXPECT_TRUE(w.btCancelThumbs->isHidden());
    EXPECT_TRUE(w.pbarThumbs->isHidden());
    EXPECT_TRUE(w.lbBarThumb->isHidden());
    EXPECT_EQ(w.StatusText(0), ShortenPath(QDir::toNativeSeparators(mPhotos)));
    EXPECT_EQ(w.ShellTree->selectedFolder(), QDir::toNativeSeparators(mPhotos));
    EXPECT_TRUE(mMessages.isEmpty()) << mMessages.join(u'\n').toStdString();
}

TEST_F(BrowserWindowTest, SelectingAFolderListsItAndRemembersIt)
{
    TFMain& w = *mWindow;
    w.TimerInicioTimer();
    ASSERT_TRUE(waitForListing());

    ASSERT_TRUE(w.ShellTree->selectFolder(mOther));
    ASSERT_TRUE(waitForListing());
    EXPECT_EQ(cellNames(), QStringList{QStringLiteral("só.jpg")});
    EXPECT_EQ(ReadSetting(mIni, QStringLiteral("Path"), QStringLiteral("BaseDir")),
              QDir::toNativeSeparators(mOther));
    EXPECT_EQ(w.mStartFolder, QDir::toNativeSeparators(mOther));
    EXPECT_EQ(w.StatusText(0), ShortenPath(QDir::toNativeSeparators(mOther)));

    // Back and forth during a listing: the last folder chosen is the one shown.
    ASSERT_TRUE(w.ShellTree->selectFolder(mPhotos));
    ASSERT_TRUE(w.ShellTree->selectFolder(mOther));
    ASSERT_TRUE(waitForListing());
    QTest::qWait(50);
    ASSERT_TRUE(waitForListing());
    EXPECT_EQ(cellNames(), QStringList{QStringLiteral("só.jpg")});
}

// A folder named in an encoding the system cannot read is in the tree; choosing it says
// why it cannot be opened and leaves the folder shown, its setting and the index as they were.
TEST_F(BrowserWindowTest, UnreadableFolderInTheTreeIsShownAndExplainedNotOpened)
{
    TFMain& w = *mWindow;
    const QByteArray raw = QFile::encodeName(mPhotos) + "/Ver\xe3o";
    ASSERT_EQ(::mkdir(raw.constData(), 0755), 0);
    const auto removeRaw = qScopeGuard([&raw] { ::rmdir(raw.constData()); });
    w.TimerInicioTimer();
    ASSERT_TRUE(waitForListing());
    const QStringList before = cellNames();
    const QString setting = ReadSetting(mIni, QStringLiteral("Path"), QStringLiteral("BaseDir"));

    w.ShellTree->expand(w.ShellTree->currentIndex());
    const QModelIndex photos = w.ShellTree->currentIndex();
    FolderModel* model = w.ShellTree->folderModel();
    QModelIndex marked;
    for (int row = 0; row < model->rowCount(photos); ++row)
        if (model->isUnreadable(model->index(row, 0, photos)))
            marked = model->index(row, 0, photos);
    ASSERT_TRUE(marked.isValid());
    // Where it lands depends on the rows above it and on the window's look.
    w.ShellTree->scrollTo(marked);
    const QRect cell = w.ShellTree->visualRect(marked);
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(w.ShellTree->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !mMessages.isEmpty(); }, 2000));
    EXPECT_TRUE(mMessages.last().contains(QStringLiteral("não pode ser lido")));

    EXPECT_EQ(w.ShellTree->selectedFolder(), QDir::toNativeSeparators(mPhotos));
    EXPECT_FALSE(w.mListingBusy);
    EXPECT_EQ(cellNames(), before);
    EXPECT_EQ(ReadSetting(mIni, QStringLiteral("Path"), QStringLiteral("BaseDir")), setting);
    QSqlQuery inside = RunQuery(w.catalogue().database(),
                                QStringLiteral("SELECT count(*) FROM AuxThumb WHERE path LIKE ?"),
                                {QStringLiteral("%Ver%")});
    ASSERT_TRUE(inside.next());
    EXPECT_EQ(inside.value(0).toInt(), 0);

    // The tab switched away and back: the tree still shows the folder of the grid.
    w.PagC->setCurrentWidget(w.TSFav);
    w.PagC->setCurrentWidget(w.TSPastas);
    EXPECT_EQ(w.ShellTree->selectedFolder(), QDir::toNativeSeparators(mPhotos));
}

// The start folder was written with a trailing separator; listing it at start and then
// choosing it again in the tree must find the same rows, never add a second row per photo.
TEST_F(BrowserWindowTest, TrailingSeparatorInTheSettingMakesNoSecondRowPerPhoto)
{
    TFMain& w = *mWindow;
    w.TimerInicioTimer();
    ASSERT_TRUE(waitForListing());
    ASSERT_TRUE(w.ShellTree->selectFolder(mOther));
    ASSERT_TRUE(waitForListing());
    ASSERT_TRUE(w.ShellTree->selectFolder(mPhotos));
    ASSERT_TRUE(waitForListing());
    EXPECT_EQ(cellNames().size(), 3);

    QSqlQuery rows = RunQuery(w.catalogue().database(),
                              QStringLiteral("SELECT path, count(*) FROM AuxThumb GROUP BY path "
                                             "ORDER BY path"));
    QStringList seen;
    while (rows.next())
        seen << rows.value(0).toString() + QStringLiteral(": ") + rows.value(1).toString();
    EXPECT_EQ(seen, (QStringList{QDir::toNativeSeparators(mPhotos) + QStringLiteral(": 3"),
                                 QDir::toNativeSeparators(mOther) + QStringLiteral(": 1")}));
    EXPECT_EQ(ReadSetting(mIni, QStringLiteral("Path"), QStringLiteral("BaseDir")),
              QDir::toNativeSeparators(mPhotos));
    EXPECT_TRUE(mMessages.isEmpty()) << mMessages.join(u'\n').toStdString();
}

TEST_F(BrowserWindowTest, CancelStopsTheListingAndFreesTheWindow)
{
    TFMain& w = *mWindow;
    for (int i = 0; i < 30; ++i)
        QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/canon_hdr_NO.jpg"),
                    mOther + QStringLiteral("/c%1.jpg").arg(i));
    w.TimerInicioTimer();
    ASSERT_TRUE(waitForListing());
    ASSERT_TRUE(w.ShellTree->selectFolder(mOther));
    ASSERT_TRUE(w.mListingBusy);
    QTest::mouseClick(w.btCancelThumbs, Qt::LeftButton);
    ASSERT_TRUE(waitForListing());
    EXPECT_LT(cellNames().size(), 31);
    EXPECT_TRUE(w.ToolBarBtn->isEnabled());
    EXPECT_FALSE(w.mListingCancel);
}

TEST_F(BrowserWindowTest, ThumbnailMenuIsRebuiltForTheSelection)
{
    TFMain& w = *mWindow;
    w.TimerInicioTimer();
    ASSERT_TRUE(waitForListing());
    ThumbView* view = w.IVThumb;
    view->selectionModel()->select(view->model()->index(0, 0), QItemSelectionModel::Select);
    view->selectionModel()->select(view->model()->index(1, 0), QItemSelectionModel::Select);
    emit view->menuRequested(view->mapToGlobal(QPoint(10, 10)));
    QAction* wallpaper = w.MnuThumb->findChild<QAction*>(QStringLiteral("mnuThWallpaper"));
    ASSERT_NE(wallpaper, nullptr);
    EXPECT_FALSE(wallpaper->isEnabled());
    EXPECT_EQ(wallpaper->text(), QStringLiteral("Usar como fundo do Écran"));
    w.MnuThumb->close();
    // The browse list with two cells selected holds just those two.
    EXPECT_EQ(w.CollectBrowseList().size(), 2);
}

TEST_F(BrowserWindowTest, DamagedFilesAndUnreadableNamesAreListedMarkedAndExplained)
{
    TFMain& w = *mWindow;
    // Two damaged TIFFs and a photo whose name another system wrote in Latin-1.
    QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/Reagan.jpg"), mOther + "/boa.jpg");
    for (const char* name : {"um.tiff", "dois.tiff"}) {
        QFile out(mOther + u'/' + QLatin1String(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("I");
    }
    {
        const QByteArray raw = QFile::encodeName(mOther) + "/m\xe1s.jpg";
        FILE* file = std::fopen(raw.constData(), "wb");
        ASSERT_NE(file, nullptr);
        const QByteArray bytes = [] {
            QFile in(QStringLiteral(VEVEZ_FIXTURES_DIR "/Reagan.jpg"));
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        }();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
        std::fclose(file);
    }
    w.TimerInicioTimer();
    ASSERT_TRUE(waitForListing());
    ASSERT_TRUE(w.ShellTree->selectFolder(mOther));
    ASSERT_TRUE(waitForListing());

    // Every file is counted and has a cell: the damaged ones broken, the unreadable
    // name marked.
    EXPECT_EQ(w.TitThumbs->text().left(16), QStringLiteral("   5 ficheiros ("));
    const QList<ThumbCell> cells = w.IVThumb->thumbModel()->cells();
    ASSERT_EQ(cells.size(), 5);
    int markedRow = -1;
    for (int row = 0; row < cells.size(); ++row) {
        const ThumbCell& cell = cells.at(row);
        if (cell.unreadableName)
            markedRow = row;
        else if (cell.bottomText.endsWith(QLatin1String(".tiff")))
            EXPECT_TRUE(cell.jpeg.isEmpty()) << cell.bottomText.toStdString();
        else
            EXPECT_FALSE(cell.jpeg.isEmpty()) << cell.bottomText.toStdString();
    }
    ASSERT_GE(markedRow, 0);
    EXPECT_EQ(cells.at(markedRow).bottomText, QStringLiteral("nome ilegível"));

    // Opening it says why it cannot be opened.
    w.IVThumb->setCurrentIndex(w.IVThumb->model()->index(markedRow, 0));
    mMessages.clear();
    w.OpenCurrent(false);
    ASSERT_EQ(mMessages.size(), 1);
    EXPECT_TRUE(mMessages.first().contains(QStringLiteral("não pode ser lido")));

    // The catalogue holds the readable files (the damaged ones without a thumbnail) and
    // nothing under the unreadable name; the disk is untouched.
    QSqlQuery rows =
        RunQuery(w.catalogue().database(),
                 QStringLiteral("select file from AuxThumb where path=? order by file"),
                 {QDir::toNativeSeparators(mOther)});
    QStringList indexed;
    while (rows.next())
        indexed.append(rows.value(0).toString());
    EXPECT_EQ(indexed, (QStringList{QStringLiteral("boa.jpg"), QStringLiteral("dois.tiff"),
                                    QStringLiteral("só.jpg"), QStringLiteral("um.tiff")}));
    // The file is still there, unchanged (Qt itself cannot see it; the bytes can), and
    // is removed by its bytes, which the temporary folder's clean-up could not do.
    const QByteArray raw = QFile::encodeName(mOther) + "/m\xe1s.jpg";
    struct stat st;
    ASSERT_EQ(::stat(raw.constData(), &st), 0);
    EXPECT_EQ(qint64(st.st_size), QFileInfo(mOther + "/boa.jpg").size());
    EXPECT_EQ(::unlink(raw.constData()), 0);
}

} // namespace

TEST_F(BrowserWindowTest, APhotoThatMadeTheDecoderFailSaysWhyAndCanBeReadAgain)
{
    TFMain& w = *mWindow;
    platform::SetDecoderFailureList(path(QStringLiteral("falhas.txt")));
    auto restore = qScopeGuard([] { platform::SetDecoderFailureList({}); });
    // A good PCX that the stand-in helper crashes on; the real one reads it.
    const QString file = mOther + QStringLiteral("/crash.pcx");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/PCX.pcx"), file));
    CrashDecoderOn(file);
    w.TimerInicioTimer();
    ASSERT_TRUE(waitForListing());
    ASSERT_TRUE(w.ShellTree->selectFolder(mOther));
    ASSERT_TRUE(waitForListing());

    ThumbModel* model = w.IVThumb->thumbModel();
    const int row = int(cellNames().indexOf(QStringLiteral("crash.pcx")));
    ASSERT_GE(row, 0);
    EXPECT_TRUE(model->cell(row).jpeg.isEmpty());
    // The cell says why it shows the broken mark.
    const QString tip = model->index(row).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(platform::kDecoderFailureSentence)) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("SIGABRT"))) << tip.toStdString();
    EXPECT_FALSE(model->index(row == 0 ? 1 : 0)
                     .data(Qt::ToolTipRole)
                     .toString()
                     .contains(platform::kDecoderFailureSentence));

    // Its menu, and only its, offers to read it again.
    const auto menuFor = [&](int cell) {
        w.IVThumb->setCurrentIndex(model->index(cell));
        emit w.IVThumb->menuRequested(w.IVThumb->mapToGlobal(QPoint(10, 10)));
        w.MnuThumb->close();
        return w.MnuThumb->findChild<QAction*>(QStringLiteral("mnuThReadAgain"));
    };
    EXPECT_EQ(menuFor(row == 0 ? 1 : 0), nullptr);
    QAction* again = menuFor(row);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), QStringLiteral("Tentar ler de novo"));
    ASSERT_TRUE(again->isEnabled());

    // Read again by the real helper: the cell and the index get the picture, the list
    // forgets the file.
    again->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->cell(row).jpeg.isEmpty(); }, 60000));
    EXPECT_FALSE(platform::IsKnownDecoderCrasher(file));
    EXPECT_FALSE(read(path(QStringLiteral("falhas.txt"))).contains("crash.pcx"));
    QSqlQuery thumb = RunQuery(w.catalogue().database(),
                               QStringLiteral("select thumb from AuxThumb where path=? and file=?"),
                               {QDir::toNativeSeparators(mOther), QStringLiteral("crash.pcx")});
    ASSERT_TRUE(thumb.next());
    EXPECT_FALSE(thumb.value(0).toByteArray().isEmpty());
}
