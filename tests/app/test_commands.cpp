// Every command of the real main window: in which states a user can use it, and that
// using it does what it says. Commands of features still to come are in the table as
// never usable.

#include "app/dialogs.h"
#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/translations.h"
#include "apptest.h"
#include "browse/canon/tfcanonmaker.h"
#include "browse/details/detailspanel.h"
#include "browse/folderdialog.h"
#include "browse/folderlisting.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "browse/viewer/tfview.h"
#include "browse/zoom/tfzoomthumb.h"
#include "catalogue/actaux/tfactaux.h"
#include "catalogue/catalogue.h"
#include "collapsiblebar.h"
#include "core/settings.h"
#include "editor/tfeditphotos.h"
#include "favourites/favourites.h"
#include "support/tempdir.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <array>
#include <memory>

using namespace vevez;

namespace {

// Polls `done` every 20 ms with QTest::qWait, which keeps processing events, so timers, listings
// and queued slots advance while the test waits. It gives up after `ms` milliseconds (30 s by
// default).
bool WaitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(20);
    // Checked once more after the loop, so the result is the state at return time. A condition
    // that turns true during the last 20 ms wait still counts as met.
    return done();
}

// Runs the command; the first modal window or popup menu it opens is noted (by class
// and object name), looked into by `inspect`, and closed. Returns "Class/objectName",
// or an empty text when nothing opened.
QString OpenedBy(const std::function<void()>& command,
                 const std::function<void(QWidget*)>& inspect = {})
{
    // Stays empty until the closer first finds a window. Only that first window is named and
    // handed to `inspect`; any later ones are just closed.
    QString opened;
    // A local timer started before `command`. A modal dialog's exec() runs its own event loop in
    // which this timer still ticks, so the window is found and closed from inside while
    // `command()` has not yet returned.
    QTimer closer;
    closer.setInterval(30);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Popups are looked for before modal windows, so a menu opened over a dialog is the one
        // named and closed first.
        QWidget* window = QApplication::activePopupWidget();
        if (!window)
            window = QApplication::activeModalWidget();
        if (!window)
            return;
        if (opened.isEmpty()) {
            opened = QString::fromLatin1(window->metaObject()->className()) + u'/' +
                     window->objectName();
            if (inspect)
                inspect(window);
        }
        // Rejecting a dialog ends its exec() with Rejected and lets `command()` return. Other
        // windows, such as popup menus, are closed instead.
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    });
    closer.start();
    command();
    // After `command` returns, a window opened later through queued events gets up to 1.5 s to
    // appear. Then up to 3 s for every popup and modal to be gone, so the next step starts with
    // nothing open. The closer keeps ticking through both waits.
    WaitFor([&] { return !opened.isEmpty(); }, 1500);
    WaitFor([] { return !QApplication::activePopupWidget() && !QApplication::activeModalWidget(); },
            3000);
    return opened;
}

} // namespace

// Each test gets its own temporary folder holding three photos, an INI in `home`, a music folder
// and a trash. It also gets the real main window, shown, with the photo folder already listed as 3
// cells.
class CommandsTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        // Every message box the program asks goes here instead of to a person. Its text is
        // appended to mShown and it is answered with mAnswer, so a test sets mAnswer before the
        // command it runs.
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mShown << text;
                return mAnswer;
            });
        // The trash goes to a folder of the test's own.
        QDir().mkpath(path(QStringLiteral("share")));
        // Under the freedesktop trash rules, the home trash lives under XDG_DATA_HOME, so deleted
        // photos land inside the test's folder.
        qputenv("XDG_DATA_HOME", path(QStringLiteral("share")).toUtf8());
        mHome = path(QStringLiteral("home"));
        mFolder = path(QStringLiteral("Fotos"));
        QDir().mkpath(path(QStringLiteral("Musica")));
        // Made in an order unlike their names.
        write(QStringLiteral("Fotos/IMG_10.jpg"), FixtureBytes("Reagan.jpg"));
        write(QStringLiteral("Fotos/IMG_2.jpg"), FixtureBytes("Reagan.jpg"));
        // The raw file's name sorts before both IMG files, which is why the expected name order
        // starts with "Canon.CR2".
        write(QStringLiteral("Fotos/Canon.CR2"), FixtureBytes("CanonRaw.cr2"));
        // An external editor that notes what it was asked to open.
        mEditor =
            write(QStringLiteral("editor.sh"),
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.out\"\n");
        // The window runs the script as a program, so it must be executable by its owner.
        QFile::setPermissions(mEditor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // QString::arg fills placeholders by number, not by where they appear. Here %1 becomes the
        // photo folder, %2 the editor script and %3 the music folder, even though %3 comes before
        // %2 in the text.
        write(
            QStringLiteral("home/VEVEZ.INI"),
            QStringLiteral(
                "[Path]\nBaseDir=%1\nBaseDirMusic=%3\n[StartUp]\nTips=OFF\n[ExternalProg]\nPS=%2\n"
                "[EXIF]\nShowEXIF=True\nShowHIST=True\n[Sizes]\nThumbnails=80\n"
                "[Thumbnails]\nAutoZoom=TRUE\nAutoZoomSec=1\n")
                .arg(mFolder, mEditor, path(QStringLiteral("Musica")))
                .toUtf8());
        // The window is built on the test's home folder, so it reads the INI just written.
        // CreateStep reports a failure through `error`.
        mWindow = std::make_unique<TFMain>(mHome);
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        // Nothing is touched until the window has finished the work of its first show.
        ASSERT_TRUE(WaitFor([this] { return !mWindow->mFirstShowPending; }));
        mWindow->TimerInicio->stop(); // the test lists the folder itself
        // Asserts the folder lists as exactly the three files written above.
        openFolder(mFolder, 3);
    }

    // The flag is set before close(). Through the hook, the ordinary close asks "Confirma saída?",
    // as the closing checks in the second test show.
    void TearDown() override
    {
        if (mWindow) {
            mWindow->mSystemShutdown = true;
            mWindow->close();
        }
        // The window goes first, then the hook. The hook captures this fixture, so clearing it
        // keeps later message boxes from reaching a destroyed object.
        mWindow.reset();
        SetMessageHook({});
    }

    TFMain& w() { return *mWindow; }

    // OpenFolder lists in the background. The wait ends when the listing has stopped and the model
    // holds `cells` rows; on timeout the message shows the count that was reached.
    void openFolder(const QString& folder, int cells)
    {
        w().OpenFolder(folder);
        ASSERT_TRUE(WaitFor([&] {
            return !w().mListing->isRunning() && w().IVThumb->thumbModel()->rowCount() == cells;
        })) << w().IVThumb->thumbModel()->rowCount();
    }

    // Clearing first and then using ClearAndSelect makes `row` both the current index and the only
    // selected one.
    void select(ThumbView* view, int row)
    {
        view->selectionModel()->clearSelection();
        view->selectionModel()->setCurrentIndex(view->thumbModel()->index(row),
                                                QItemSelectionModel::ClearAndSelect);
    }

    // Bare file names in the model's own order. This is how the tests check sorting and deletion.
    QStringList cellNames(const ThumbView* view) const
    {
        QStringList names;
        for (const ThumbCell& cell : view->thumbModel()->cells())
            names << QFileInfo(cell.fileName).fileName();
        return names;
    }

    // Usable: visible on the toolbar (or in its menu) and enabled, menu included.
    bool usable(const char* name)
    {
        // Looked up by object name anywhere under the window. A missing name is recorded as a test
        // failure and counts as not usable.
        QObject* object = w().findChild<QObject*>(QLatin1String(name));
        EXPECT_NE(object, nullptr) << name;
        // A tool button counts when IsToolVisible accepts it (on the toolbar or in its menu) and
        // it is enabled.
        if (auto* button = qobject_cast<QToolButton*>(object))
            return w().IsToolVisible(button) && button->isEnabled();
        auto* action = qobject_cast<QAction*>(object);
        if (!action)
            return false;
        if (!action->isEnabled() || !action->isVisible())
            return false;
        // Walks up the action's parents. An enabled action inside a disabled menu, at any depth,
        // is still not usable.
        for (QObject* up = action->parent(); up; up = up->parent()) {
            if (auto* menu = qobject_cast<QMenu*>(up); menu && !menu->menuAction()->isEnabled())
                return false;
        }
        return true;
    }

    // The number of Favoritas rows for that bare file name, or -1 when the query gives no row at
    // all.
    int favourites(const QString& file)
    {
        QSqlQuery query =
            RunQuery(w().catalogue().database(),
                     QStringLiteral("SELECT count(*) FROM Favoritas WHERE file = ?"), {file});
        return query.next() ? query.value(0).toInt() : -1;
    }

    // The script appends each argument it gets as one line of "editor.sh.out". Counting a path in
    // that text tells how many times the editor was asked to open it.
    QString editorCalls() const { return QString::fromUtf8(read(mEditor + ".out")); }

    QString mHome;
    QString mFolder;
    QString mEditor;
    std::unique_ptr<TFMain> mWindow;
    QStringList mShown;
    QMessageBox::StandardButton mAnswer = QMessageBox::Yes;
};

// Enters four states one after another and, in each, compares every command's usability with its
// row in the table.
TEST_F(CommandsTest, EachCommandIsUsableExactlyInItsStates)
{
    // The folder's photos in name order, numbers as numbers.
    EXPECT_EQ(cellNames(w().IVThumb), (QStringList{"Canon.CR2", "IMG_2.jpg", "IMG_10.jpg"}));
    // Nothing left half-read on the window's connection: it would make the writes below
    // fail as soon as the listing's writer commits.
    EXPECT_EQ(UnfinishedStatements(w().catalogue().database()), QStringList());
    QString error;
    // A favourite folder holding IMG_2.jpg gives the Favoritas page exactly one cell to select.
    const int star =
        AddFavouriteFolder(w().catalogue().database(), FavouriteKind::Photos, "Viagens", &error);
    ASSERT_GT(star, 0) << error.toStdString();
    ASSERT_TRUE(AddPhotoToFavouriteFolder(w().catalogue().database(), star, mFolder,
                                          QStringLiteral("IMG_2.jpg")));

    // The states are entered cumulatively, and each lambda starts where the previous one left off.
    // The music state goes back through "Pastas", and the chronology state starts from the music
    // page, so this order matters.
    enum { Pastas, Favoritas, Musicas, Cronologia, kStates };
    const std::array<std::function<void()>, kStates> enter{
        [&] { select(w().IVThumb, 1); },
        [&] {
            w().PagC->setCurrentWidget(w().TSFav);
            ASSERT_TRUE(WaitFor([&] { return w().IVThumb->thumbModel()->rowCount() == 1; }));
            select(w().IVThumb, 0);
        },
        [&] {
            // Back on "Pastas" the folder is listed again; the music bar comes after.
            w().PagC->setCurrentWidget(w().TSPastas);
            ASSERT_TRUE(WaitFor(
                [&] { return !w().mListingBusy && w().IVThumb->thumbModel()->rowCount() == 3; }));
            w().JvXMusica->header()->click();
            // The music folder is listed with the toolbar locked.
            ASSERT_TRUE(WaitFor([&] { return w().ToolBarBtn->isEnabled(); }));
        },
        [&] {
            w().jvXImagem->header()->click();
            w().btChart->click();
            ASSERT_TRUE(w().mChronological);
        },
    };
    using U = std::array<bool, kStates>;
    // Flags follow the enum order: Pastas, Favoritas, Músicas, Cronologia. For example, `photos`
    // {1,1,0,1} means usable everywhere but on the music page, and `files` {1,1,0,0} means only on
    // the folder and favourites pages.
    constexpr U all{1, 1, 1, 1}, never{0, 0, 0, 0}, photos{1, 1, 0, 1}, files{1, 1, 0, 0};
    const std::vector<std::pair<const char*, U>> table{
        // Toolbar.
        {"btView", photos},
        {"btPresentation", photos},
        {"btEditPhoto", photos},
        {"btPS", photos},
        {"btWallP", photos},
        {"btCopiar", files},
        {"btBurn", all},
        {"btGreenStar", photos},
        {"btFavMusicas", {0, 0, 1, 0}}, // on the music folders' page
        {"btFindEXIF", photos},
        {"btChart", {1, 1, 0, 0}},
        {"btFolders", {0, 0, 0, 1}},
        {"btStopEXIF", never}, // only while a disk search runs
        {"btReadMail", all},
        {"btSendMail", all},
        {"btApagarFoto", files},
        {"btExit", all},
        // Main menu.
        {"mnuExportar", files},
        {"mnuImportar", all},
        {"mnuGravar", all},
        {"mnuOpcoes", all},
        {"mnuSkins", all},
        {"mnuFechar", all},
        {"mnuAbrirSlideShow", all},
        {"mnuNewSlide", all},
        {"mnuVerSlideshow", all},
        {"mnuVerCronolog", photos},
        {"mnuApresentacao", all},
        {"mnuHistograma", all},
        {"mnuEXIF", all},
        {"mnuPreview", all},
        {"mnuMiniaturas", photos},
        {"mnuEditPhoto", photos},
        {"mnuPhotoshop", photos},
        {"mnuCopiar", files},
        {"mnuCortar", files},
        {"mnuColar", never}, // nothing marked
        {"mnuReciclagem", files},
        {"mnuLerCorreio", all},
        {"mnuEnviarFicheiros", all},
        {"mnuContactos", all},
        {"mnuFavImagens", all},
        {"mnuFavMusicas", all},
        {"mnuActThumb", all},
        {"mnuCorrigirLigacoes", all},
        {"mnuAcerca", all},
        {"Notas1", all},
        // Drop-down of the slideshow button.
        {"mnuSlidesSeleccionadas", all},
        {"mnuSlidesAbrir", all},
        {"mnuSlidesNovo", all},
        // Tray menu.
        {"trayAcerca", all},
        {"traySkins", all},
        {"trayOpcoes", all},
        {"trayCorrigir", all},
        {"trayPastasFav", all},
        {"trayMaximizar", all},
        {"trayFechar", all},
    };
    // Used only in failure messages, indexed by the same state numbers.
    const char* const names[] = {"Pastas", "Favoritas", "Músicas", "Cronologia"};
    for (int state = 0; state < kStates; ++state) {
        // Each entry changes the window and may assert. A failed ASSERT inside a lambda only
        // leaves that lambda, and the checks for that state still run.
        enter[size_t(state)]();
        for (const auto& [name, expected] : table)
            EXPECT_EQ(usable(name), expected[size_t(state)]) << name << " in " << names[state];
    }
}

TEST_F(CommandsTest, EachUsableCommandDoesWhatItSays)
{
    // Row 1 is IMG_2.jpg because Canon.CR2 sorts first and IMG_2 comes before IMG_10 by number.
    select(w().IVThumb, 1); // IMG_2.jpg
    const QString selected = QDir(mFolder).filePath(QStringLiteral("IMG_2.jpg"));
    // A photo favourite folder exists, so the star button's menu has a folder to list when it is
    // opened below.
    AddFavouriteFolder(w().catalogue().database(), FavouriteKind::Photos, "Viagens");

    // The viewer steps through the folder in name order.
    QStringList stepping;
    // The viewer's FileList is copied while the viewer is open, before the closer rejects it.
    EXPECT_EQ(OpenedBy([&] { w().btView->click(); },
                       [&](QWidget* window) {
                           if (auto* viewer = qobject_cast<TFView*>(window))
                               stepping = viewer->FileList;
                       }),
              QStringLiteral("vevez::TFView/FView"));
    QStringList expected;
    for (const char* name : {"Canon.CR2", "IMG_2.jpg", "IMG_10.jpg"})
        expected << QDir(mFolder).filePath(QLatin1String(name));
    EXPECT_EQ(stepping, expected);

    // Commands that open a window of their own.
    const std::vector<std::pair<QObject*, QString>> windows{
        {w().btCopiar, "vevez::FolderDialog/dcFolder"},
        {w().mnuExportar, "vevez::FolderDialog/dcFolder"},
        {w().btBurn, "vevez::devices::TFBurn/FBurn"},
        {w().mnuGravar, "vevez::devices::TFBurn/FBurn"},
        {w().mnuImportar, "QFileDialog/dcImport"},
        {w().btGreenStar, "QMenu/PopMnuFav"},
        {w().btFindEXIF, "vevez::search::TFFindEXIF/FFindEXIF"},
        {w().mnuMiniaturas, "vevez::TFSizeThumb/FSizeThumb"},
        {w().mnuFavImagens, "vevez::TFFav/"},
        {w().trayPastasFav, "vevez::TFFav/"},
        {w().mnuActThumb, "vevez::FolderDialog/dcFolder"},
        {w().mnuAcerca, "vevez::TFIni/"},
        {w().trayAcerca, "vevez::TFIni/"},
        {w().mnuNewSlide, "vevez::slideshow::TFNewSlide/FNewSlide"},
        {w().mnuSlidesNovo, "vevez::slideshow::TFNewSlide/FNewSlide"},
        {w().mnuOpcoes, "vevez::TFOpcoes/FOpcoes"},
        {w().trayOpcoes, "vevez::TFOpcoes/FOpcoes"},
        {w().mnuSkins, "vevez::TFSkins/FSkins"},
        {w().traySkins, "vevez::TFSkins/FSkins"},
    };
    for (const auto& [control, expected] : windows) {
        // Before C++20 a lambda cannot capture a structured binding, so `control` is copied into
        // an init-capture.
        const QString opened = OpenedBy([control = control] {
            if (auto* button = qobject_cast<QToolButton*>(control))
                button->click();
            else
                static_cast<QAction*>(control)->trigger();
        });
        // A prefix match, because entries such as "vevez::TFFav/" leave the object name open, so
        // any name passes.
        EXPECT_TRUE(opened.startsWith(expected))
            << control->objectName().toStdString() << " opened " << opened.toStdString();
    }

    // The external editor gets the selected photo, from the button and the menu. (The
    // size dialog listed the folder again, so the photo is picked anew.)
    ASSERT_TRUE(WaitFor(
        [&] { return !w().mListing->isRunning() && w().IVThumb->thumbModel()->rowCount() == 3; }));
    // The listing was redone, so the earlier selection may be gone. Row 1 is picked again so the
    // editor gets IMG_2.jpg.
    select(w().IVThumb, 1);
    w().btPS->click();
    // The editor is a separate process, so the test waits for its output file. Each command
    // appends the path once, giving counts of 1 and then 2.
    ASSERT_TRUE(WaitFor([&] { return editorCalls().count(selected) == 1; }, 5000));
    w().mnuPhotoshop->trigger();
    EXPECT_TRUE(WaitFor([&] { return editorCalls().count(selected) == 2; }, 5000));

    // The editor opens on the selected photo, from the button and the menu.
    for (QObject* control :
         {static_cast<QObject*>(w().btEditPhoto), static_cast<QObject*>(w().mnuEditPhoto)}) {
        QString editing;
        // Both the button and the menu item must open the editor window and have it open on the
        // selected photo.
        EXPECT_EQ(OpenedBy(
                      [control] {
                          if (auto* button = qobject_cast<QToolButton*>(control))
                              button->click();
                          else
                              static_cast<QAction*>(control)->trigger();
                      },
                      [&](QWidget* window) {
                          if (auto* editor = qobject_cast<editor::TFEditPhotos*>(window))
                              editing = editor->currentFile();
                      }),
                  QStringLiteral("vevez::editor::TFEditPhotos/FEditPhotos"));
        EXPECT_EQ(editing, selected);
    }

    // Toggles of the view.
    w().btChart->click();
    // Chronology is turned on by btChart and off by btFolders; then mnuVerCronolog turns it on and
    // off again.
    EXPECT_TRUE(w().mChronological);
    EXPECT_TRUE(w().PanelDays->isVisible());
    w().btFolders->click();
    EXPECT_FALSE(w().mChronological);
    w().mnuVerCronolog->trigger();
    EXPECT_TRUE(w().mChronological);
    w().mnuVerCronolog->trigger();
    EXPECT_FALSE(w().mChronological);
    // Leaving the chronology lists the folder again, so the three cells are awaited before the
    // panel toggles.
    ASSERT_TRUE(WaitFor(
        [&] { return !w().mListing->isRunning() && w().IVThumb->thumbModel()->rowCount() == 3; }));
    // The toggles are checked as a change from the state before, not against a fixed value.
    const bool histogram = w().PanelHist->isVisible();
    w().mnuHistograma->trigger();
    EXPECT_NE(w().PanelHist->isVisible(), histogram);
    const bool exif = w().mShowExif;
    w().mnuEXIF->trigger();
    EXPECT_NE(w().mShowExif, exif);
    // A second trigger puts EXIF display back as it was.
    w().mnuEXIF->trigger();
    const bool preview = w().PanelPreview->isVisible();
    w().mnuPreview->trigger();
    EXPECT_NE(w().PanelPreview->isVisible(), preview);
    w().Notas1->trigger();
    // Asserted before use because JvTip is dereferenced on the next lines.
    ASSERT_TRUE(w().JvTip);
    EXPECT_TRUE(w().JvTip->isVisible());
    w().JvTip->reject();

    // Marking makes "Colar" usable.
    select(w().IVThumb, 1);
    // Nothing is marked yet, so Colar is not usable; Copiar marks the selected photo, and after
    // that it is.
    EXPECT_FALSE(usable("mnuColar"));
    w().mnuCopiar->trigger();
    EXPECT_TRUE(usable("mnuColar"));

    // Closing asks first; No keeps the window.
    mAnswer = QMessageBox::No;
    for (QObject* close : {static_cast<QObject*>(w().btExit), static_cast<QObject*>(w().mnuFechar),
                           static_cast<QObject*>(w().trayFechar)}) {
        // Cleared for each control, so each one must ask exactly once, with exactly that text.
        mShown.clear();
        if (auto* button = qobject_cast<QToolButton*>(close))
            button->click();
        else
            static_cast<QAction*>(close)->trigger();
        EXPECT_EQ(mShown, QStringList{"Confirma saída?"}) << close->objectName().toStdString();
        // With the hook answering No, the window stays visible after every close command.
        EXPECT_TRUE(w().isVisible());
    }

    // "Apagar" on the folder view sends the photo to the trash, after asking.
    mAnswer = QMessageBox::Yes;
    // IMG_2.jpg is selected again after the toggles. After it is trashed, the listing is redone
    // with two cells.
    select(w().IVThumb, 1);
    w().btApagarFoto->click();
    ASSERT_TRUE(WaitFor(
        [&] { return !w().mListing->isRunning() && w().IVThumb->thumbModel()->rowCount() == 2; }));
    EXPECT_FALSE(QFileInfo::exists(selected));
    EXPECT_EQ(cellNames(w().IVThumb), (QStringList{"Canon.CR2", "IMG_10.jpg"}));
}

TEST_F(CommandsTest, ThumbnailMenuOffersWhatTheWindowCanDo)
{
    QSqlDatabase db = w().catalogue().database();
    const int zebra = AddFavouriteFolder(db, FavouriteKind::Photos, "Zebra");
    const int arvores = AddFavouriteFolder(db, FavouriteKind::Photos, "Árvores");
    // Made in an order unlike the expected one. Plain code-point order would give "Zebra", "abc",
    // "Árvores" (uppercase before lowercase, accented last); the menu must give "abc", "Árvores",
    // "Zebra".
    const int abc = AddFavouriteFolder(db, FavouriteKind::Photos, "abc");
    select(w().IVThumb, 2); // IMG_10.jpg
    const QString photo = QStringLiteral("IMG_10.jpg");

    // PrepareThumbMenu sets each item's enabled state for the current selection before it is read.
    // Duplicates are removed and the list sorted, so the comparison ignores menu order and
    // repeated names.
    auto enabledItems = [&] {
        w().PrepareThumbMenu();
        QStringList on;
        for (QAction* action : w().MnuThumb->findChildren<QAction*>()) {
            if (!action->objectName().isEmpty() && action->isEnabled())
                on << action->objectName();
        }
        on.removeDuplicates();
        on.sort();
        return on;
    };
    EXPECT_EQ(enabledItems(),
              (QStringList{"mnuThAddFavourite", "mnuThBurn", "mnuThCopy", "mnuThCut",
                           "mnuThEditExternal", "mnuThEditVevez", "mnuThExport", "mnuThRecycle",
                           "mnuThRotateLeft", "mnuThRotateRight", "mnuThSendMail", "mnuThView",
                           "mnuThWallpaper"}));

    // The folders in the star menu's order (Portuguese collation), each adding the photo.
    auto* add = w().MnuThumb->findChild<QMenu*>(QStringLiteral("mnuThAddFavourite"));
    ASSERT_NE(add, nullptr);
    QStringList captions;
    QList<int> stars;
    for (QAction* action : add->actions()) {
        captions << action->text();
        stars << action->data().toInt();
    }
    EXPECT_EQ(captions, (QStringList{"abc", "Árvores", "Zebra"}));
    EXPECT_EQ(stars, (QList<int>{abc, arvores, zebra}));
    // The second item is "Árvores"; its action data holds that folder's id, so the photo lands
    // there.
    add->actions().at(1)->trigger();
    QSqlQuery row =
        RunQuery(db, QStringLiteral("SELECT path, stars FROM Favoritas WHERE file = ?"), {photo});
    ASSERT_TRUE(row.next());
    // cleanPath on both sides, so a trailing separator or doubled slash in the stored path does
    // not matter.
    EXPECT_EQ(QDir::cleanPath(row.value(0).toString()), QDir::cleanPath(mFolder));
    EXPECT_EQ(row.value(1).toInt(), arvores);
    // The query is finished so it is not left half-read on the window's connection, which the
    // first test shows would make later writes fail.
    row.finish();

    // "Copiar" marks the selection; "Colar" is offered from then on.
    auto trigger = [&](const char* id) {
        w().PrepareThumbMenu();
        QAction* action = w().MnuThumb->findChild<QAction*>(QLatin1String(id));
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
    };
    trigger("mnuThCopy");
    EXPECT_TRUE(enabledItems().contains("mnuThPaste"));
    // An empty folder is opened with 0 cells. Pasting there must give one cell whose bytes equal
    // the original's.
    const QString other = path(QStringLiteral("Outra"));
    QDir().mkpath(other);
    openFolder(other, 0);
    trigger("mnuThPaste");
    ASSERT_TRUE(WaitFor(
        [&] { return !w().mListing->isRunning() && w().IVThumb->thumbModel()->rowCount() == 1; }));
    EXPECT_EQ(read(QDir(other).filePath(photo)), read(QDir(mFolder).filePath(photo)));

    // Under "Favoritas" the favourite is deleted from the folder, the photo stays.
    w().PagC->setCurrentWidget(w().TSFav);
    // The tree opens on its first folder, "abc" (empty): go to "Árvores".
    auto* tree = w().TSFav_Locais->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* arvoresNode = nullptr;
    // The whole tree is walked, nested items included, and the last item titled "Árvores" is
    // taken.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0) == QStringLiteral("Árvores"))
            arvoresNode = *it;
    }
    ASSERT_NE(arvoresNode, nullptr);
    tree->setCurrentItem(arvoresNode);
    ASSERT_TRUE(WaitFor([&] { return w().IVThumb->thumbModel()->rowCount() == 1; }));
    select(w().IVThumb, 0);
    const QStringList onFavourites = enabledItems();
    EXPECT_TRUE(onFavourites.contains("mnuThDeleteFavourite"));
    EXPECT_FALSE(onFavourites.contains("mnuThAddFavourite"));
    trigger("mnuThDeleteFavourite");
    // No favourite row is left for the photo, while the file itself stays in the folder.
    EXPECT_EQ(favourites(photo), 0);
    EXPECT_TRUE(QFileInfo::exists(QDir(mFolder).filePath(photo)));
}

TEST_F(CommandsTest, CanonDataOpensForTheCanonRawShown)
{
    // The spy is made before selecting, so the photoShown that the selection causes is counted.
    QSignalSpy shown(w().mDetails, &DetailsPanel::photoShown);
    select(w().IVThumb, 0); // Canon.CR2
    ASSERT_TRUE(WaitFor([&] { return shown.count() >= 1; }));
    QPushButton* canon = w().mDetails->btEXIFCanon;
    ASSERT_TRUE(canon->isVisible());
    ASSERT_TRUE(canon->isEnabled());
    int rows = -1;
    const QString opened =
        OpenedBy([&] { canon->click(); },
                 [&](QWidget* window) {
                     if (auto* data = qobject_cast<TFCanonMaker*>(window)) {
                         // The tree may fill after the window shows, so the test waits up to 3 s
                         // inside `inspect`. The closer does not tick again while its own slot is
                         // still running.
                         WaitFor([&] { return data->ListView1->topLevelItemCount() > 0; }, 3000);
                         rows = data->ListView1->topLevelItemCount();
                     }
                 });
    EXPECT_EQ(opened, QStringLiteral("vevez::TFCanonMaker/FCanonMaker"));
    // More than 5 rows means the raw file's data was actually read, not just the window opened.
    EXPECT_GT(rows, 5);
}

TEST_F(CommandsTest, RightClickOnAnExifValueOpensTheSearchPresetWithIt)
{
    QSignalSpy shown(w().mDetails, &DetailsPanel::photoShown);
    select(w().IVThumb, 1); // IMG_2.jpg, a NIKON CORPORATION photo
    ASSERT_TRUE(WaitFor([&] { return shown.count() >= 1; }));
    QTableWidget* grid = w().mDetails->sgEXIF;
    int make = -1;
    // Finds the row whose tag column reads "Make"; if the tag repeats, the last match wins.
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->item(r, 0)->text() == QStringLiteral("Make"))
            make = r;
    }
    ASSERT_GE(make, 0);
    const QString value = grid->item(make, 1)->text().trimmed();
    ASSERT_EQ(value, QStringLiteral("NIKON CORPORATION"));

    // The signal is emitted directly at the centre of the value's cell instead of simulating a
    // right click. That cell is the one the menu entry is built from.
    const QPoint at = grid->visualItemRect(grid->item(make, 1)).center();
    emit grid->customContextMenuRequested(at);
    ASSERT_TRUE(WaitFor([&] { return w().popMnuEXIF->isVisible(); }, 2000));
    QAction* search = w().popMnuEXIF->findChild<QAction*>(QStringLiteral("mnuProcurarFotosEXIF"));
    ASSERT_NE(search, nullptr);
    const QString entry = search->text();
    w().popMnuEXIF->close();

    QString preset;
    const QString opened =
        OpenedBy([&] { search->trigger(); },
                 [&](QWidget* window) {
                     // Reads row `make` of the search window's own grid, so the check needs the
                     // preset in the same row as in the details grid.
                     if (auto* table = window->findChild<QTableWidget*>(QStringLiteral("sgEXIF")))
                         preset = table->item(make, 1)->text();
                 });
    EXPECT_EQ(entry, QStringLiteral("Procurar fotos com Make = \"NIKON CORPORATION\""));
    EXPECT_EQ(opened, QStringLiteral("vevez::search::TFFindEXIF/FFindEXIF"));
    EXPECT_EQ(preset, value);
}

TEST_F(CommandsTest, SearchResultsHaveTheSettingsCellsAndHoverZoom)
{
    // Both views took Sizes/Thumbnails (80) when the window was made.
    EXPECT_EQ(w().IVThumb->cellSide(), 140);
    EXPECT_EQ(w().IVThumbFExif->cellSide(), 140);

    ThumbCell hit;
    hit.fileName = QDir(mFolder).filePath(QStringLiteral("IMG_10.jpg"));
    hit.bottomText = hit.fileName;
    // A search hit is appended by hand, so no disk search has to run.
    w().IVThumbFExif->thumbModel()->append({hit});
    w().ShowFindResults(true);
    EXPECT_TRUE(usable("btCopiar")) << "export takes the hits";
    // A short wait lets the view lay out its cells, so visualRect gives a real rectangle.
    QTest::qWait(50);
    const QRect cell = w().IVThumbFExif->visualRect(w().IVThumbFExif->thumbModel()->index(0));
    ASSERT_TRUE(cell.isValid());
    // A move with no buttons at the cell's centre counts as hovering. With AutoZoomSec=1 the zoom
    // window should follow within about a second, and the test allows up to 4 s.
    QMouseEvent move(QEvent::MouseMove, QPointF(cell.center()),
                     w().IVThumbFExif->viewport()->mapToGlobal(QPointF(cell.center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w().IVThumbFExif->viewport(), &move);
    auto* zoom = w().findChild<TFZoomThumb*>();
    ASSERT_NE(zoom, nullptr);
    EXPECT_TRUE(WaitFor([&] { return zoom->isVisible(); }, 4000));
    EXPECT_EQ(zoom->windowTitle(), QStringLiteral("IMG_10.jpg"));
    zoom->hide();
    w().ShowFindResults(false);
}

TEST(QtTranslations, QtsOwnTextsSpeakEuropeanPortuguese)
{
    EnsureApplication();
    // Fails the test at once if the translations could not be installed, since every case below
    // depends on them.
    ASSERT_TRUE(InstallQtTranslations(QCoreApplication::instance()));
    const struct
    {
        const char* context;
        const char* source;
        const char* expected;
    } cases[] = {
        {"QFileDialog", "Files of type:", "Ficheiros do tipo:"},
        {"QFileDialog", "Directory:", "Pasta:"},
        {"QFileDialog", "Look in:", "Procurar em:"},
        {"QPlatformTheme", "&Yes", "&Sim"},
        {"QPlatformTheme", "Cancel", "Cancelar"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source), QString::fromUtf8(c.expected))
            << c.source;
    // Brazilian Portuguese says "Arquivo" where European Portuguese says "Ficheiro". Matching
    // "rquivo" catches either capitalisation.
    EXPECT_FALSE(QCoreApplication::translate("QFileDialog", "File &name:").contains("rquivo"));
}

class FolderDialogTest : public TempDirTest
{
};

TEST_F(FolderDialogTest, NewFolderIsNamedAtThePromptThenChosen)
{
    EnsureApplication();
    const QString start = path(QStringLiteral("Destinos"));
    QDir().mkpath(start);
    QString prompt;
    QTimer driver;
    driver.setInterval(30);
    // `step` records how far the dialog script has got, so each tick acts only on the window that
    // belongs to the current step.
    int step = 0;
    int ticks = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // 300 ticks of 30 ms is about 9 s. After that, whatever modal is open is rejected, so
        // ChooseFolder returns instead of hanging the test.
        if (++ticks > 300 && modal) { // never hang: whatever is open gives up
            ADD_FAILURE() << "stuck at step " << step << " in " << modal->metaObject()->className();
            static_cast<QDialog*>(modal)->reject();
            return;
        }
        if (step == 0 && qobject_cast<FolderDialog*>(modal)) {
            auto* create = modal->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
            ASSERT_NE(create, nullptr);
            step = 1;
            // Clicked once this tick has returned: a timer does not tick inside its own
            // slot, and the prompt runs a loop of its own.
            QTimer::singleShot(0, create, &QToolButton::click);
        } else if (step == 1 && qobject_cast<QInputDialog*>(modal)) {
            auto* ask = static_cast<QInputDialog*>(modal);
            prompt = ask->labelText();
            ask->setTextValue(QStringLiteral("Férias 2026"));
            step = 2;
            // Accepting the prompt with "Férias 2026" creates that folder under `start`, and the
            // folder dialog then shows again for step 2.
            ask->accept();
        } else if (step == 2 && qobject_cast<FolderDialog*>(modal)) {
            step = 3;
            // Accepting the folder dialog now makes ChooseFolder return the folder just created,
            // as the checks below expect.
            static_cast<QDialog*>(modal)->accept();
        }
    });
    driver.start();
    // ChooseFolder blocks in its own event loop, and the driver timer runs the whole exchange from
    // inside that loop.
    const QString chosen =
        ChooseFolder(nullptr, QStringLiteral("Indique a pasta de destino"), start);
    EXPECT_EQ(prompt, QStringLiteral("Criar pasta em..."));
    EXPECT_TRUE(QFileInfo(QDir(start).filePath(QStringLiteral("Férias 2026"))).isDir());
    EXPECT_EQ(QDir::cleanPath(chosen), QDir(start).filePath(QStringLiteral("Férias 2026")));
}
