// The details column and the file operations inside the real main window: selecting a
// thumbnail fills the panel; Copiar/Colar and the trash act on the files and the view.

#include "app/mainwindow.h"
#include "app/messages.h"
#include "browse/details/detailspanel.h"
#include "browse/folderlisting.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "core/homefolder.h"
#include "core/settings.h"
#include "support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace vevez;

namespace {

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_mainwindow_details";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

QByteArray FixtureBytes(const char* name)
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

} // namespace

class MainWindowDetailsTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mShown << text;
                return QMessageBox::Yes;
            });
        const QString home = path(QStringLiteral("home"));
        mHome = home;
        QDir().mkpath(home);
        // The metadata column shows from the start.
        WriteSetting(QDir(home).filePath(QStringLiteral("VEVEZ.INI")), QStringLiteral("EXIF"),
                     QStringLiteral("ShowEXIF"), QStringLiteral("True"));
        mWindow = std::make_unique<TFMain>(home);
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_TRUE(WaitFor([this] { return !mWindow->mFirstShowPending; }));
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

    // Lists the folder and waits for its cells.
    void open(const QString& folder, int cells)
    {
        mWindow->OpenFolder(folder);
        ASSERT_TRUE(WaitFor([&] {
            return !mWindow->mListing->isRunning() &&
                   mWindow->IVThumb->thumbModel()->rowCount() == cells;
        })) << mWindow->IVThumb->thumbModel()->rowCount();
    }

    void select(const QList<int>& rows)
    {
        QItemSelectionModel* selection = mWindow->IVThumb->selectionModel();
        selection->clearSelection();
        for (int row : rows) {
            selection->select(mWindow->IVThumb->thumbModel()->index(row),
                              QItemSelectionModel::Select);
        }
        if (!rows.isEmpty()) {
            selection->setCurrentIndex(mWindow->IVThumb->thumbModel()->index(rows.first()),
                                       QItemSelectionModel::NoUpdate);
        }
    }

    // Counted through a connection of the test's own on the window's catalogue file.
    int rowCountFor(const QString& folder)
    {
        if (!mCatalogue.isOpen())
            mCatalogue.open(QDir(mHome).filePath(QLatin1String(kCatalogueFileName)), nullptr);
        QSqlQuery query =
            RunQuery(mCatalogue.database(),
                     QStringLiteral("SELECT count(*) FROM AuxThumb WHERE path = ?"), {folder});
        return query.next() ? query.value(0).toInt() : -1;
    }

    QString mHome;
    Catalogue mCatalogue;
    std::unique_ptr<TFMain> mWindow;
    QStringList mShown;
};

TEST_F(MainWindowDetailsTest, SelectingACellFillsTheDetailsColumn)
{
    const QString folder = path(QStringLiteral("Fotos"));
    write(QStringLiteral("Fotos/Reagan.jpg"), FixtureBytes("Reagan.jpg"));
    write(QStringLiteral("Fotos/iphone.jpg"), FixtureBytes("iphone_hdr_NO.jpg"));
    open(folder, 2);

    DetailsPanel* details = mWindow->mDetails;
    QSignalSpy shown(details, &DetailsPanel::photoShown);
    select({0});
    ASSERT_TRUE(WaitFor([&] { return shown.count() == 1; }));
    const QString first = details->currentFile();
    EXPECT_TRUE(first.startsWith(folder));
    EXPECT_FALSE(mWindow->lbPreviewSize->text().isEmpty());
    EXPECT_GT(mWindow->PanelEXIF->width(), 10) << "the column opens when a photo is shown";

    // A second cell picked with Ctrl leaves the panel as it was.
    mWindow->IVThumb->selectionModel()->select(mWindow->IVThumb->thumbModel()->index(1),
                                               QItemSelectionModel::Select);
    QTest::qWait(200);
    EXPECT_EQ(details->currentFile(), first);
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(MainWindowDetailsTest, CopyPasteAndTrashFollowTheView)
{
    qputenv("XDG_DATA_HOME", path(QStringLiteral("share")).toUtf8());
    QDir().mkpath(path(QStringLiteral("share")));
    const QString source = path(QStringLiteral("Origem"));
    const QString target = path(QStringLiteral("Destino"));
    write(QStringLiteral("Origem/a.jpg"), FixtureBytes("Reagan.jpg"));
    write(QStringLiteral("Origem/b.jpg"), FixtureBytes("Reagan.jpg"));
    QDir().mkpath(target);
    open(source, 2);
    EXPECT_EQ(rowCountFor(source), 2);

    select({0, 1});
    mWindow->mnuCopiar->trigger();
    EXPECT_TRUE(mWindow->mnuColar->isEnabled());
    open(target, 0);
    mWindow->mnuColar->trigger();
    ASSERT_TRUE(WaitFor([&] {
        return !mWindow->mListing->isRunning() && mWindow->IVThumb->thumbModel()->rowCount() == 2;
    }));
    EXPECT_TRUE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("a.jpg"))));
    EXPECT_EQ(rowCountFor(target), 2);

    // The trash: confirmation (answered Yes), rows first, then the file, then a new listing.
    select({0});
    const QString binned = mWindow->IVThumb->thumbModel()->cell(0).fileName;
    mWindow->RecycleBin_Click();
    ASSERT_TRUE(WaitFor([&] {
        return !mWindow->mListing->isRunning() && mWindow->IVThumb->thumbModel()->rowCount() == 1;
    }));
    EXPECT_FALSE(QFileInfo::exists(binned));
    EXPECT_EQ(rowCountFor(target), 1);
    EXPECT_TRUE(mShown.filter(QStringLiteral("Reciclagem")).size() == 1)
        << mShown.join(u'|').toStdString();
}
