// The options and look dialogs through the real main window: opened from the menu and the
// tray, and what the window does at once after a confirmation.

#include "app/mainwindow.h"
#include "app/mainwindow_features.h"
#include "app/messages.h"
#include "apptest.h"
#include "browse/folderlisting.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "core/settings.h"
#include "options/skinapply.h"
#include "options/skinlooks.h"
#include "options/tfopcoes.h"
#include "options/tfskins.h"
#include "support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace vevez;

namespace {

// Polls every 20 ms with qWait, which keeps events flowing, until the condition holds or ms pass.
// It returns one last evaluation, so a condition met at the deadline still counts.
bool WaitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

// Runs the command; when its modal dialog of type T is up, `use` works it (and closes it).
template <typename T>
bool WorkDialog(const std::function<void()>& command, const std::function<void(T&)>& use)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // seen makes use run once, even if the timer fires again before the dialog is gone.
        if (!dialog || seen)
            return;
        seen = true;
        use(*dialog);
        // If use left the dialog open, for instance after a refused value, it is rejected so that
        // command() can return.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    command();
    return seen;
}

} // namespace

// Builds the real main window on a home folder whose settings name the photo folder and a look
// index beyond the ten looks. It waits until both pictures are listed.
class OptionsMainWindowTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        // Every message is recorded and answered Ok, so no box blocks the run. The tests expect
        // mShown to stay empty.
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mShown << text;
                return QMessageBox::Ok;
            });
        mHome = path(QStringLiteral("home"));
        mFolder = path(QStringLiteral("Fotos"));
        write(QStringLiteral("Fotos/IMG_1.jpg"), FixtureBytes("Reagan.jpg"));
        write(QStringLiteral("Fotos/IMG_2.jpg"), FixtureBytes("Reagan.jpg"));
        // ShowEXIF and ShowHIST on and Thumb=rfNone give known starting states for the panels and
        // the filter.
        mIni = write(QStringLiteral("home/VEVEZ.INI"),
                     QStringLiteral("[Path]\nBaseDir=%1\n[StartUp]\nTips=OFF\n"
                                    "[EXIF]\nShowEXIF=True\nShowHIST=True\n[Skins]\nIndex=12\n"
                                    "[ZoomCompress]\nThumb=rfNone\n")
                         .arg(mFolder)
                         .toUtf8());
        mWindow = std::make_unique<TFMain>(mHome);
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        // The window finishes its first showing asynchronously. The tests wait for that before
        // touching it.
        ASSERT_TRUE(WaitFor([this] { return !mWindow->mFirstShowPending; }));
        mWindow->TimerInicio->stop();
        // Listing is asynchronous. The wait needs both that the listing has stopped and that the
        // model holds the two pictures.
        w().OpenFolder(mFolder);
        ASSERT_TRUE(WaitFor([&] {
            return !w().mListing->isRunning() && w().IVThumb->thumbModel()->rowCount() == 2;
        }));
    }

    // mSystemShutdown is set before close(), as the restart in the look test also does.
    void TearDown() override
    {
        if (mWindow) {
            mWindow->mSystemShutdown = true;
            mWindow->close();
        }
        mWindow.reset();
        SetMessageHook({});
        // The application style sheet outlives the window, so the look is put back to index 0 for
        // the tests that follow.
        ApplyLook(false, 0, false);
    }

    TFMain& w() { return *mWindow; }
    QString value(const char* section, const char* key) const
    {
        return ReadSetting(mIni, QLatin1String(section), QLatin1String(key));
    }

    QString mHome, mFolder, mIni;
    QStringList mShown;
    std::unique_ptr<TFMain> mWindow;
};

TEST_F(OptionsMainWindowTest, ConfirmedOptionsTakeEffectAtOnce)
{
    EXPECT_TRUE(w().mnuOpcoes->isEnabled());
    EXPECT_TRUE(w().trayOpcoes->isEnabled());
    EXPECT_TRUE(w().PanelHist->isVisible());
    // No Timer key is in the settings, so the periodic check starts off.
    EXPECT_FALSE(w().TTFavCheck->isActive());
    const int listings = w().IVThumb->thumbModel()->rowCount();
    ASSERT_EQ(listings, 2);
    const QString editor = write(QStringLiteral("editor"), "#!/bin/sh\n");

    const bool seen =
        WorkDialog<TFOpcoes>([&] { w().mnuOpcoes->trigger(); },
                             [&](TFOpcoes& d) {
                                 d.cbCompThumb->setCurrentIndex(11); // Bicubic
                                 d.cbHist->setChecked(false);
                                 d.cbViewFastRAW->setChecked(true);
                                 d.dcPS->setText(editor);
                                 d.cbAutoZoom->setChecked(true);
                                 d.edAutoZoom->setText(QStringLiteral("2"));
                                 d.dcMonitFavNet->setCurrentIndex(4); // 5 minutes
                                 d.dcMonitMail->setCurrentIndex(1);   // once at start: not again
                                 d.btOK->click();
                             });
    ASSERT_TRUE(seen);
    EXPECT_TRUE(mShown.isEmpty()) << mShown.join(u'\n').toStdString();

    // The file holds the choices...
    EXPECT_EQ(value("ZoomCompress", "Thumb"), "rfBicubic");
    EXPECT_EQ(value("EXIF", "ShowHist"), "False");
    EXPECT_EQ(value("FavNet", "Timer"), "4");
    // ...and the window follows them without a restart.
    EXPECT_EQ(w().IVThumb->resamplingFilter(), "rfBicubic");
    // The filter change may make the window list the folder again. The check accepts a listing
    // still running, or one already done with both pictures.
    EXPECT_TRUE(w().mListing->isRunning() || w().mListingBusy ||
                WaitFor([&] { return w().IVThumb->thumbModel()->rowCount() == 2; }));
    EXPECT_FALSE(w().PanelHist->isVisible());
    EXPECT_FALSE(w().mShowHist);
    EXPECT_TRUE(w().mShowExif);
    EXPECT_TRUE(w().mFastRaw);
    EXPECT_TRUE(w().mExternalEditor);
    // Two seconds of hover delay become a 2000 ms timer interval.
    EXPECT_EQ(HoverZoomDelay(w()), 2);
    EXPECT_TRUE(w().TimerZoom->isActive());
    EXPECT_EQ(w().TimerZoom->interval(), 2000);
    EXPECT_TRUE(w().TTFavCheck->isActive());
    // Index 4 stands for five minutes, so the interval is 5 × 60 × 1000 = 300000 ms.
    EXPECT_EQ(w().TTFavCheck->interval(), 5 * 60 * 1000);
    EXPECT_FALSE(w().TTCheckMail->isActive());

    // The metadata column follows "Mostrar EXIF"; "0" seconds switch the zoom off.
    ASSERT_TRUE(WorkDialog<TFOpcoes>([&] { w().trayOpcoes->trigger(); },
                                     [&](TFOpcoes& d) {
                                         d.cbEXIF->setChecked(false);
                                         d.edAutoZoom->setText(QStringLiteral("0"));
                                         d.btOK->click();
                                     }));
    EXPECT_FALSE(w().mShowExif);
    EXPECT_FALSE(w().PanelEXIF->isVisible());
    EXPECT_EQ(HoverZoomDelay(w()), 0);
    EXPECT_FALSE(w().TimerZoom->isActive());

    // Cancel: the file and the window stay as they are.
    const QByteArray before = read(mIni);
    ASSERT_TRUE(WorkDialog<TFOpcoes>([&] { w().mnuOpcoes->trigger(); },
                                     [&](TFOpcoes& d) {
                                         d.cbEXIF->setChecked(true);
                                         d.cbCompThumb->setCurrentIndex(3);
                                         d.btCancela->click();
                                     }));
    // A cancelled dialog must not leave even the loading's writes behind.
    EXPECT_EQ(read(mIni), before);
    EXPECT_FALSE(w().mShowExif);
    EXPECT_EQ(w().IVThumb->resamplingFilter(), "rfBicubic");
}

TEST_F(OptionsMainWindowTest, TheChosenLookIsOnEveryWindowAtOnceAndAtTheNextStart)
{
    // Index 12 is beyond the ten looks: the start took the first one.
    EXPECT_EQ(w().mSkinInUse, 0);
    // Look 0 is applied with the second style sheet argument true, which matches StandardMenus not
    // being set.
    EXPECT_EQ(AppliedLook(), 0);
    EXPECT_EQ(qApp->styleSheet(), LookStyleSheet(0, true));
    EXPECT_TRUE(w().mnuSkins->isEnabled());

    // The dialog opens on the look in use; "MacOS" with standard menus.
    ASSERT_TRUE(WorkDialog<TFSkins>([&] { w().mnuSkins->trigger(); },
                                    [&](TFSkins& d) {
                                        // The dialog opens on the row of the look in use, lists
                                        // every look, and has a preview picture for row 2.
                                        EXPECT_EQ(d.lbNames->currentRow(), 0);
                                        EXPECT_EQ(d.lbNames->count(), kLookCount);
                                        EXPECT_FALSE(d.BMPList.value(2).isNull());
                                        d.lbNames->setCurrentRow(2);
                                        d.dxNoXPMenus->setChecked(true);
                                        d.btOK->click();
                                    }));
    EXPECT_EQ(value("Skins", "Index"), "2");
    EXPECT_EQ(value("Skins", "NoSkin"), "FALSE");
    EXPECT_EQ(value("Skins", "StandardMenus"), "TRUE");
    // Standard menus on gives the sheet built with false as the second argument.
    EXPECT_EQ(qApp->styleSheet(), LookStyleSheet(2, false));
    EXPECT_EQ(w().mSkinInUse, 2);
    EXPECT_LE(w().PanelEXIF->width(), 1);
    // An open window draws with it: the bar header takes the look's colours.
    const QString header = LookValues(2).value(QStringLiteral("headerText"));
    // A colour from the look's own values appears in the application sheet, so existing windows
    // take it too.
    EXPECT_TRUE(qApp->styleSheet().contains(header));

    // "Não usar Skins": the platform's look at once, Index kept.
    ASSERT_TRUE(WorkDialog<TFSkins>([&] { w().traySkins->trigger(); },
                                    [&](TFSkins& d) {
                                        // The dialog reopens on the look saved last.
                                        EXPECT_EQ(d.lbNames->currentRow(), 2);
                                        d.noSkin->setChecked(true);
                                        d.lbNames->setCurrentRow(5);
                                        d.btOK->click();
                                    }));
    EXPECT_EQ(AppliedLook(), -1);
    EXPECT_FALSE(AppliedStyledMenus());
    // Choosing row 5 with no look set leaves Index at 2. Only NoSkin changes.
    EXPECT_EQ(value("Skins", "Index"), "2");
    EXPECT_EQ(value("Skins", "NoSkin"), "TRUE");

    // A double click applies the look without writing the two switches.
    WriteSetting(mIni, QStringLiteral("Skins"), QStringLiteral("NoSkin"), QStringLiteral("FALSE"));
    ASSERT_TRUE(WorkDialog<TFSkins>([&] { w().mnuSkins->trigger(); },
                                    [&](TFSkins& d) {
                                        d.noSkin->setChecked(true);
                                        d.lbNames->setCurrentRow(8);
                                        d.lbNamesDblClick();
                                    }));
    EXPECT_EQ(AppliedLook(), 8);
    // The box was checked but NoSkin stays FALSE, while Index takes the new row.
    EXPECT_EQ(value("Skins", "NoSkin"), "FALSE");
    EXPECT_EQ(value("Skins", "Index"), "8");

    // Enter in the list confirms like "&Ok", switches included.
    ASSERT_TRUE(WorkDialog<TFSkins>([&] { w().mnuSkins->trigger(); },
                                    [&](TFSkins& d) {
                                        d.lbNames->setCurrentRow(6);
                                        d.dxNoXPMenus->setChecked(false);
                                        // Return in the list confirms, so the menu switch is
                                        // written as well.
                                        QTest::keyClick(d.lbNames, Qt::Key_Return);
                                    }));
    EXPECT_EQ(AppliedLook(), 6);
    EXPECT_EQ(value("Skins", "StandardMenus"), "FALSE");
    EXPECT_EQ(qApp->styleSheet(), LookStyleSheet(6, true));

    // Cancel changes nothing.
    const QByteArray before = read(mIni);
    ASSERT_TRUE(WorkDialog<TFSkins>([&] { w().mnuSkins->trigger(); },
                                    [&](TFSkins& d) {
                                        d.lbNames->setCurrentRow(1);
                                        d.noSkin->setChecked(true);
                                        d.btCancela->click();
                                    }));
    // Row 1 and no-look were chosen but cancelled. The file and the applied look stay as they
    // were.
    EXPECT_EQ(read(mIni), before);
    EXPECT_EQ(AppliedLook(), 6);

    // The next start puts the same look on.
    ApplyLook(false, 0, false);
    mWindow->mSystemShutdown = true;
    mWindow->close();
    mWindow = std::make_unique<TFMain>(mHome);
    QString error;
    ASSERT_TRUE(mWindow->CreateStep(&error));
    EXPECT_EQ(AppliedLook(), 6);
    EXPECT_EQ(w().mSkinInUse, 6);
}

TEST_F(OptionsMainWindowTest, ChecksSwitchedOnAgainRunAfterAOnceAtStartCheck)
{
    const auto lastCheck = [&] { return value("FavNet", "LastCheck"); };
    // "Once at start" has had its check: no more are due.
    w().mFavCheckOnceAtStart = true;
    RunFavNetCheck(w(), 2000);
    // A completed check writes LastCheck.
    ASSERT_TRUE(WaitFor([&] { return !lastCheck().isEmpty() && !FavNetCheckRunning(w()); }));
    // LastCheck is cleared so a second check would show. 300 ms later it must still be empty.
    WriteSetting(mIni, QStringLiteral("FavNet"), QStringLiteral("LastCheck"), QString());
    RunFavNetCheck(w(), 2000);
    QTest::qWait(300);
    EXPECT_TRUE(lastCheck().isEmpty());

    // Every minute from the options on: the next tick checks.
    ASSERT_TRUE(WorkDialog<TFOpcoes>([&] { w().mnuOpcoes->trigger(); },
                                     [&](TFOpcoes& d) {
                                         // Index 3 means every minute. Confirming it must leave
                                         // the once-at-start state.
                                         d.dcMonitFavNet->setCurrentIndex(3);
                                         d.btOK->click();
                                     }));
    EXPECT_TRUE(w().TTFavCheck->isActive());
    EXPECT_FALSE(w().mFavCheckOnceAtStart);
    RunFavNetCheck(w(), 2000);
    // With the flag cleared the next run checks again and writes LastCheck.
    EXPECT_TRUE(WaitFor([&] { return !lastCheck().isEmpty(); }, 10000));
}
