#include "browse/foldertree.h"
#include "browse/thumbmenuwidget.h"
#include "browse/thumbview.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QBuffer>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace vevez;

namespace {

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_browse_ui";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
};
const auto* kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QByteArray Jpeg(const QColor& color, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

bool Near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class ThumbViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mView.setObjectName(QStringLiteral("IVThumb"));
        mView.resize(600, 400);
        mView.setThumbnailSize(40);
        QList<ThumbCell> cells;
        for (int i = 0; i < 6; ++i) {
            ThumbCell cell;
            cell.fileName = QStringLiteral("/fotos/f%1.jpg").arg(i);
            cell.bottomText = QStringLiteral("f%1.jpg").arg(i);
            // A white picture, wider than high; the last cell has none.
            if (i < 5)
                cell.jpeg = Jpeg(Qt::white, QSize(260, 130));
            cells.append(cell);
        }
        mView.thumbModel()->append(cells);
        mView.show();
        QCoreApplication::processEvents();
    }

    QRect cellRect(int row) const { return mView.visualRect(mView.model()->index(row, 0)); }
    QImage grab() { return mView.viewport()->grab().toImage(); }

    ThumbView mView;
};

TEST_F(ThumbViewTest, CellsAreDrawnWithTheirColoursAndFrame)
{
    EXPECT_EQ(cellRect(0).size(), QSize(100, 100));
    mView.selectionModel()->select(mView.model()->index(1, 0), QItemSelectionModel::Select);
    const QImage shot = grab();
    const QRect plain = cellRect(0);
    const QRect chosen = cellRect(1);
    const QRect empty = cellRect(5);

    // Black border, thumbnail background inside, the white picture in the middle.
    EXPECT_TRUE(Near(shot.pixelColor(plain.topLeft()), Qt::black));
    EXPECT_TRUE(Near(shot.pixelColor(plain.topLeft() + QPoint(2, 2)), QColor(94, 100, 157)));
    EXPECT_TRUE(Near(shot.pixelColor(plain.center().x(), plain.top() + 40), Qt::white));
    // An empty cell shows only its background.
    EXPECT_TRUE(Near(shot.pixelColor(empty.center().x(), empty.top() + 40), QColor(94, 100, 157)));
    // The selected cell has a lime frame three pixels wide, the other none.
    for (int d = 0; d < 3; ++d)
        EXPECT_TRUE(
            Near(shot.pixelColor(chosen.left() + d, chosen.center().y()), QColor(0, 255, 0)))
            << d;
    EXPECT_FALSE(Near(shot.pixelColor(plain.left() + 1, plain.center().y()), QColor(0, 255, 0)));
    // Between the cells the view is black.
    EXPECT_TRUE(
        Near(shot.pixelColor(cellRect(0).right() + 2, cellRect(0).center().y()), Qt::black));
}

TEST_F(ThumbViewTest, CtrlAndShiftSelectSeveralCells)
{
    QTest::mouseClick(mView.viewport(), Qt::LeftButton, {}, cellRect(0).center());
    QTest::mouseClick(mView.viewport(), Qt::LeftButton, Qt::ControlModifier, cellRect(2).center());
    EXPECT_EQ(mView.selectedRows(), (QList<int>{0, 2}));
    QTest::mouseClick(mView.viewport(), Qt::LeftButton, Qt::ShiftModifier, cellRect(4).center());
    // Shift extends from the last clicked cell and keeps the Ctrl choice.
    EXPECT_EQ(mView.selectedRows(), (QList<int>{0, 2, 3, 4}));
    EXPECT_EQ(mView.currentRow(), 4);
}

TEST_F(ThumbViewTest, LargerThumbnailSettingMakesLargerCells)
{
    mView.setThumbnailSize(80);
    QCoreApplication::processEvents();
    EXPECT_EQ(cellRect(0).size(), QSize(140, 140));
}

TEST(ThumbDelegateCaptions, PathsOfSearchHitsKeepTheirNameAndFolderEnd)
{
    ThumbDelegate delegate;
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(QStringLiteral("IMG_0001.jpg")) + 20;
    const QString first = QStringLiteral("/home/ana/Fotos/Férias 2006/Dia 1/IMG_0001.jpg");
    const QString second = QStringLiteral("/home/ana/Fotos/Férias 2006/Dia 2/IMG_0001.jpg");

    // The folder view's single line: both hits look alike.
    const QStringList plain = delegate.captionLines(first, metrics, width);
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain, delegate.captionLines(second, metrics, width));

    delegate.setPathCaptions(true);
    const QStringList a = delegate.captionLines(first, metrics, width);
    const QStringList b = delegate.captionLines(second, metrics, width);
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[1], QStringLiteral("IMG_0001.jpg"));
    EXPECT_TRUE(a[0].endsWith(QStringLiteral("1/"))) << a[0].toStdString();
    EXPECT_NE(a, b);
    for (const QString& line : a)
        EXPECT_LE(metrics.horizontalAdvance(line), width);
    // A short path still takes one line; the picture box keeps room for two.
    EXPECT_EQ(delegate.captionLines(QStringLiteral("/f/a.jpg"), metrics, width).size(), 1);
    const QRect cell(0, 0, 100, 100);
    ThumbDelegate single;
    EXPECT_LT(delegate.pictureRect(cell, metrics, false).height(),
              single.pictureRect(cell, metrics, false).height());
}

TEST(ThumbMenuWidget, MenuIsRebuiltWithEnabledStates)
{
    QMenu menu;
    menu.setObjectName(QStringLiteral("MnuThumb"));
    ThumbMenuState state;
    state.thumbnailsPresent = true;
    state.selectedCount = 2;
    state.available = {QStringLiteral("mnuThWallpaper"), QStringLiteral("mnuThBurn")};
    state.favouriteFolders = {{4, QStringLiteral("Praia")}};
    QString fired;
    int firedTag = -1;
    auto trigger = [&](const QString& id, int tag) {
        fired = id;
        firedTag = tag;
    };
    FillThumbMenu(&menu, ThumbMenuItems(state), trigger);
    auto action = [&](const char* id) { return menu.findChild<QAction*>(QString::fromLatin1(id)); };
    ASSERT_NE(action("mnuThWallpaper"), nullptr);
    EXPECT_FALSE(action("mnuThWallpaper")->isEnabled()); // two cells selected
    EXPECT_TRUE(action("mnuThBurn")->isEnabled());
    EXPECT_FALSE(action("mnuThRecycle")->isEnabled()); // no command behind it
    action("mnuThBurn")->trigger();
    EXPECT_EQ(fired, QStringLiteral("mnuThBurn"));

    // Rebuilt on the next opening: nothing is left over from the last one.
    state.selectedCount = 1;
    FillThumbMenu(&menu, ThumbMenuItems(state), trigger);
    EXPECT_EQ(menu.findChildren<QAction*>(QStringLiteral("mnuThWallpaper")).size(), 1);
    EXPECT_TRUE(action("mnuThWallpaper")->isEnabled());
    EXPECT_EQ(menu.findChildren<QMenu*>(QStringLiteral("mnuThAddFavourite")).size(), 1);
    QMenu* favourites = menu.findChild<QMenu*>(QStringLiteral("mnuThAddFavourite"));
    ASSERT_NE(favourites, nullptr);
    ASSERT_EQ(favourites->actions().size(), 1);
    EXPECT_EQ(favourites->actions().first()->text(), QStringLiteral("Praia"));
    EXPECT_EQ(favourites->actions().first()->data().toInt(), 4);
}

class FolderTreeTest : public TempDirTest
{
};

TEST_F(FolderTreeTest, SelectingAFolderMakesItCurrentAndTellsOnce)
{
    QDir().mkpath(path(QStringLiteral("Fotos/férias d'Ana")));
    FolderTree tree;
    tree.show();
    QSignalSpy changed(&tree, &FolderTree::folderChanged);
    const QString folder = QDir::toNativeSeparators(path(QStringLiteral("Fotos/férias d'Ana")));
    ASSERT_TRUE(tree.selectFolder(folder));
    EXPECT_EQ(tree.selectedFolder(), folder);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().toString(), folder);
    EXPECT_EQ(tree.objectName(), QStringLiteral("ShellTree"));
    // Files never appear in the tree.
    write(QStringLiteral("Fotos/a.jpg"), "x");
    EXPECT_FALSE(tree.selectFolder(path(QStringLiteral("Fotos/nao_existe"))));
}

} // namespace
