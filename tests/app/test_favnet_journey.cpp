// Internet favourites through the real main window, against an HTTP server on loopback
// started by the test: "Criar nova Favorita" with a captured picture, the watcher's
// run and its notice, visiting the changed page, and closing with a check in flight.

#include "app/mainwindow.h"
#include "app/mainwindow_features.h"
#include "app/messages.h"
#include "apptest.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "core/settings.h"
#include "favourites/browsenet/tfbrowsenet.h"
#include "favourites/favnet.h"
#include "favourites/favourites.h"
#include "favourites/tfhintfavnet.h"
#include "favourites/tfnewlink.h"
#include "support/httpserver.h"
#include "support/tempdir.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>
#include <mutex>

using namespace vevez;

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

class FavNetJourney : public TempDirTest
{
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            PrepareWebEngine();
        EnsureApplication();
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mShown << text;
                return QMessageBox::Yes;
            });
        mServer =
            std::make_unique<LoopbackHttpServer>([this](const QByteArray& request) -> QByteArray {
                const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
                if (path == "/slow") {
                    // Held back until the test lets go (two minutes at most, so that a
                    // close that waits for it fails the test instead of hanging it).
                    for (int i = 0; i < 2400 && !mStopping; ++i)
                        QThread::msleep(50);
                    mSlowAnswered = true;
                }
                const std::lock_guard guard(mLock);
                return "HTTP/1.0 200 OK\r\nContent-Length: " + mLength + "\r\n\r\n";
            });
        write(QStringLiteral("home/VEVEZ.INI"), "[StartUp]\nTips=OFF\n");
        mWindow = std::make_unique<TFMain>(path(QStringLiteral("home")));
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_TRUE(WaitFor([this] { return !mWindow->mFirstShowPending; }));
        mStar = AddFavouriteFolder(db(), FavouriteKind::Internet, QStringLiteral("Jornais"));
        ASSERT_GT(mStar, 0);
        w().PagC->setCurrentWidget(w().TSFav);
        w().PageFav->setCurrentWidget(w().TSFav_Net);
        mNewLink = w().TSFav_Net->findChild<QPushButton*>(QStringLiteral("btNewLink"));
        ASSERT_NE(mNewLink, nullptr);
        ASSERT_TRUE(WaitFor([this] { return mNewLink->isEnabled(); }));
    }
    void TearDown() override
    {
        newLinkHook = {};
        if (mWindow) {
            mWindow->mSystemShutdown = true;
            mWindow->close();
        }
        mWindow.reset();
        mStopping = true;
        mServer.reset();
        SetMessageHook({});
    }
    TFMain& w() { return *mWindow; }
    QSqlDatabase db() { return w().catalogue().database(); }
    void setLength(const QByteArray& length)
    {
        const std::lock_guard guard(mLock);
        mLength = length;
    }
    // Runs the next modal window of the class through `act`.
    template <class Window> void onModal(std::function<void(Window*)> act)
    {
        auto* timer = new QTimer(mWindow.get());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                act(window);
            }
        });
        timer->start();
    }

    std::unique_ptr<LoopbackHttpServer> mServer;
    std::unique_ptr<TFMain> mWindow;
    std::mutex mLock;
    QByteArray mLength = "1000";
    std::atomic<bool> mSlowAnswered{false}, mStopping{false};
    QPushButton* mNewLink = nullptr;
    QStringList mShown;
    int mStar = 0;
};

TEST_F(FavNetJourney, CreateWatchNotifyAndVisit)
{
    const QString url = QString::fromLatin1(mServer->url("/jornal"));
    // The window is filled as a user would: first without a description (refused, the
    // window stays), then whole; "Juntar miniatura?" is answered Yes and a wide area
    // of the screen is chosen.
    newLinkHook = [&](TFNewLink& window) {
        window.setCaptureDelayMs(0);
        window.setAreaChooser([] {
            QImage area(1600, 1200, QImage::Format_RGB32);
            area.fill(QColor(20, 120, 200));
            return area;
        });
        QTimer::singleShot(0, &window, [&window, url, this] {
            window.edURL->setText(url);
            window.btIniciar->click();
            EXPECT_TRUE(window.isVisible());
            EXPECT_TRUE(mShown.value(0).contains(QStringLiteral("descrição")))
                << mShown.value(0).toStdString();
            window.edDesc->setText(QStringLiteral("O \"Diário\" de 100%"));
            window.btIniciar->click();
        });
    };
    mNewLink->click();
    QSqlQuery row = RunQuery(db(),
                             QStringLiteral("SELECT url, thumb, lastsize, actualsize, changed "
                                            "FROM FavoritasNet WHERE stars = ? AND Descricao = ?"),
                             {mStar, QStringLiteral("O \"Diário\" de 100%")});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), url);
    EXPECT_EQ(QImage::fromData(row.value(1).toByteArray()).size(), QSize(800, 600));
    EXPECT_EQ(row.value(2).toLongLong(), 1000);
    EXPECT_EQ(row.value(3).toLongLong(), 1000);
    EXPECT_EQ(row.value(4).toInt(), 0);
    row.finish(); // a statement left open would keep reading the catalogue as it is now
    EXPECT_FALSE(QFile::exists(QDir(w().TempFolder()).filePath(QStringLiteral("newfav-net.jpg"))));
    EXPECT_TRUE(WaitFor([&] { return w().IVThumb->thumbModel()->rowCount() == 1; }));

    // The page grows: the watcher's run finds it, the notice says so.
    setLength("1200");
    QString count, text;
    onModal<TFHint_FavNet>([&](TFHint_FavNet* hint) {
        WaitFor([hint] { return !hint->lbTot->text().isEmpty(); }, 3000);
        count = hint->lbTot->text();
        text = hint->lbTxt->text();
        hint->btOK->click();
    });
    RunFavNetCheck(w(), 2000);
    ASSERT_TRUE(WaitFor([&] { return !count.isEmpty() && !FavNetCheckRunning(w()); }));
    EXPECT_EQ(count, QStringLiteral("1"));
    EXPECT_EQ(text, QStringLiteral("Favorita actualizada na Internet!"));
    // Marked once the notice has closed.
    EXPECT_TRUE(WaitFor([&] { return CountAllChangedInternetFavourites(db()) == 1; }, 3000));
    // The folder shown carries the mark on the favourite's thumbnail.
    EXPECT_TRUE(WaitFor([&] { return w().IVThumb->thumbModel()->cell(0).changedMark; }, 3000));
    EXPECT_FALSE(
        ReadSetting(w().SettingsFile(), QStringLiteral("FavNet"), QStringLiteral("LastCheck"))
            .isEmpty());
    // A second run sees the same size: no notice, nothing new.
    RunFavNetCheck(w(), 2000);
    ASSERT_TRUE(WaitFor([&] { return !FavNetCheckRunning(w()); }));
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Opening the favourite shows it in the browser window and clears its mark.
    QString shownUrl;
    onModal<TFBrowseNet>([&](TFBrowseNet* browser) {
        shownUrl = browser->edURL->text().trimmed();
        browser->BitBtn1->click();
    });
    w().IVThumb->setCurrentIndex(w().IVThumb->thumbModel()->index(0));
    w().OpenCurrent(false);
    EXPECT_EQ(shownUrl, url);
    EXPECT_EQ(CountAllChangedInternetFavourites(db()), 0);
    EXPECT_FALSE(w().IVThumb->thumbModel()->cell(0).changedMark);
}

TEST_F(FavNetJourney, ClosingDoesNotWaitForASlowServer)
{
    ASSERT_TRUE(AddInternetFavourite(db(), mStar, QStringLiteral("lenta"),
                                     QString::fromLatin1(mServer->url("/slow")), {}, 10));
    RunFavNetCheck(w(), 10000);
    ASSERT_TRUE(WaitFor([&] { return mServer->requests() > 0 || FavNetCheckRunning(w()); }));
    mWindow->mSystemShutdown = true;
    mWindow->close();
    mWindow.reset();
    // The window is gone while the server is still holding its answer back.
    EXPECT_FALSE(mSlowAnswered);
}

} // namespace
