/*
 * Exercises the browsing widgets in a live QApplication: the thumbnail view's drawing, selection
 * and cell sizing, its delegate's caption layout, the rebuilt thumbnail context menu, and the
 * folder tree, model and dialog against real folders on disk. Drawing tests build cells from
 * in-memory JPEGs, show the view, let pending events run, then read pixels from a grab of the
 * viewport and compare colours with a tolerance. Folder tests create folders under a temporary
 * directory from TempDirTest, one of them with a name that is not valid UTF-8, and watch the
 * signals the tree and model emit.
 */
#include "browse/folderdialog.h"
#include "browse/foldermodel.h"
#include "browse/foldertree.h"
#include "browse/thumbmenuwidget.h"
#include "browse/thumbview.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace vevez;

namespace {

// Global test environment that creates the single QApplication every widget here needs before any
// test runs.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // argc and argv are static because QApplication keeps referring to them for its whole
        // lifetime, which outlasts SetUp.
        static int argc = 1;
        static char name[] = "test_browse_ui";
        static char* argv[] = {name, nullptr};
        // Checked so that a repeated SetUp never builds a second application object.
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
};
// Registering during static initialisation lets Google Test run SetUp before the first test; the
// framework takes ownership of the environment object.
const auto* kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Encodes a solid-colour image of the given size as JPEG bytes at quality 95 in memory, so cells
// get pictures without touching the disk.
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

// Compares only red, green and blue, each within the tolerance, since JPEG encoding and scaling
// shift exact colours; with the default 12, (250,250,250) counts as white but (230,230,230) does
// not.
bool Near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class ThumbViewTest : public ::testing::Test
{
protected:
    // Builds a 600 by 400 view holding rows 0 to 5; tests that append cells therefore start at row
    // 6.
    void SetUp() override
    {
        mView.setObjectName(QStringLiteral("IVThumb"));
        mView.resize(600, 400);
        // Thumbnail size 40 gives 100-pixel cells, as the first test checks.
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
        // The view must be shown and its events processed before there is a layout to measure or a
        // painting to grab.
        mView.show();
        QCoreApplication::processEvents();
    }

    // visualRect is in viewport coordinates, the same as the grabbed image's pixels, so these
    // rectangles index the shot directly.
    QRect cellRect(int row) const { return mView.visualRect(mView.model()->index(row, 0)); }
    QImage grab() { return mView.viewport()->grab().toImage(); }

    ThumbView mView;
};

TEST_F(ThumbViewTest, CellsAreDrawnWithTheirColoursAndFrame)
{
    EXPECT_EQ(cellRect(0).size(), QSize(100, 100));
    // Selecting through the selection model rather than the mouse marks row 1 without moving
    // anything else before the grab.
    mView.selectionModel()->select(mView.model()->index(1, 0), QItemSelectionModel::Select);
    const QImage shot = grab();
    const QRect plain = cellRect(0);
    const QRect chosen = cellRect(1);
    const QRect empty = cellRect(5);

    // Black border, thumbnail background inside, the white picture in the middle.
    EXPECT_TRUE(Near(shot.pixelColor(plain.topLeft()), Qt::black));
    EXPECT_TRUE(Near(shot.pixelColor(plain.topLeft() + QPoint(2, 2)), QColor(94, 100, 157)));
    EXPECT_TRUE(Near(shot.pixelColor(plain.center().x(), plain.top() + 40), Qt::white));
    // A cell of a file that could not be read shows the broken-picture mark (light
    // lines and a red corner), not an empty tile.
    int light = 0, red = 0;
    // The scan stays eight pixels inside the cell's sides and top and above its lowest 20 pixels,
    // and counts matches with a wide tolerance, so it checks that the mark is present without
    // fixing its exact shape.
    for (int y = empty.top() + 8; y < empty.bottom() - 20; ++y) {
        for (int x = empty.left() + 8; x < empty.right() - 8; ++x) {
            const QColor c = shot.pixelColor(x, y);
            light += Near(c, QColor(235, 235, 235), 40) ? 1 : 0;
            red += Near(c, QColor(220, 40, 40), 40) ? 1 : 0;
        }
    }
    EXPECT_GT(light, 60);
    EXPECT_GT(red, 5);
    // The selected cell has a lime frame three pixels wide, the other none.
    for (int d = 0; d < 3; ++d)
        EXPECT_TRUE(
            Near(shot.pixelColor(chosen.left() + d, chosen.center().y()), QColor(0, 255, 0)))
            << d;
    // Pixel 1 of the unselected cell lies where a frame would be, so it must not be lime.
    EXPECT_FALSE(Near(shot.pixelColor(plain.left() + 1, plain.center().y()), QColor(0, 255, 0)));
    // Between the cells the view is black.
    EXPECT_TRUE(
        Near(shot.pixelColor(cellRect(0).right() + 2, cellRect(0).center().y()), Qt::black));
}

TEST_F(ThumbViewTest, ACellWhoseNameCannotBeReadHasItsOwnMark)
{
    // Appended after the fixture's six cells, so it lands at row 6.
    ThumbCell cell;
    cell.fileName = QStringLiteral("/fotos/m\uFFFDs.jpg");
    cell.bottomText = QStringLiteral("nome ilegível");
    cell.unreadableName = true;
    cell.jpeg = Jpeg(Qt::white, QSize(260, 130)); // never drawn for such a cell
    mView.thumbModel()->append({cell});
    QCoreApplication::processEvents();
    const QRect marked = cellRect(6);
    const QImage shot = grab();
    // Probes a point left of centre in the picture area, where an orange mark is expected instead
    // of the white picture.
    EXPECT_TRUE(Near(shot.pixelColor(marked.center().x() - 10, marked.top() + 40),
                     QColor(240, 170, 30), 30));
    const QModelIndex index = mView.model()->index(6, 0);
    EXPECT_TRUE(index.data(ThumbModel::UnreadableNameRole).toBool());
    // Only the tooltip's opening words are checked, so the rest of its text may change.
    EXPECT_TRUE(index.data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("Nome ilegível")));
}

// An internet favourite whose page changed carries a red mark over its picture's corner;
// the same picture unchanged has none, and clearing the mark takes it away.
TEST_F(ThumbViewTest, ChangedInternetFavouriteHasItsMarkUntilSeen)
{
    ThumbCell changed;
    changed.fileName = QStringLiteral("https://exemplo.pt/");
    changed.bottomText = QStringLiteral("Exemplo");
    changed.jpeg = Jpeg(Qt::white, QSize(260, 200));
    changed.changedMark = true;
    // A copy differing only in the flag, so any difference in red pixels between rows 6 and 7
    // comes from the mark alone.
    ThumbCell plain = changed;
    plain.changedMark = false;
    mView.thumbModel()->append({changed, plain});
    QCoreApplication::processEvents();
    // Counts strongly red pixels in a cell's top-left quarter; the pictures are white and the
    // border black, so without the mark the count is zero.
    const auto redPixels = [this](int row) {
        const QImage shot = grab();
        const QRect cell = cellRect(row);
        int red = 0;
        for (int y = cell.top(); y < cell.top() + cell.height() / 2; ++y)
            for (int x = cell.left(); x < cell.left() + cell.width() / 2; ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        return red;
    };
    EXPECT_GT(redPixels(6), 50);
    EXPECT_EQ(redPixels(7), 0);
    // processEvents is needed before grabbing again so the cell is repainted without its mark.
    mView.thumbModel()->setChangedMark(6, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(redPixels(6), 0);
}

TEST_F(ThumbViewTest, CtrlAndShiftSelectSeveralCells)
{
    // A plain click selects row 0 alone; the Ctrl-click then adds row 2 and makes it the anchor.
    QTest::mouseClick(mView.viewport(), Qt::LeftButton, {}, cellRect(0).center());
    QTest::mouseClick(mView.viewport(), Qt::LeftButton, Qt::ControlModifier, cellRect(2).center());
    EXPECT_EQ(mView.selectedRows(), (QList<int>{0, 2}));
    // From anchor 2 to row 4 the range adds rows 2, 3 and 4 to the earlier choice, giving 0, 2, 3,
    // 4.
    QTest::mouseClick(mView.viewport(), Qt::LeftButton, Qt::ShiftModifier, cellRect(4).center());
    // Shift extends from the last clicked cell and keeps the Ctrl choice.
    EXPECT_EQ(mView.selectedRows(), (QList<int>{0, 2, 3, 4}));
    EXPECT_EQ(mView.currentRow(), 4);
}

TEST_F(ThumbViewTest, LargerThumbnailSettingMakesLargerCells)
{
    // Going from 40 to 80 grows the cell from 100 to 140, so in both cases the cell is 60 pixels
    // larger than the thumbnail setting.
    mView.setThumbnailSize(80);
    QCoreApplication::processEvents();
    EXPECT_EQ(cellRect(0).size(), QSize(140, 140));
}

TEST(ThumbDelegateCaptions, PathsOfSearchHitsKeepTheirNameAndFolderEnd)
{
    ThumbDelegate delegate;
    const QFontMetrics metrics(QApplication::font());
    // Twenty pixels wider than the bare file name, so the name fits on a line but neither whole
    // path does.
    const int width = metrics.horizontalAdvance(QStringLiteral("IMG_0001.jpg")) + 20;
    const QString first = QStringLiteral("/home/ana/Fotos/Férias 2006/Dia 1/IMG_0001.jpg");
    const QString second = QStringLiteral("/home/ana/Fotos/Férias 2006/Dia 2/IMG_0001.jpg");

    // The folder view's single line: both hits look alike.
    const QStringList plain = delegate.captionLines(first, metrics, width);
    // In single-line mode both paths give the same single line, so the two hits cannot be told
    // apart.
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain, delegate.captionLines(second, metrics, width));

    // With path captions there is a second line: the name below, and above it the end of the
    // folder path cut to fit the width.
    delegate.setPathCaptions(true);
    const QStringList a = delegate.captionLines(first, metrics, width);
    const QStringList b = delegate.captionLines(second, metrics, width);
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[1], QStringLiteral("IMG_0001.jpg"));
    // The folder line must keep the path's end, here the last folder's final character and slash,
    // which is what makes the two hits differ.
    EXPECT_TRUE(a[0].endsWith(QStringLiteral("1/"))) << a[0].toStdString();
    EXPECT_NE(a, b);
    for (const QString& line : a)
        EXPECT_LE(metrics.horizontalAdvance(line), width);
    // A short path still takes one line; the picture box keeps room for two.
    EXPECT_EQ(delegate.captionLines(QStringLiteral("/f/a.jpg"), metrics, width).size(), 1);
    // pictureRect takes no caption text, so the room it keeps depends only on the mode: with path
    // captions the picture is shorter than in a default delegate.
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
    // Only commands listed here can be enabled; mnuThRecycle is left out to check that case.
    state.available = {QStringLiteral("mnuThWallpaper"), QStringLiteral("mnuThBurn")};
    // Each favourite folder pairs a number with a name; the number comes back as the action's
    // data.
    state.favouriteFolders = {{4, QStringLiteral("Praia")}};
    QString fired;
    int firedTag = -1;
    // Records which command fired and with what number; FillThumbMenu connects the menu's actions
    // to this callback.
    auto trigger = [&](const QString& id, int tag) {
        fired = id;
        firedTag = tag;
    };
    // ThumbMenuItems turns the state into item descriptions and FillThumbMenu builds the menu's
    // actions and submenus from them.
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
    // Filling the same menu again with one cell selected must replace the old actions rather than
    // add to them, which the counts of one below check.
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
protected:
    // A folder named with bytes that are not UTF-8 (Latin-1 "Fotos de Férias"), as copied
    // from an old disk. Removed by hand: the temporary folder's own clean-up goes by names.
    QString makeUnreadableFolder(const QString& in)
    {
        // The name is assembled from raw bytes and made with mkdir so it reaches the disk
        // unchanged; decodeName gives the QString form Qt works with.
        mRaw = QFile::encodeName(in) + "/F\xe9rias";
        EXPECT_EQ(::mkdir(mRaw.constData(), 0755), 0);
        return QFile::decodeName(mRaw);
    }
    // Removes the raw-named folder before the base clean-up, which cannot reach it by name; mRaw
    // stays empty when no such folder was made.
    void TearDown() override
    {
        if (!mRaw.isEmpty())
            ::rmdir(mRaw.constData());
        TempDirTest::TearDown();
    }
    QByteArray mRaw;
};

TEST_F(FolderTreeTest, FolderWithUnreadableNameIsListedMarkedAndCannotBeChosen)
{
    const QString photos = path(QStringLiteral("Fotos"));
    QDir().mkpath(photos + QStringLiteral("/Anos"));
    QDir().mkpath(photos + QStringLiteral("/Zé"));
    makeUnreadableFolder(photos);

    FolderTree tree;
    tree.show();
    ASSERT_TRUE(tree.selectFolder(photos));
    const QModelIndex parent = tree.currentIndex();
    tree.expand(parent);
    FolderModel* model = tree.folderModel();
    // The three children are Anos, Zé and the raw-named folder.
    ASSERT_EQ(model->rowCount(parent), 3); // none left out
    QStringList shown;
    QModelIndex marked;
    // The marked child is found by its flag rather than by row, so the check does not depend on
    // sort order.
    for (int row = 0; row < 3; ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        shown << child.data().toString();
        if (model->isUnreadable(child))
            marked = child;
    }
    ASSERT_TRUE(marked.isValid()) << shown.join(u'|').toStdString();
    EXPECT_TRUE(marked.data().toString().endsWith(QStringLiteral("(nome ilegível)")));
    // Having no children, it can never be opened into.
    EXPECT_FALSE(model->hasChildren(marked));
    EXPECT_FALSE(marked.data(Qt::ToolTipRole).toString().isEmpty());

    // Chosen: it is said, and the folder shown stays current.
    QSignalSpy changed(&tree, &FolderTree::folderChanged);
    QSignalSpy unreadable(&tree, &FolderTree::unreadableFolderChosen);
    // Choosing it emits unreadableFolderChosen instead of folderChanged and puts the current index
    // back on the parent.
    tree.setCurrentIndex(marked);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.size(), 0);
    ASSERT_EQ(unreadable.size(), 1);
    EXPECT_EQ(tree.currentIndex(), parent);
    EXPECT_EQ(tree.selectedFolder(), QDir::toNativeSeparators(photos));
}

TEST_F(FolderTreeTest, FoldersMadeRenamedAndRemovedElsewhereShowUp)
{
    const QString photos = path(QStringLiteral("Fotos"));
    QDir().mkpath(photos + QStringLiteral("/Antigas"));
    FolderTree tree;
    tree.show();
    ASSERT_TRUE(tree.selectFolder(photos));
    tree.expand(tree.currentIndex());
    FolderModel* model = tree.folderModel();
    // A persistent index stays valid while rows are inserted and removed under it, which a plain
    // index would not.
    const QPersistentModelIndex parent = tree.currentIndex();
    ASSERT_EQ(model->rowCount(parent), 1);

    auto names = [&] {
        QStringList list;
        for (int row = 0; row < model->rowCount(parent); ++row)
            list << model->index(row, 0, parent).data().toString();
        return list;
    };
    QDir().mkdir(photos + QStringLiteral("/Novas"));
    QDir().rename(photos + QStringLiteral("/Antigas"), photos + QStringLiteral("/Arquivo"));
    write(QStringLiteral("Fotos/nota.txt"), "x"); // a file never shows
    // The changes happen outside the model, so the test polls for up to 5000 ms while processing
    // events until the list reads Arquivo, Novas; a rename shows as the old name gone and the new
    // one in its sorted place.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return names() == QStringList{QStringLiteral("Arquivo"), QStringLiteral("Novas")};
        },
        5000))
        << names().join(u'|').toStdString();
    QDir(photos + QStringLiteral("/Novas")).removeRecursively();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return names() == QStringList{QStringLiteral("Arquivo")}; }, 5000));
}

TEST_F(FolderTreeTest, RenamingANodeRenamesTheFolderOrSaysWhyNot)
{
    const QString photos = path(QStringLiteral("Fotos"));
    QDir().mkpath(photos + QStringLiteral("/Velha"));
    QDir().mkpath(photos + QStringLiteral("/Outra"));
    FolderModel model;
    model.setReadOnly(false);
    QSignalSpy renamed(&model, &FolderModel::folderRenamed);
    QSignalSpy failed(&model, &FolderModel::renameFailed);

    const struct
    {
        const char* name;
        bool done;
    } cases[] = {{"a/b", false}, {"..", false}, {"Outra", false}, {"Férias 2026", true}};
    QString current = photos + QStringLiteral("/Velha");
    for (const auto& c : cases) {
        // The node is looked up by path each round, since after the one success the folder's path
        // has changed.
        const QModelIndex node = model.index(current);
        ASSERT_TRUE(node.isValid());
        // setData returns whether the rename happened, and each attempt emits either renameFailed
        // or folderRenamed, giving counts of 3 and 1.
        EXPECT_EQ(model.setData(node, QString::fromUtf8(c.name)), c.done) << c.name;
        if (c.done)
            current = photos + u'/' + QString::fromUtf8(c.name);
        EXPECT_TRUE(QFileInfo(current).isDir()) << c.name;
        EXPECT_TRUE(QFileInfo(photos + QStringLiteral("/Outra")).isDir());
    }
    EXPECT_EQ(failed.size(), 3);
    ASSERT_EQ(renamed.size(), 1);
    // Argument 1 of folderRenamed is the new full path.
    EXPECT_EQ(renamed.first().at(1).toString(), photos + QStringLiteral("/Férias 2026"));
    EXPECT_FALSE(QFileInfo::exists(photos + QStringLiteral("/Velha")));
    EXPECT_TRUE(model.index(current).isValid());
}

TEST_F(FolderTreeTest, FolderDialogListsUnreadableFoldersAndChecksWhatIsTyped)
{
    const QString photos = path(QStringLiteral("Fotos"));
    QDir().mkpath(photos + QStringLiteral("/Anos"));
    makeUnreadableFolder(photos);
    FolderDialog dialog(nullptr, QStringLiteral("Indique a pasta de destino"), photos);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("dcFolder"));
    // The dialog reports paths with native separators, so expected values are converted first.
    EXPECT_EQ(dialog.directory(), QDir::toNativeSeparators(photos));
    auto* problem = dialog.findChild<QLabel*>(QStringLiteral("lbProblem"));
    ASSERT_NE(problem, nullptr);

    // The unreadable folder is there to see; choosing it says why it cannot be used.
    FolderTree* tree = dialog.tree();
    const QModelIndex parent = tree->currentIndex();
    QModelIndex marked;
    // The unreadable child is found by its flag, as in the tree test.
    for (int row = 0; row < tree->folderModel()->rowCount(parent); ++row)
        if (tree->folderModel()->isUnreadable(tree->folderModel()->index(row, 0, parent)))
            marked = tree->folderModel()->index(row, 0, parent);
    ASSERT_TRUE(marked.isValid());
    tree->setCurrentIndex(marked);
    QCoreApplication::processEvents();
    EXPECT_FALSE(problem->isHidden());
    EXPECT_TRUE(problem->text().contains(QStringLiteral("não pode ser lido")));
    // Choosing the unreadable folder leaves the dialog's directory where it was.
    EXPECT_EQ(dialog.directory(), QDir::toNativeSeparators(photos));

    // A folder that is not there is refused; a name typed alone is taken inside.
    dialog.folderEdit()->setText(photos + QStringLiteral("/Nenhuma"));
    // accept checks the typed text first; for a missing folder the dialog stays rejected and the
    // problem label says why.
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_TRUE(problem->text().contains(QStringLiteral("não existe")));
    // A bare name is resolved inside the folder currently shown, here photos, so it becomes
    // photos/Anos.
    dialog.folderEdit()->setText(QStringLiteral("Anos"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.chosenFolder(), QDir::toNativeSeparators(photos + QStringLiteral("/Anos")));
}

TEST_F(FolderTreeTest, SelectingAFolderMakesItCurrentAndTellsOnce)
{
    // The name carries an accent and an apostrophe to check that such paths come back unchanged.
    QDir().mkpath(path(QStringLiteral("Fotos/férias d'Ana")));
    FolderTree tree;
    tree.show();
    QSignalSpy changed(&tree, &FolderTree::folderChanged);
    const QString folder = QDir::toNativeSeparators(path(QStringLiteral("Fotos/férias d'Ana")));
    // Selecting emits folderChanged exactly once, carrying the same native path.
    ASSERT_TRUE(tree.selectFolder(folder));
    EXPECT_EQ(tree.selectedFolder(), folder);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().toString(), folder);
    EXPECT_EQ(tree.objectName(), QStringLiteral("ShellTree"));
    // Files never appear in the tree.
    write(QStringLiteral("Fotos/a.jpg"), "x");
    // A folder that does not exist cannot be selected, and selectFolder returns false.
    EXPECT_FALSE(tree.selectFolder(path(QStringLiteral("Fotos/nao_existe"))));
}

} // namespace
