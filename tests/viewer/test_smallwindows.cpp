/*
 * Drives three small windows under one shared QApplication. The zoom window loads fixture photos
 * and sizes itself to their shape. The thumbnail-size dialog reports cell sizes from its slider
 * and keeps a new value only when confirmed. The tag window lists rows for its current file. Each
 * test builds its widget directly and calls its slots by hand.
 */
#include "browse/canon/tfcanonmaker.h"
#include "browse/viewer/photoview.h"
#include "browse/zoom/tfsizethumb.h"
#include "browse/zoom/tfzoomthumb.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vevez;

namespace {

// One QApplication is made on first use and kept for the whole process. argc and argv are static
// because QApplication holds references to them.
QApplication* app()
{
    static int argc = 1;
    static char name[] = "test_smallwindows";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return instance;
}

// VEVEZ_FIXTURES_DIR is a string literal at compile time, joined to the slash by literal
// concatenation.
QString fixture(const char* name)
{
    return QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name);
}

} // namespace

TEST(ZoomWindow, ShapeAndPropertiesFollowThePhoto)
{
    app();
    const struct
    {
        const char* file;
        QSize window;
        const char* properties;
    } cases[] = {
        // 2048 x 1536 stored a quarter turn from upright (orientation 6): tall window.
        {"canon_hdr_NO.jpg", {320, 385}, "2048x1536pixels / 180dpi / "},
        {"iphone_hdr_NO.jpg", {385, 320}, "3264x2448pixels / 72dpi / "},
    };
    for (const auto& c : cases) {
        TFZoomThumb zoom;
        int shown = 0;
        // Counting the shown signal lets the test check that one show() emits it exactly once.
        QObject::connect(&zoom, &TFZoomThumb::shown, [&] { ++shown; });
        zoom.setFile(fixture(c.file));
        zoom.LoadZoomPicture();
        EXPECT_EQ(zoom.windowTitle(), QLatin1String(c.file));
        EXPECT_FALSE(zoom.IEZoomView->picture().isNull());
        // Even for the 3264-wide photo, the loaded picture must be at most 600 pixels on its
        // longer side.
        EXPECT_LE(std::max(zoom.IEZoomView->picture().width(), zoom.IEZoomView->picture().height()),
                  600);
        zoom.show();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(zoom.size(), c.window) << c.file;
        EXPECT_TRUE(zoom.lbProp->text().startsWith(QLatin1String(c.properties)))
            << zoom.lbProp->text().toStdString();
        EXPECT_TRUE(zoom.lbProp->text().endsWith("Kb") || zoom.lbProp->text().endsWith("Mb"));
    }
    // A file that went away empties the picture; a name the table refuses leaves it.
    TFZoomThumb zoom;
    zoom.setFile(fixture("iphone_hdr_NO.jpg"));
    zoom.LoadZoomPicture();
    zoom.setFile(fixture("notes.txt"));
    zoom.LoadZoomPicture();
    EXPECT_FALSE(zoom.IEZoomView->picture().isNull());
    zoom.setFile(fixture("gone.jpg"));
    zoom.LoadZoomPicture();
    EXPECT_TRUE(zoom.IEZoomView->picture().isNull());
}

TEST(SizeDialog, SliderDrivesTheCellSizeAndOnlyOkKeepsTheValue)
{
    app();
    TFSizeThumb dialog;
    QList<int> cells;
    QObject::connect(&dialog, &TFSizeThumb::cellSizeChanged, [&](int px) { cells << px; });
    EXPECT_EQ(dialog.windowTitle(), "Tamanho Miniaturas");
    EXPECT_EQ(dialog.tbSize->minimum(), 1);
    EXPECT_EQ(dialog.tbSize->maximum(), 200);
    // Slider position 40 is expected to display 100, and position 1 to display 61. Each move emits
    // cellSizeChanged into cells, and position 200 must report 260.
    dialog.setSizeValue(40);
    dialog.show();
    EXPECT_EQ(dialog.tbSize->value(), 40);
    EXPECT_EQ(dialog.Label1->text(), "100");
    dialog.tbSize->setValue(1);
    EXPECT_EQ(dialog.Label1->text(), "61");
    dialog.tbSize->setValue(200);
    EXPECT_EQ(cells.last(), 260);
    dialog.close(); // not "&Ok": the value handed in stays
    EXPECT_EQ(dialog.sizeValue(), 40);
    dialog.show();
    dialog.tbSize->setValue(120);
    // Clicking BitBtn1 commits the slider position, so sizeValue changes only now.
    dialog.BitBtn1->click();
    EXPECT_EQ(dialog.sizeValue(), 120);
}

TEST(CanonWindow, ListsTheRowsOfTheCurrentPhoto)
{
    app();
    TFCanonMaker window;
    EXPECT_EQ(window.windowTitle(), "Dados complementares");
    EXPECT_EQ(window.ListView1->headerItem()->text(0), "Tag Name");
    EXPECT_EQ(window.ListView1->headerItem()->text(1), "Valor");
    window.setFile(fixture("CanonRaw.cr2"));
    window.FormActivate();
    // CanonRaw.cr2 must give 24 rows. Nikon.nef must give none, which shows that FormActivate
    // clears the rows left from the previous file.
    ASSERT_EQ(window.ListView1->topLevelItemCount(), 24);
    EXPECT_EQ(window.ListView1->topLevelItem(0)->text(0), "Macro mode");
    EXPECT_EQ(window.ListView1->topLevelItem(0)->text(1), "Normal");
    window.setFile(fixture("Nikon.nef"));
    window.FormActivate();
    EXPECT_EQ(window.ListView1->topLevelItemCount(), 0);
}
