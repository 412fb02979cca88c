// The details panel and the index update window, offscreen, found by object name.

#include "browse/details/detailspanel.h"
#include "browse/details/detailswidgets.h"
#include "catalogue/actaux/tfactaux.h"
#include "catalogue/catalogue.h"
#include "platform/decoderpool.h"
#include "platform/iptcwriter.h"
#include "platform/photorotation.h"
#include "support/decoderhelper.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QEventLoop>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vevez;

namespace {

// Creates one QApplication for the whole test binary, and only if none exists yet. The arguments
// are static because QApplication keeps references to argc and argv for its whole lifetime. The
// application is never deleted.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test_detailsui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

// Runs the event loop in 20 ms slices until the condition holds or the time runs out. The final
// call re-checks the condition, so a condition met at the very end still counts. It returns false
// on timeout so callers can assert on it.
bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The containers as the main window lays them out.
struct Column
{
    QWidget window;
    DetailsContainers box;
    // Every widget ends up owned by the window: the two tabs are created without a parent and are
    // reparented when added to the tab widget.
    Column()
    {
        auto* layout = new QVBoxLayout(&window);
        box.panelHist = new QWidget(&window);
        box.pageMeta = new QTabWidget(&window);
        box.tabExif = new QWidget;
        box.tabIptc = new QWidget;
        box.pageMeta->addTab(box.tabExif, QStringLiteral("EXIF"));
        box.pageMeta->addTab(box.tabIptc, QStringLiteral("IPTC"));
        box.previewArea = new QWidget(&window);
        box.rotateLeft = new QToolButton(&window);
        box.rotateLeft->setObjectName(QStringLiteral("btRotateLeft"));
        box.rotateRight = new QToolButton(&window);
        box.rotateRight->setObjectName(QStringLiteral("btRotateRight"));
        box.sizeLine = new QLabel(QStringLiteral("0x0 - 0,0Mb"), &window);
        box.sizeLine->setObjectName(QStringLiteral("lbPreviewSize"));
        for (QWidget* w :
             std::initializer_list<QWidget*>{box.panelHist, box.pageMeta, box.rotateLeft,
                                             box.rotateRight, box.sizeLine, box.previewArea})
            layout->addWidget(w);
        window.resize(300, 800);
    }
    // Searches the whole tree under the window by object name and returns null when nothing
    // matches, which is why the tests assert before using the result.
    template <typename T> T* find(const char* name)
    {
        return window.findChild<T*>(QLatin1String(name));
    }
};

class DetailsUiTest : public TempDirTest
{
protected:
    // Widgets cannot be made before the application exists, so each test creates it first.
    void SetUp() override { EnsureApplication(); }
};

// Column 0 holds the property name and column 1 its value. "<no row>" tells a missing row apart
// from a row whose value is empty, which matters after clearDetails.
QString Cell(QTableWidget* grid, const QString& property)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->item(row, 0)->text() == property)
            return grid->item(row, 1)->text();
    }
    return QStringLiteral("<no row>");
}

} // namespace

TEST_F(DetailsUiTest, ShowsGridsPreviewHistogramAndSavesEditedIptc)
{
    Column column;
    DetailsPanel panel(column.box, nullptr, nullptr);
    panel.setShowHistogram(true);
    column.window.show();
    const QString file = write(QStringLiteral("Reagan.jpg"), FixtureBytes("Reagan.jpg"));

    // showPhoto loads asynchronously; photoShown signals the end of a load, so the test waits on
    // the spy count.
    QSignalSpy shown(&panel, &DetailsPanel::photoShown);
    panel.showPhoto(file);
    ASSERT_TRUE(WaitFor([&] { return shown.count() == 1; }));

    auto* exif = column.find<QTableWidget>("sgEXIF");
    auto* iptc = column.find<QTableWidget>("sgIPTC");
    ASSERT_TRUE(exif && iptc);
    EXPECT_EQ(exif->rowCount(), 42);
    EXPECT_EQ(iptc->rowCount(), 31);
    EXPECT_EQ(Cell(exif, QStringLiteral("Model")), QStringLiteral("NIKON D1X"));
    EXPECT_EQ(Cell(iptc, QStringLiteral("City")), QStringLiteral("Straits of Magellan"));
    // The size line reads width x height / dpi / file size in Kb.
    EXPECT_EQ(column.find<QLabel>("lbPreviewSize")->text(),
              QStringLiteral("200x130 / 300dpi / 37.5Kb"));
    EXPECT_EQ(column.find<PreviewView>("IEPreview")->picture().size(), QSize(200, 130));
    EXPECT_GT(column.find<HistogramView>("Histograma")->histogram().peak(), 0u);
    // A JPEG hides the Canon panel and keeps the IPTC tab, which is index 1 as added in Column.
    EXPECT_FALSE(column.find<QWidget>("PanelEXIFCanon")->isVisible());
    EXPECT_TRUE(column.box.pageMeta->isTabVisible(1));
    EXPECT_TRUE(column.box.rotateRight->isEnabled());

    // Editing a value shows the save button; saving writes the file.
    auto* save = column.find<QWidget>("PanelSaveIPTC");
    // (The "IPTC" page is not the current one, so the panel is hidden, not invisible.)
    EXPECT_TRUE(save->isHidden());
    // Row 2 of the IPTC grid holds the keywords. After saving, the file has one dataset-25
    // occurrence per semicolon-separated word, with the blank after the semicolon dropped.
    iptc->item(2, 1)->setText(QStringLiteral("navio; mar"));
    EXPECT_FALSE(save->isHidden());
    column.find<QPushButton>("btSaveIPTC")->click();
    EXPECT_TRUE(save->isHidden());
    QStringList keywords;
    for (const platform::IptcOccurrence& item : platform::ReadIptcOccurrences(file)) {
        if (item.dataset == 25)
            keywords << item.text;
    }
    EXPECT_EQ(keywords, (QStringList{QStringLiteral("navio"), QStringLiteral("mar")}));

    // Clearing empties the values but keeps the rows, so Cell returns an empty string rather than
    // "<no row>".
    panel.clearDetails();
    EXPECT_EQ(Cell(exif, QStringLiteral("Model")), QString());
    EXPECT_TRUE(column.find<PreviewView>("IEPreview")->picture().isNull());
}

TEST_F(DetailsUiTest, APhotoThatMadeTheDecoderFailSaysWhyAndOffersToReadItAgain)
{
    // Failure records go to a list in the temp folder. The scope guard resets the list even when
    // an ASSERT leaves the test early.
    platform::SetDecoderFailureList(path(QStringLiteral("falhas.txt")));
    auto restore = qScopeGuard([] { platform::SetDecoderFailureList({}); });
    const QString file = write(QStringLiteral("crash.pcx"), FixtureBytes("PCX.pcx"));
    CrashDecoderOn(file);
    Column column;
    DetailsPanel panel(column.box, nullptr, nullptr);
    column.window.show();
    QSignalSpy shown(&panel, &DetailsPanel::photoShown);
    QSignalSpy asked(&panel, &DetailsPanel::readAgainRequested);

    panel.showPhoto(file);
    // A decoder failure and the retry that follows take longer, hence the 60 s limit.
    ASSERT_TRUE(WaitFor([&] { return shown.count() == 1; }, 60000));
    auto* notice = column.find<QWidget>("PanelDecoderFailure");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    const QString text = column.find<QLabel>("lbDecoderFailure")->text();
    EXPECT_TRUE(text.startsWith(platform::kDecoderFailureSentence)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SIGABRT"))) << text.toStdString();
    auto* again = column.find<QPushButton>("btReadAgain");
    ASSERT_TRUE(again && again->isEnabled());
    // The button does not re-read the photo itself; it emits readAgainRequested with the path and
    // leaves the window to forget the failure and show the photo again, as done below.
    again->click();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), file);

    // Read again once forgotten (as the window does), the photo shows and the notice goes.
    platform::ForgetDecoderFailure(file);
    panel.showPhoto(file);
    ASSERT_TRUE(WaitFor([&] { return shown.count() == 2; }, 60000));
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(column.find<PreviewView>("IEPreview")->picture().size(), QSize(8, 8));
}

TEST_F(DetailsUiTest, RotateButtonsTurnTheFileAndFailuresSaySo)
{
    Column column;
    DetailsPanel panel(column.box, nullptr, nullptr);
    QStringList messages;
    // The sink collects messages instead of opening message boxes, so nothing modal blocks the
    // test.
    panel.setMessageSink([&](QMessageBox::Icon, const QString& text) { messages << text; });
    const QString file = write(QStringLiteral("foto.jpg"), FixtureBytes("iphone_hdr_NO.jpg"));
    QSignalSpy shown(&panel, &DetailsPanel::photoShown);
    QSignalSpy rotated(&panel, &DetailsPanel::photoRotated);
    panel.showPhoto(file);
    ASSERT_TRUE(WaitFor([&] { return shown.count() == 1; }));

    column.find<QToolButton>("btRotateLeft")->click();
    // The rotation is done during the click: the signal has fired and the file's dimensions have
    // already swapped before the asynchronous re-show that the wait below covers.
    EXPECT_EQ(rotated.count(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(QImageReader(file).size(), QSize(2448, 3264));
    ASSERT_TRUE(WaitFor([&] { return shown.count() == 2; }));
    EXPECT_TRUE(
        column.find<QLabel>("lbPreviewSize")->text().startsWith(QStringLiteral("2448x3264 / ")));

    // A photo whose data cannot be turned: a message, the file as it was.
    const QByteArray broken = FixtureBytes("IMGP0006-min.jpg");
    const QString bad = write(QStringLiteral("estragada.jpg"), broken);
    panel.showPhoto(bad);
    // Waiting for loading to end makes rotate act on this file rather than on the previous one.
    WaitFor([&] { return !panel.isLoading(); });
    panel.rotate(platform::QuarterTurn::Right);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Não foi possível rodar")));
    // The file's bytes are unchanged and photoRotated is still at 1, so a failed turn emits
    // nothing.
    EXPECT_EQ(read(bad), broken);
    EXPECT_EQ(rotated.count(), 1);
}

TEST_F(DetailsUiTest, CanonRawShowsTheCanonButtonAndHidesIptc)
{
    Column column;
    DetailsPanel panel(column.box, nullptr, nullptr);
    column.window.show();
    const QString raw = write(QStringLiteral("IMG_0001.CR2"), FixtureBytes("CanonRaw.cr2"));
    panel.showPhoto(raw);
    // Checked straight after showPhoto, without waiting: the Canon panel and the IPTC tab follow
    // the file type at once.
    EXPECT_TRUE(column.find<QWidget>("PanelEXIFCanon")->isVisible());
    EXPECT_FALSE(column.box.pageMeta->isTabVisible(1));
    WaitFor([&] { return !panel.isLoading(); });

    // A file that does not exist leaves no current file and hides the Canon panel again.
    panel.showPhoto(path(QStringLiteral("desapareceu.jpg")));
    EXPECT_FALSE(column.find<QWidget>("PanelEXIFCanon")->isVisible());
    EXPECT_TRUE(panel.currentFile().isEmpty());
}

TEST_F(DetailsUiTest, UpdateWindowRunsToTheEndWithItsTexts)
{
    Catalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.open(path(QStringLiteral("vevez.db")), &error));
    write(QStringLiteral("Fotos/a.jpg"), FixtureBytes("Reagan.jpg"));
    // One photo sits in a subfolder, so the totals of 2 show the update walks below the start
    // folder.
    write(QStringLiteral("Fotos/Sub/b.png"), FixtureBytes("ReaganSmallPng.png"));

    TFActAux window(&catalogue);
    QStringList messages;
    window.setMessageSink([&](QMessageBox::Icon, const QString& text) { messages << text; });
    window.setStartFolder(path(QStringLiteral("Fotos")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Actualização da base de dados"));
    EXPECT_EQ(window.size(), QSize(620, 245));
    window.show();
    // The completion message reaches the sink at the end of the run, so the first message marks
    // that the run has finished.
    ASSERT_TRUE(WaitFor([&] { return !messages.isEmpty(); }));

    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("Processamento concluído!\n\nTotal de ficheiros: 2\nEspaço em disco: ")))
        << messages[0].toStdString();
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lbTotFiles"))->text(), QStringLiteral("2"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lbNewFiles"))->text(), QStringLiteral("2"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lbTotDB"))->text(), QStringLiteral("2"));
    EXPECT_EQ(window.mStatusPanels[1]->text(), QStringLiteral(" Concluído!"));
    // Once the run has finished, the exit button is shown and the cancel button is hidden.
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("btSair"))->isVisible());
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("btCancel"))->isVisible());
}

TEST(TimerPause, RestoresTheStateItFound)
{
    EnsureApplication();
    // QTimer needs the application's event dispatcher, so EnsureApplication comes first.
    QTimer on, off;
    on.start(1000);
    {
        TimerPause a(&on), b(&off);
        EXPECT_FALSE(on.isActive());
        EXPECT_FALSE(off.isActive());
    }
    // On leaving the scope, only the timer that was running before is restarted.
    EXPECT_TRUE(on.isActive());
    EXPECT_FALSE(off.isActive());
}
