#include "app/collapsiblebar.h"
#include "app/mainwindow.h"
#include "app/mainwindow_features.h"
#include "app/messages.h"
#include "browse/thumbview.h"
#include "slideshow/slidepictureview.h"
#include "slideshow/tfnewslide.h"
#include "slideshow/tftrans.h"

#include "slidefixtures.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace vevez;
using namespace vevez::slideshow;

namespace {

class SlideshowJourneyTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureSlideApplication();
        QDir().mkpath(path(QStringLiteral("xdg")));
        qputenv("XDG_DATA_HOME", path(QStringLiteral("xdg")).toUtf8());
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons buttons) {
                mMessages << text;
                return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
            });
        // The deferred start lists the photo folder; no tip of the day.
        mPhotos = MakeSlidePhotos(
            path(QStringLiteral("fotos")),
            {QStringLiteral("praia.jpg"), QStringLiteral("serra.jpg"), QStringLiteral("rio.jpg")});
        write(QStringLiteral("home/VEVEZ.INI"),
              QStringLiteral("[SlideShow]\r\nTransicao=1\r\nTransicaoEFX=1\r\n"
                             "[StartUp]\r\nTips=OFF\r\n[Path]\r\nBaseDir=%1\r\n")
                  .arg(path(QStringLiteral("fotos")))
                  .toUtf8());
        mWindow = std::make_unique<TFMain>(path(QStringLiteral("home")));
        mWindow->SetContextRequestFile(path(QStringLiteral("view_context.txt")));
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !mWindow->mListingBusy && mWindow->IVThumb->model()->rowCount() == 3; },
            60000));
    }

    void TearDown() override
    {
        SetSlideshowDocumentChooser({});
        if (mWindow) {
            mWindow->mSystemShutdown = true;
            mWindow->close();
        }
        mWindow.reset();
        SetMessageHook({});
    }

    // Runs the action while a modal window of type T is open: found, handed to the
    // check, which must close it.
    template <typename T> void whileOpen(const std::function<void(T&)>& check)
    {
        QTimer::singleShot(0, mWindow.get(), [check] {
            // Checked just below.
            (void)QTest::qWaitFor(
                [] { return qobject_cast<T*>(QApplication::activeModalWidget()); }, 5000);
            T* window = qobject_cast<T*>(QApplication::activeModalWidget());
            ASSERT_TRUE(window);
            check(*window);
        });
    }

    std::unique_ptr<TFMain> mWindow;
    QStringList mMessages;
    QStringList mPhotos;
};

} // namespace

// From the selected photos of a folder to a saved document, listed in the bar, played
// from it, then opened again through "Abrir SlideShow" and deleted.
TEST_F(SlideshowJourneyTest, CreatePlayOpenAndDeleteFromTheMainWindow)
{
    TFMain& w = *mWindow;
    const QStringList photos = mPhotos;
    EXPECT_TRUE(w.btNewSlide->isEnabled());
    EXPECT_TRUE(w.mnuNewSlide->isEnabled());
    EXPECT_TRUE(w.mnuAbrirSlideShow->isEnabled());

    QStringList rows;
    whileOpen<TFNewSlide>([&](TFNewSlide& editor) {
        rows = editor.photoList();
        editor.edTitulo->setText(QStringLiteral("Viagem"));
        editor.btCriar->click();
        editor.btCancela->click();
    });
    w.btNewSlide->click();
    EXPECT_EQ(rows.size(), 3);
    const QString document = path(QStringLiteral("home/Slideshows/Viagem.sls"));
    ASSERT_TRUE(QFileInfo::exists(document));
    const QString text = QString::fromUtf8(read(document));
    EXPECT_TRUE(text.contains(QStringLiteral("[TotalFotos]\r\nCount=3\r\n")));
    for (const QString& photo : photos)
        EXPECT_TRUE(text.contains(photo)) << photo.toStdString();

    // Opening the bar lists the document by its file name.
    w.JvXSlides->header()->click();
    auto* tvSS = w.PanelSlides->findChild<QTreeWidget*>(QStringLiteral("tvSS"));
    ASSERT_TRUE(tvSS);
    ASSERT_EQ(tvSS->topLevelItemCount(), 1);
    EXPECT_EQ(tvSS->topLevelItem(0)->text(0), QStringLiteral("Viagem.sls"));

    // A double-click plays it; Escape ends the show.
    int steps = 0;
    whileOpen<TFTrans>([&](TFTrans& player) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.stepsRun() >= 2; }, 10000));
        steps = player.stepsRun();
        QTest::keyClick(player.view(), Qt::Key_Escape);
    });
    emit tvSS->itemDoubleClicked(tvSS->topLevelItem(0), 0);
    EXPECT_GE(steps, 2);
    EXPECT_TRUE(mMessages.contains(TFTrans::KeyHelpText()));

    // "Abrir SlideShow" opens the editor on the chosen document; "Apagar SlideShow"
    // sends it to the trash and the list follows.
    SetSlideshowDocumentChooser([document](TFMain&) { return document; });
    int rowsShown = 0;
    whileOpen<TFNewSlide>([&](TFNewSlide& editor) {
        rowsShown = editor.sgFiles->rowCount();
        editor.btDelete->click();
    });
    w.mnuAbrirSlideShow->trigger();
    EXPECT_EQ(rowsShown, 3);
    EXPECT_FALSE(QFileInfo::exists(document));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("xdg/Trash/files/Viagem.sls"))));
    EXPECT_TRUE(mMessages.contains(QStringLiteral("Apresentação eliminada.")));
    EXPECT_EQ(tvSS->topLevelItemCount(), 0);
    // The photos themselves are untouched.
    for (const QString& photo : photos)
        EXPECT_TRUE(QFileInfo::exists(photo));
}

// "Ver Slideshow com as fotos seleccionadas" plays the selection without a document.
TEST_F(SlideshowJourneyTest, PresentationPlaysTheSelectedPhotos)
{
    TFMain& w = *mWindow;
    w.IVThumb->selectionModel()->select(w.IVThumb->model()->index(0, 0),
                                        QItemSelectionModel::Select);
    w.IVThumb->selectionModel()->select(w.IVThumb->model()->index(2, 0),
                                        QItemSelectionModel::Select);
    QStringList played;
    whileOpen<TFTrans>([&](TFTrans& player) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.stepsRun() >= 1; }, 10000));
        played = player.rules()->photos();
        EXPECT_FALSE(player.rules()->documentMode());
        QTest::keyClick(player.view(), Qt::Key_Escape);
    });
    w.mnuVerSlideshow->trigger();
    ASSERT_EQ(played.size(), 2);
    const QStringList cells = w.CollectBrowseList();
    EXPECT_EQ(played, cells);
}
