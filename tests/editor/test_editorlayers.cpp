// The editor window's layers on a real photo, offscreen: the "Camadas" tab and menu, the
// commands and their rules, what the working view shows against what a merge gives, and
// the "Plugins" menu built from the plug-in folder.

#include "apptest.h"
#include "editor/blend.h"
#include "editor/editview.h"
#include "editor/pluginfolder.h"
#include "editor/tfeditphotos.h"
#include "editorwindow.h"
#include "support/tempdir.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>

using namespace vevez;
using namespace vevez::editor;

namespace {

// The same pixels, whatever the formats (opaque ones) and colour spaces tagged on them.
bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32),
                 y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4))
            return false;
    return true;
}

QStringList Captions(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

class EditorLayersTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        mPhoto = write("fotos/IMG_0001.JPG", FixtureBytes("Reagan.jpg"));
        write("home/VEVEZ.INI", "[Sizes]\nViewActualSize=No\n");
        makeWindow({});
    }

    void makeWindow(const QString& pluginsFolder)
    {
        if (mWindow)
            mWindow->close();
        EditorServices services;
        services.spillFolder = path("home");
        services.pluginsFolder = pluginsFolder;
        services.chooseLayerFile = [this](QWidget*) { return mLayerFile; };
        services.chooseSaveFile = [](QWidget*, const QString&, const QString&, const QStringList&,
                                     int*) { return QString(); };
        services.formatOptions = [](QWidget*, SaveSettings&) {};
        mWindow = ShowEditorOn(
            services, path("home/VEVEZ.INI"), mPhoto,
            [this](const QString& text) { mErrors << text; },
            [](const QString&) { return QMessageBox::No; });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_FALSE(w().document().image().isNull());
    }

    void TearDown() override
    {
        if (mWindow)
            mWindow->close();
        mWindow.reset();
    }

    TFEditPhotos& w() { return *mWindow; }
    EditDocument& doc() { return w().document(); }
    // What the working view shows once pending redraws ran.
    QImage shown()
    {
        QCoreApplication::processEvents();
        return w().IEViewEdit->picture().convertToFormat(QImage::Format_RGB32);
    }
    bool savingEnabled()
    {
        return w().findChild<QAction*>("mnuGravar")->isEnabled() && w().btSavePhoto->isEnabled();
    }

    QString mPhoto, mLayerFile;
    QStringList mErrors;
    std::unique_ptr<TFEditPhotos> mWindow;
};

TEST_F(EditorLayersTest, TheTabAndMenuStartWithThePhotoAlone)
{
    EXPECT_EQ(w().PageC_Right->currentWidget(), w().TS_Camadas);
    EXPECT_EQ(w().TS_Camadas->palette().color(QPalette::Window), QColor(180, 185, 222));
    ASSERT_EQ(w().cbLayerOper->count(), kBlendModeCount);
    EXPECT_EQ(w().cbLayerOper->itemText(2), "Sub (Difference)");
    EXPECT_EQ(w().cbLayerOper->itemText(37), "Luminosity");
    EXPECT_EQ(w().cbLayerOper->maxVisibleItems(), 20);
    EXPECT_EQ(w().tbLayerTransp->maximum(), 255);
    EXPECT_EQ(w().tbLayerTransp->value(), 255);
    EXPECT_EQ(w().btLayerFile->toolTip(), "Nova camada de um ficheiro");
    EXPECT_EQ(Captions(w().Camadas1), (QStringList{"Nova camada", "Duplicar camada", "-",
                                                   "Eliminar selecionada", "-", "Juntar camadas"}));
    auto* add = qobject_cast<QMenu*>(w().mnuLayerEmpty->parent());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(Captions(add), (QStringList{"Vazia", "De um ficheiro"}));
    QStringList menus;
    for (QAction* a : w().MainMenu1->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"Ficheiros", "Ver", "Editar", "Camadas", "Efeitos", "Plugins",
                                  "Classificar"}));
    // One row, the photo's; nothing to delete.
    EXPECT_EQ(w().grdLayers->rowCount(), 1);
    EXPECT_EQ(w().grdLayers->item(0, 2)->text(), "Normal");
    EXPECT_FALSE(w().btLayerDelete->isEnabled());
    EXPECT_FALSE(w().mnuDelLayer->isEnabled());
    w().mnuDelLayer->trigger();
    EXPECT_EQ(doc().layerCount(), 1);
}

TEST_F(EditorLayersTest, DuplicateCopiesThePhotoAndSavingWaitsForTheMerge)
{
    const QImage photo = doc().layer(0).image;
    w().btDuplLayer->click();
    ASSERT_EQ(doc().layerCount(), 2);
    EXPECT_EQ(doc().currentLayer(), 1);
    EXPECT_EQ(w().IEViewEdit->mode(), EditView::Mode::MoveLayer);
    EXPECT_FALSE(savingEnabled());
    EXPECT_FALSE(w().changed()); // adding a layer is not yet a change of the photo
    EXPECT_TRUE(w().btLayerDelete->isEnabled());
    // The copy is opaque: erasing works on its alpha.
    EXPECT_TRUE(doc().layer(1).image.hasAlphaChannel());
    EXPECT_TRUE(SamePixels(doc().layer(1).image, photo));

    // Layer 1 changed and current: a second duplicate still copies the photo.
    w().findChild<QAction*>("mnuNegativo")->trigger();
    w().mnuDuplLayer->trigger();
    ASSERT_EQ(doc().layerCount(), 3);
    EXPECT_TRUE(SamePixels(doc().layer(2).image, photo));
    EXPECT_FALSE(SamePixels(doc().layer(1).image, photo));

    // Multiply on layer 2, half transparent: the grid and the view follow.
    w().cbLayerOper->setCurrentIndex(int(BlendMode::Multiply));
    emit w().cbLayerOper->activated(int(BlendMode::Multiply));
    w().tbLayerTransp->setValue(128);
    EXPECT_EQ(w().grdLayers->item(2, 2)->text(), "Multiply");
    EXPECT_EQ(doc().layer(2).transparency, 128);
    const QImage seen = shown();
    QImage expected = photo;
    CombineLayer(expected, doc().layer(1).image, {}, BlendMode::Normal, 255);
    CombineLayer(expected, doc().layer(2).image, {}, BlendMode::Multiply, 128);
    EXPECT_TRUE(SamePixels(seen, expected));

    w().btMergeLayers->click();
    EXPECT_EQ(doc().layerCount(), 1);
    EXPECT_EQ(w().grdLayers->rowCount(), 1);
    EXPECT_TRUE(SamePixels(doc().image(), seen)); // what was drawn is what was merged
    EXPECT_TRUE(savingEnabled());
    EXPECT_TRUE(w().changed());
    EXPECT_EQ(w().IEViewEdit->mode(), EditView::Mode::Zoom);
    EXPECT_FALSE(w().PBar->isVisible());
    EXPECT_FALSE(w().btLayerDelete->isEnabled());
}

TEST_F(EditorLayersTest, OrderVisibilityAndEmptyLayers)
{
    const QImage photo = doc().layer(0).image;
    // Up on layer 0 does nothing, down on the top layer neither.
    w().btLayerUp->click();
    w().btLayerDown->click();
    EXPECT_EQ(doc().layerCount(), 1);
    EXPECT_TRUE(SamePixels(doc().image(), photo));

    // An empty layer goes in at the current place, here under the photo: clear, the
    // photo's size, and nothing changes on screen.
    w().mnuLayerEmpty->trigger();
    ASSERT_EQ(doc().layerCount(), 2);
    EXPECT_EQ(doc().currentLayer(), 0);
    EXPECT_EQ(doc().layer(0).image.size(), photo.size());
    EXPECT_EQ(qAlpha(doc().layer(0).image.pixel(5, 5)), 0);
    EXPECT_TRUE(SamePixels(doc().layer(1).image, photo));
    EXPECT_TRUE(SamePixels(shown(), photo));
    EXPECT_TRUE(savingEnabled());

    // Down takes the empty layer above the photo; up brings it back to layer 0.
    w().btLayerDown->click();
    EXPECT_EQ(doc().currentLayer(), 1);
    EXPECT_TRUE(SamePixels(doc().layer(0).image, photo));
    w().btLayerUp->click();
    EXPECT_EQ(doc().currentLayer(), 0);
    EXPECT_TRUE(SamePixels(doc().layer(1).image, photo));
    EXPECT_EQ(w().grdLayers->currentRow(), 0);

    // The eye column hides the photo layer: nothing left to see but the clear layer.
    w().grdLayersClickCell(1, 0);
    EXPECT_FALSE(doc().layer(1).visible);
    EXPECT_EQ(doc().currentLayer(), 1);
    EXPECT_EQ(qAlpha(w().IEViewEdit->picture().pixel(5, 5)), 0);
    // A click elsewhere on the row only selects it.
    w().grdLayersClickCell(0, 2);
    EXPECT_EQ(doc().currentLayer(), 0);
    EXPECT_FALSE(doc().layer(1).visible);
    w().grdLayersClickCell(1, 0);
    EXPECT_TRUE(SamePixels(shown(), photo));

    // Delete the current layer: the one above takes its place.
    w().grdLayersClickCell(0, 1);
    w().btLayerDelete->click();
    EXPECT_EQ(doc().layerCount(), 1);
    EXPECT_TRUE(SamePixels(doc().image(), photo));
    EXPECT_FALSE(w().mnuDelLayer->isEnabled());
}

TEST_F(EditorLayersTest, DraggingMovesTheCurrentLayerAsOneUndoStep)
{
    w().mnuDuplLayer->trigger();
    w().IEViewEdit->setZoom(1.0);
    QCoreApplication::processEvents();
    const QPoint start = w().IEViewEdit->fromPicture(QPointF(20.5, 20.5)).toPoint();
    QTest::mousePress(w().IEViewEdit, Qt::LeftButton, {}, start);
    QTest::mouseMove(w().IEViewEdit, start + QPoint(15, 5));
    QTest::mouseMove(w().IEViewEdit, start + QPoint(30, 12));
    QTest::mouseRelease(w().IEViewEdit, Qt::LeftButton, {}, start + QPoint(30, 12));
    EXPECT_EQ(doc().layer(1).position, QPoint(30, 12));
    EXPECT_EQ(w().IEViewEdit->layerFrame().topLeft(), QPoint(30, 12));
    // The photo shows at the top-left where the copy moved away from it.
    EXPECT_EQ(shown().pixel(40, 20), doc().layer(1).image.pixel(10, 8) | 0xff000000u);
    ASSERT_TRUE(w().btUndo->isEnabled());
    w().btUndo->click();
    EXPECT_EQ(doc().layer(1).position, QPoint(0, 0));

    // The photo layer is the canvas: a drag on it moves nothing.
    w().grdLayersClickCell(0, 1);
    QTest::mousePress(w().IEViewEdit, Qt::LeftButton, {}, start);
    QTest::mouseMove(w().IEViewEdit, start + QPoint(30, 12));
    QTest::mouseRelease(w().IEViewEdit, Qt::LeftButton, {}, start + QPoint(30, 12));
    EXPECT_EQ(doc().layer(0).position, QPoint(0, 0));
    // Back to the photo alone, the mouse zooms again.
    w().grdLayersClickCell(1, 1);
    w().btLayerDelete->click();
    EXPECT_EQ(w().IEViewEdit->mode(), EditView::Mode::Zoom);
}

TEST_F(EditorLayersTest, LayerFilesThatCannotBeReadAddNothing)
{
    const QString readError = QStringLiteral("Ocorreu um erro ao ler o ficheiro!");
    // Missing; not a picture inside; a header claiming 121 megapixels.
    mLayerFile = path("fotos/gone.png");
    w().btLayerFile->click();
    EXPECT_EQ(mErrors.value(0), readError + "\ngone.png");
    mLayerFile = write("fotos/broken.jpg", "not a JPEG at all");
    w().mnuLayerFile->trigger();
    EXPECT_EQ(mErrors.value(1), readError + "\nbroken.jpg");
    mLayerFile =
        write("fotos/huge.ppm", QByteArray("P6\n11000 11000\n255\n") + QByteArray(64, 'x'));
    w().mnuLayerFile->trigger();
    EXPECT_TRUE(mErrors.value(2).contains("demasiado grande")) << mErrors.value(2).toStdString();
    EXPECT_EQ(doc().layerCount(), 1);
    EXPECT_TRUE(savingEnabled());
    EXPECT_FALSE(w().PBar->isVisible());

    // A picture with transparency comes in whole, at the top-left, ready to be moved.
    mLayerFile = write("fotos/logo.png", FixtureBytes("ReaganSmallPng.png"));
    w().btLayerFile->click();
    EXPECT_EQ(mErrors.size(), 3);
    ASSERT_EQ(doc().layerCount(), 2);
    EXPECT_EQ(doc().layer(1).image.size(), QImage(mLayerFile).size());
    EXPECT_EQ(doc().layer(1).position, QPoint(0, 0));
    EXPECT_EQ(w().IEViewEdit->mode(), EditView::Mode::MoveLayer);
    EXPECT_FALSE(savingEnabled());
}

TEST(PluginFolder, FilterPlugInFilesAreListedByFolderAndNeverOffered)
{
    EnsureApplication();
    QTemporaryDir home;
    const QDir dir(home.path());
    auto touch = [&](const QString& name) {
        dir.mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MZ"); // the start of a Windows module; never run
    };
    for (const char* name : {"plugins/zeta.8bf", "plugins/Alpha.8BF", "plugins/readme.txt",
                             "plugins/Artistic/Paint 2.8bf", "plugins/Artistic/Paint 10.8bf",
                             "plugins/Artistic/Deep/Ink.8Bf", "plugins/.cache/hidden.8bf"})
        touch(QLatin1String(name));

    const std::vector<PluginFile> found = FindFilterPlugins(dir.filePath("plugins"));
    QStringList listed;
    for (const PluginFile& f : found)
        listed << f.category + u'|' + f.name;
    EXPECT_EQ(listed, (QStringList{"|Alpha", "|zeta", "Artistic|Paint 2", "Artistic|Paint 10",
                                   "Artistic/Deep|Ink"}));
    EXPECT_TRUE(FindFilterPlugins(dir.filePath("nothing here")).empty());

    // The window's menu: "nothing installed", then each file, none of them enabled.
    const QString fixture = dir.filePath("photo.jpg");
    QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/ReaganSmallPng.png"), fixture);
    for (const bool withFiles : {false, true}) {
        EditorServices services;
        services.pluginsFolder = withFiles ? dir.filePath("plugins") : dir.filePath("none");
        TFEditPhotos window(services);
        window.FileList = {fixture};
        window.FileName = fixture;
        window.setErrorReporter([](const QString&) {});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QMenu* menu = window.PluginsMenu;
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_EQ(menu->actions().first()->text(), "Nenhum filtro instalado");
        int enabled = 0;
        QStringList entries;
        for (QAction* a : menu->findChildren<QAction*>())
            if (!a->isSeparator() && !a->menu()) {
                enabled += a->isEnabled();
                entries << a->text();
            }
        EXPECT_EQ(enabled, 0);
        if (!withFiles) {
            EXPECT_EQ(entries, QStringList{"Nenhum filtro instalado"});
            continue;
        }
        EXPECT_TRUE(entries.contains("Alpha (não pode ser carregado neste sistema)"));
        EXPECT_EQ(entries.filter("não pode ser carregado").size(), 5);
        QStringList submenus;
        for (QAction* a : menu->actions())
            if (a->menu())
                submenus << a->text() + ": " + Captions(a->menu()).join(", ");
        EXPECT_EQ(submenus,
                  (QStringList{"Artistic: Paint 2 (não pode ser carregado neste sistema), Paint "
                               "10 (não pode ser carregado neste sistema)",
                               "Artistic/Deep: Ink (não pode ser carregado neste sistema)"}));
        window.close();
    }
}
