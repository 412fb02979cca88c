/*
 * Tests the search windows against a catalogue fixture: the parameter tree and catalogue searches,
 * the EXIF search dialog, the chronology chart and calendars, and disk searches run on a worker.
 * SearchWindowsTest sends every search message into mMessages through SetSearchMessageSink, so
 * tests check message text and order instead of showing boxes. addFile writes a real file and its
 * index row, while addPhoto alone leaves a row whose file is absent, which is how tests reach
 * missing-file handling. FindExifDialogTest replaces the search-type choice with mTarget, so each
 * press of btIniciar follows whichever branch the test set last.
 */
#include "browse/currentlisting.h"
#include "browse/thumbview.h"
#include "core/settings.h"
#include "search/calendarpanel.h"
#include "search/chronologyview.h"
#include "search/daychart.h"
#include "search/disksearchrun.h"
#include "search/findexifdialog.h"
#include "search/findexifresults.h"
#include "search/paramsfindpanel.h"
#include "search/searchflows.h"
#include "search/searchmessages.h"

#include "searchfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace vevez;
using namespace vevez::search;

namespace {

class SearchWindowsTest : public SearchCatalogueTest
{
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    void SetUp() override
    {
        SearchCatalogueTest::SetUp();
        // Only the text is kept and the icon is dropped, so tests compare messages by their
        // position in the list.
        SetSearchMessageSink([this](QMessageBox::Icon, const QString& text) { mMessages << text; });
    }
    // The sink lambda captures this, so it must be emptied before the fixture is destroyed or a
    // later message would write into a dead list.
    void TearDown() override { SetSearchMessageSink({}); }

    // A photo whose file exists in the temporary folder, with its index row.
    QString addFile(const QString& name, const QVariantMap& exif)
    {
        // The bytes are a placeholder; these tests only need the file to exist, never to decode
        // it.
        const QString file = write(QStringLiteral("fotos/") + name, "not decoded here");
        // The index row points at the fotos folder, so the returned path and the catalogue's path
        // name the same file.
        addPhoto(name, exif, path(QStringLiteral("fotos")));
        return file;
    }

    // Both indexes must exist: the group item is read with no check before its child is taken.
    static QTreeWidgetItem* value(QTreeWidget* tree, int group, int index)
    {
        return tree->topLevelItem(group)->child(index);
    }

    // Holds each message in the order it arrived; tests clear it between phases so later
    // assertions count from zero.
    QStringList mMessages;
};

TEST_F(SearchWindowsTest, TreeSearchListsTheTickedValuesThatStillExist)
{
    // Rows a and gone both match Canon and ISO 100, but gone has no file, so only a may be listed.
    addFile("a.jpg", {{"Make", "Canon"}, {"ISO", 100}});
    addFile("b.jpg", {{"Make", "NIKON"}, {"ISO", 100}});
    addPhoto("gone.jpg", {{"Make", "Canon"}, {"ISO", 100}}, path("fotos"));
    addFile("c.jpg", {{"Make", "Canon"}, {"ISO", 400}});

    ParamsFindPanel panel;
    ParameterGroups groups;
    ASSERT_TRUE(LoadParameterGroups(db(), &groups, nullptr));
    panel.setGroups(groups);
    QTreeWidget* tree = panel.findChild<QTreeWidget*>("JvParamsFind");
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), kGroupCount);
    // Group headers are not checkable; only the value children under them can be ticked.
    EXPECT_FALSE(tree->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);

    FindExifResults results;
    // With nothing ticked the search stops before querying and reports why.
    EXPECT_FALSE(RunTreeSearch(nullptr, db(), panel, &results).showResults);
    EXPECT_EQ(mMessages.value(0), QStringLiteral("Não seleccionou nenhum parâmetro de pesquisa!"));

    value(tree, 0, 0)->setCheckState(0, Qt::Checked); // Canon
    value(tree, 1, 0)->setCheckState(0, Qt::Checked); // ISO 100
    const SearchOutcome outcome = RunTreeSearch(nullptr, db(), panel, &results);
    EXPECT_TRUE(outcome.showResults);
    EXPECT_EQ(results.files(), QStringList{path("fotos/a.jpg")});
    EXPECT_EQ(results.findChild<QLabel*>("FindEXIFTitulo")->text(), QStringLiteral(" 1 fotos."));

    // BitBtn1 clears every tick, so the next search starts only from the two values ticked below.
    panel.findChild<QPushButton*>("BitBtn1")->click();
    EXPECT_EQ(value(tree, 0, 0)->checkState(0), Qt::Unchecked);
    value(tree, 0, 1)->setCheckState(0, Qt::Checked); // NIKON
    value(tree, 1, 1)->setCheckState(0, Qt::Checked); // ISO 400
    mMessages.clear();
    // Groups combine with AND: NIKON is only on b (ISO 100) and ISO 400 only on c (Canon), so no
    // photo has both, while an OR would have found two.
    EXPECT_FALSE(RunTreeSearch(nullptr, db(), panel, &results).showResults);
    EXPECT_EQ(mMessages, QStringList{"Não foram encontradas fotos com esses parâmetros!"});
}

TEST_F(SearchWindowsTest, CatalogueBranchRefusesBadValuesAndListsHits)
{
    addFile("a.jpg", {{"Make", "Canon"}, {"FNumber", 2.8}});
    FindExifResults results;
    SearchPairs pairs;
    // The final value "x" is not a number, so the whole pair is refused with an error message.
    pairs[11] = {"2.8", "x"}; // FNumber
    EXPECT_FALSE(RunCatalogueSearch(nullptr, db(), pairs, &results).showResults);
    ASSERT_EQ(mMessages.size(), 1);
    EXPECT_TRUE(mMessages[0].startsWith(QStringLiteral("Parâmetros de pesquisa incorrectos!")));
    // A decimal comma is accepted: "2,8" to "2,8" matches the stored 2.8, giving one listed hit.
    pairs[11] = {"2,8", "2,8"};
    EXPECT_EQ(RunCatalogueSearch(nullptr, db(), pairs, &results).listed, 1);
}

TEST_F(SearchWindowsTest, MoreThan300HitsWarnBeforeListing)
{
    // Three hundred Canon photos plus one Nikon photo put the two searches exactly on either side
    // of the warning threshold.
    for (int i = 0; i < 301; ++i)
        addFile(QStringLiteral("%1.jpg").arg(i), {{"Make", i < 300 ? "Canon" : "Nikon"}});
    ParamsFindPanel panel;
    ParameterGroups groups;
    ASSERT_TRUE(LoadParameterGroups(db(), &groups, nullptr));
    panel.setGroups(groups);
    QTreeWidget* tree = panel.findChild<QTreeWidget*>("JvParamsFind");
    FindExifResults results;
    value(tree, 0, 0)->setCheckState(0, Qt::Checked);
    // Exactly 300 hits list without any message, so the warning only starts above 300.
    EXPECT_EQ(RunTreeSearch(nullptr, db(), panel, &results).listed, 300);
    EXPECT_TRUE(mMessages.isEmpty());
    // A second tick in the same group widens the search (values within a group combine with OR),
    // giving 301 hits and the warning.
    value(tree, 0, 1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(RunTreeSearch(nullptr, db(), panel, &results).listed, 301);
    EXPECT_EQ(mMessages, QStringList{ManyHitsMessage(301, true)});
    EXPECT_TRUE(
        mMessages.value(0).startsWith(QStringLiteral("Atenção!\r\r\nForam encontradas 301 fotos")));
}

class FindExifDialogTest : public SearchWindowsTest
{
protected:
    // The dialog reads and writes its settings in this file inside the fixture's temporary folder.
    QString settings() const { return path("VEVEZ.INI"); }

    std::unique_ptr<TFFindEXIF> open(int row = -1, const QString& value = {})
    {
        // The row and value prefill the grid; the defaults leave it empty.
        auto dialog = std::make_unique<TFFindEXIF>(settings(), mDir.path(), row, value);
        // The chooser reads mTarget each time it is called, so a test can change the branch
        // between presses.
        dialog->setTargetChooser([this] { return mTarget; });
        return dialog;
    }
    void press(TFFindEXIF& dialog) { dialog.findChild<QPushButton*>("btIniciar")->click(); }

    // The catalogue branch is the default unless a test sets another target.
    SearchTarget mTarget = SearchTarget::Catalogue;
};

TEST_F(FindExifDialogTest, BadInputKeepsTheWindowOpenWithAClearMessage)
{
    WriteSetting(settings(), "ParamsEXIF", "FindMaxEXIF", "True");
    WriteSetting(settings(), "ParamsEXIF", "TotFindMaxEXIF", "abc");
    auto dialog = open();
    // The maximum field starts disabled here even though FindMaxEXIF is True, yet its bad text
    // "abc" is still checked on the first press.
    EXPECT_FALSE(dialog->findChild<QLineEdit*>("dxMax")->isEnabled());
    press(*dialog);
    EXPECT_EQ(mMessages.value(0),
              QStringLiteral("Indicou um valor incorrecto para o Máximo de fotos a procurar!"));
    dialog->findChild<QLineEdit*>("dxMax")->setText("5");
    press(*dialog);
    EXPECT_EQ(mMessages.value(1), QStringLiteral("Não indicou nenhum valor a procurar!"));
    // A value with letters is refused, and the message names the parameter so the user can find
    // the bad cell.
    dialog->grid()->item(11, 1)->setText("f/2.8"); // FNumber
    press(*dialog);
    EXPECT_TRUE(mMessages.value(2).contains("FNumber"));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    dialog->grid()->item(11, 1)->setText("2,8");
    mTarget = SearchTarget::Cancel; // the search-type window cancelled: still open, values kept
    press(*dialog);
    // Cancelling the search-type choice adds no message and leaves the dialog open with the grid
    // untouched.
    EXPECT_EQ(mMessages.size(), 3);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialog->grid()->item(11, 1)->text(), "2,8");

    mTarget = SearchTarget::Disk; // no file type ticked
    press(*dialog);
    EXPECT_EQ(mMessages.value(3),
              QStringLiteral("Não seleccionou nenhum tipo de ficheiro a pesquisar!"));
}

TEST_F(FindExifDialogTest, AcceptingWritesTheParametersAndTheSettings)
{
    const QString start = path("fotos");
    QDir().mkpath(start);
    WriteSetting(settings(), "Path", "BaseSearchFav", start);
    // The row argument 2 lands in grid row 1, Make, and fills both its initial and final columns.
    auto dialog = open(2, "Canon"); // row 2: Make
    EXPECT_EQ(dialog->grid()->item(1, 1)->text(), "Canon");
    EXPECT_EQ(dialog->grid()->item(1, 2)->text(), "Canon");
    EXPECT_EQ(QDir::fromNativeSeparators(dialog->findChild<QLineEdit*>("StartFolder")->text()),
              start);
    // Ticking the box writes the setting at once, before the dialog is accepted.
    dialog->findChild<QCheckBox*>("chkJPEG")->setChecked(true);
    EXPECT_EQ(ReadSetting(settings(), "ParamsEXIF", "JPEG"), "True");
    // Only the final column is filled; the written pair below shows the initial value copied from
    // it.
    dialog->grid()->item(9, 2)->setText("400"); // ISO, final only
    mTarget = SearchTarget::Disk;
    press(*dialog);
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << mMessages.join('|').toStdString();
    EXPECT_EQ(dialog->target(), SearchTarget::Disk);
    // With no maximum enabled, the dialog reports -1 and also writes -1 to the settings.
    EXPECT_EQ(dialog->maximum(), -1);
    EXPECT_EQ(ReadSetting(settings(), "ParamsEXIF", "TotFindMaxEXIF"), "-1");
    QString folder;
    // The parameters file carries both the start folder and the pairs, read back here to check
    // what accept wrote.
    const SearchPairs pairs = ReadSearchParameters(dialog->parametersFile(), &folder);
    EXPECT_EQ(folder, start);
    // Text values are stored in upper case, so "Canon" becomes "CANON".
    EXPECT_EQ(pairs[1].initial, "CANON");
    EXPECT_EQ(pairs[9].initial, "400");
    EXPECT_EQ(pairs[9].final, "400");
}

TEST_F(SearchWindowsTest, ChronologyListsTheClickedDayAndMarksTheCalendars)
{
    addFile("a.jpg", {{"DateTimeOriginal", "2007-11-05"}});
    addFile("b.jpg", {{"DateTimeOriginal", "2007-11-05"}});
    // This row's folder was never created, so the listing must skip it and report it as missing.
    addPhoto("away.jpg", {{"DateTimeOriginal", "2007-11-05"}}, "/media/disco/fotos");
    addFile("c.jpg", {{"DateTimeOriginal", "2008-01-20"}});
    DayChart chart;
    CalendarPanel calendars;
    ThumbView thumbs;
    CurrentListing listing(thumbs.thumbModel(), thumbs.selectionModel());
    ChronologyView view(&mCatalogue, &chart, &calendars, &thumbs, &listing);
    QString title;
    QObject::connect(&view, &ChronologyView::dayListed, [&](const QString& t, int) { title = t; });

    view.reload();
    // One bar per date: two dates give two bars.
    ASSERT_EQ(chart.bars().size(), 2u);
    // Bars run newest first, so index 0 is the 2008 date.
    EXPECT_EQ(chart.hintFor(0), "2008-01-20");
    // The bar's value is the catalogue count of 3 (the absent file included) plus kBarBase.
    EXPECT_EQ(chart.bars()[1].value, 3 + kBarBase);
    chart.clickBar(1);
    // Only the two files that exist become thumbnails.
    EXPECT_EQ(thumbs.thumbModel()->rowCount(), 2);
    EXPECT_EQ(thumbs.thumbModel()->cell(0).bottomText, "a.jpg");
    // The title keeps the catalogue count of 3 while two are listed; the message reports one
    // missing out of three.
    EXPECT_EQ(title, QStringLiteral("   2007-11-05 | 3 ficheiros"));
    EXPECT_EQ(mMessages, QStringList{ChronologyView::MissingMessage(1, 3)});

    // The month argument counts from zero, so 10 gives November; the other two calendars follow
    // it, as their captions show.
    calendars.setMonthAndYear(10, 2007); // Novembro de 2007
    EXPECT_EQ(calendars.caption(1), "Dezembro de 2007");
    EXPECT_EQ(calendars.caption(2), "Janeiro de 2008");
    // Each total counts the photos dated in that calendar's month: 3 in November, none in
    // December, 1 in January.
    EXPECT_EQ(calendars.total(0), "3");
    EXPECT_EQ(calendars.total(1), "0");
    EXPECT_EQ(calendars.total(2), "1");
    EXPECT_TRUE(calendars.calendar(2)->isMarked(QDate(2008, 1, 20)));
    EXPECT_FALSE(calendars.calendar(2)->isMarked(QDate(2008, 1, 21)));

    // A click on an unmarked day lists nothing; on a marked day, that day.
    emit calendars.calendar(2)->clicked(QDate(2008, 1, 21));
    // The unmarked day changes nothing, so the last listed day is still the one from the bar
    // click.
    EXPECT_EQ(view.lastDay(), "2007-11-05");
    emit calendars.calendar(2)->clicked(QDate(2008, 1, 20));
    EXPECT_EQ(view.lastDay(), "2008-01-20");
    EXPECT_EQ(thumbs.thumbModel()->rowCount(), 1);
}

// Clicks as the user makes them: a greyed day of the next or previous month turns no
// page, and the selected day keeps the red of its mark.
TEST_F(SearchWindowsTest, CalendarsStayOnTheirMonthsAndTheSelectedDayKeepsItsMark)
{
    addFile("a.jpg", {{"DateTimeOriginal", "2024-06-01"}});
    addFile("b.jpg", {{"DateTimeOriginal", "2024-07-02"}});
    CalendarPanel calendars;
    // The panel needs real geometry and an exposed window before clicks can hit cell positions.
    calendars.resize(220, 520);
    calendars.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendars));
    // No chronology view exists here, so the test marks the calendars itself whenever the shown
    // months change.
    QObject::connect(&calendars, &CalendarPanel::monthsChanged,
                     [&] { calendars.markCalendarDays(mCatalogue.database()); });
    QStringList chosen;
    QObject::connect(&calendars, &CalendarPanel::dayChosen,
                     [&](const QString& day) { chosen << day; });
    calendars.setMonthAndYear(5, 2024); // Junho, Julho, Agosto de 2024
    MonthCalendar* june = calendars.calendar(0);
    ASSERT_TRUE(june->isMarked(QDate(2024, 6, 1)));

    auto* view = june->findChild<QTableView*>();
    ASSERT_TRUE(view);
    // The selected day 1 is drawn in red, not in the selection's own text colour.
    EXPECT_EQ(june->selectedDate(), QDate(2024, 6, 1));
    // The palette's selected-text colour is set to red so the mark stays visible on the selected
    // day.
    EXPECT_EQ(view->palette().color(QPalette::HighlightedText), QColor(Qt::red));

    // June 2024 starts on a Saturday: the first week's Sunday is 26 May, greyed.
    const auto cellOf = [&](int row, int column) {
        // Row 0 of the calendar's table holds the day names, so row 1 is the first week, with
        // Sunday in column 0 and Saturday in column 6.
        return view->visualRect(view->model()->index(row, column)).center();
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellOf(1, 0));
    EXPECT_EQ(june->monthShown(), 6);
    EXPECT_EQ(june->yearShown(), 2024);
    EXPECT_TRUE(june->isMarked(QDate(2024, 6, 1)));
    // The greyed May day neither turns the page nor chooses a day.
    EXPECT_TRUE(chosen.isEmpty());

    // The marked day itself (Saturday of the first week) is chosen.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellOf(1, 6));
    EXPECT_EQ(chosen, QStringList{"2024-06-01"});
    // July: the greyed days at its end belong to August and choose nothing.
    MonthCalendar* july = calendars.calendar(1);
    auto* julyView = july->findChild<QTableView*>();
    QTest::mouseClick(julyView->viewport(), Qt::LeftButton, {},
                      julyView->visualRect(julyView->model()->index(5, 6)).center());
    EXPECT_EQ(july->monthShown(), 7);
    EXPECT_EQ(chosen.size(), 1);
}

// Full pages of the day chart keep every date readable under its bar.
TEST_F(SearchWindowsTest, DayChartLabelsStayWholeOnFullPages)
{
    // Ten, 21 and 31 bars test pages from partly full up to a whole month of days.
    for (const int count : {10, 21, 31}) {
        DayChart chart;
        chart.resize(700, 70);
        std::vector<DayBar> bars;
        for (int i = 0; i < count; ++i)
            bars.push_back({QDate(2007, 5, 1).addDays(-i).toString("yyyy-MM-dd"), 20 + i});
        chart.setBars(bars);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        // A short wait lets the chart finish laying out its labels after it is shown.
        QTest::qWait(50);
        QStringList labels;
        for (QGraphicsItem* item : chart.chartView()->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            // Hidden or emptied labels are left out, so a date dropped for lack of room makes the
            // lists differ.
            if (text && text->isVisible() && !text->toPlainText().isEmpty())
                labels << text->toPlainText();
        }
        labels.sort();
        QStringList expected;
        for (const DayBar& bar : bars)
            expected << bar.day;
        expected.sort();
        // Both lists are sorted so scene order doesn't matter; the bar count is printed on
        // failure.
        EXPECT_EQ(labels.join(u' ').toStdString(), expected.join(u' ').toStdString()) << count;
    }
}

TEST_F(SearchWindowsTest, DiskSearchFillsTheResultsAndAnnouncesTheEnd)
{
    const QString settings = path("VEVEZ.INI");
    const QString parameters = path("PARMS_FIND_EXIF.INI");
    QDir().mkpath(path("disco"));
    for (const char* name : {"canon_hdr_NO.jpg", "iphone_hdr_NO.jpg"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name),
                                path(QStringLiteral("disco/") + QLatin1String(name))));
    WriteSetting(settings, "ParamsEXIF", "JPEG", "True");
    WriteSetting(settings, "ParamsEXIF", "ShowHint", "False");
    FindExifResults results;
    DiskSearchRun run(nullptr, &results);

    // A parameter file of garbage starts nothing and says why.
    write("PARMS_FIND_EXIF.INI", "\x01\x02[Parms\nMake=V_INICIAL\n");
    // A file with no usable parameters starts no worker and gives the same message as an empty
    // dialog.
    EXPECT_FALSE(run.start(settings, parameters, true, -1));
    EXPECT_EQ(mMessages, QStringList{"Não indicou nenhum valor a procurar!"});
    EXPECT_FALSE(run.isRunning());

    SearchPairs pairs;
    pairs[1] = {"CANON", "CANON"};
    int written = 0;
    // Only Make is searched, and the start folder written into the file is disco.
    ASSERT_TRUE(WriteSearchParameters(parameters, pairs, path("disco"), &written, nullptr));
    mMessages.clear();
    int announced = -1;
    QObject::connect(&run, &DiskSearchRun::finished, [&](int hits) { announced = hits; });
    ASSERT_TRUE(run.start(settings, parameters, true, -1));
    // The worker thread must end before the results and the end message are checked.
    run.search()->wait();
    EXPECT_EQ(announced, 1);
    // Disk results use native separators, unlike the fixture's paths.
    EXPECT_EQ(results.files(),
              QStringList{QDir::toNativeSeparators(path("disco/canon_hdr_NO.jpg"))});
    EXPECT_EQ(results.title(), QStringLiteral(" 1 fotos."));
    ASSERT_EQ(mMessages.size(), 1);
    // The end message counts every file examined: two here, though only one matched.
    EXPECT_TRUE(mMessages[0].startsWith(QStringLiteral(
        "Procura de ficheiros por dados EXIF, concluída! \rVerificados 2 ficheiros, em ")))
        << mMessages[0].toStdString();
}

} // namespace

// More hits than the view keeps decoded: every one is still drawn once scrolled to, and
// they come in the order of the walk although several files are read at once.
TEST_F(SearchWindowsTest, DiskSearchHitsAreAllDrawableAndInWalkOrder)
{
    const QString settings = path("VEVEZ.INI");
    const QString parameters = path("PARMS_FIND_EXIF.INI");
    QDir().mkpath(path("disco"));
    QStringList expected;
    for (int i = 0; i < 90; ++i) {
        // Two-digit names keep the walk order the same as the numbering: c00 to c89, with c45x
        // falling between c45 and c46.
        const QString name = QStringLiteral("disco/c%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/canon_hdr_NO.jpg"), path(name)));
        expected << QDir::toNativeSeparators(path(name));
    }
    // A file of another camera among them is examined and left out.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/iphone_hdr_NO.jpg"),
                            path("disco/c45x.jpg")));
    WriteSetting(settings, "ParamsEXIF", "JPEG", "True");
    WriteSetting(settings, "ParamsEXIF", "ShowHint", "False");
    SearchPairs pairs;
    pairs[1] = {"CANON", "CANON"};
    int written = 0;
    ASSERT_TRUE(WriteSearchParameters(parameters, pairs, path("disco"), &written, nullptr));
    FindExifResults results;
    DiskSearchRun run(nullptr, &results);
    ASSERT_TRUE(run.start(settings, parameters, true, -1));
    run.search()->wait();

    // Hits come in walk order and without the other camera's file, although several files are read
    // at once.
    EXPECT_EQ(results.files(), expected);
    EXPECT_EQ(results.title(), QStringLiteral(" 90 fotos."));
    ThumbModel* model = results.view()->thumbModel();
    // Each row must give a picture when asked, including rows far past those the view keeps
    // decoded.
    for (int row = 0; row < model->rowCount(); ++row)
        EXPECT_FALSE(model->picture(row, QSize(100, 100)).isNull()) << row;
    ASSERT_EQ(mMessages.size(), 1);
    // The count of 91 includes the file that was examined and left out.
    EXPECT_TRUE(mMessages[0].contains(QStringLiteral("Verificados 91 ficheiros")))
        << mMessages[0].toStdString();
}
