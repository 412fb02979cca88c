// The layer stack of the editor's document: what is drawn is what a merge gives, with
// layers partly outside the photo, and the order, insertion, removal and moves of layers.

#include "editor/blend.h"
#include "editor/editdocument.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace vevez::editor;

namespace {

QImage Noise(QSize size, QImage::Format format, quint32 seed)
{
    QImage image(size, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           random.generate() | (format == QImage::Format_RGB32 ? 0xff000000u : 0u));
    return image;
}

QImage Solid(QRgb colour, QSize size = {8, 8}, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

Layer MakeLayer(const QImage& image, QPoint at = {}, BlendMode mode = BlendMode::Normal,
                int transparency = 255)
{
    Layer layer;
    layer.image = image;
    layer.position = at;
    layer.operation = mode;
    layer.transparency = transparency;
    return layer;
}

} // namespace

TEST(LayerStack, WhatIsDrawnIsWhatIsMergedWithLayersPartlyOutside)
{
    EditDocument doc;
    const QImage photo = Noise({120, 90}, QImage::Format_RGB32, 1);
    doc.loadPhoto(photo);
    // Overhanging the top-left corner, the bottom-right corner, and lying wholly outside.
    const Layer layers[] = {
        MakeLayer(Noise({80, 70}, QImage::Format_ARGB32, 2), {-30, -20}, BlendMode::Multiply),
        MakeLayer(Noise({70, 60}, QImage::Format_RGB32, 3), {90, 50}, BlendMode::Overlay, 160),
        MakeLayer(Noise({20, 20}, QImage::Format_ARGB32, 4), {500, 500}, BlendMode::Screen),
        MakeLayer(Noise({120, 90}, QImage::Format_ARGB32, 5), {3, 4}, BlendMode::Luminosity, 90),
    };
    for (const Layer& layer : layers)
        doc.addLayer(layer);
    doc.layer(4).visible = false;

    // Worked out pixel by pixel with the blend function, each layer over the result of
    // those below it; the hidden one left out.
    QImage expected = photo;
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x) {
                const QPoint at = QPoint(x, y) - layers[i].position;
                if (QRect(QPoint(), layers[i].image.size()).contains(at))
                    expected.setPixel(x, y,
                                      BlendPixel(layers[i].operation, expected.pixel(x, y),
                                                 layers[i].image.pixel(at),
                                                 layers[i].transparency));
            }
    const QImage seen = doc.composite();
    ASSERT_EQ(seen.size(), photo.size());
    EXPECT_EQ(seen.convertToFormat(QImage::Format_RGB32), expected);
    int progressed = 0;
    const QImage merged = doc.flattened([&](int n) { progressed = n; });
    EXPECT_EQ(merged, seen);
    EXPECT_EQ(progressed, 5);

    doc.mergeLayers(merged);
    EXPECT_EQ(doc.layerCount(), 1);
    EXPECT_EQ(doc.currentLayer(), 0);
    EXPECT_EQ(doc.image(), expected);
    EXPECT_FALSE(doc.canUndo()); // a merge is no undo step
}

TEST(LayerStack, TheDrawnPictureFollowsEveryChangeOfTheLayers)
{
    EditDocument doc;
    doc.loadPhoto(Solid(qRgb(200, 200, 200)));
    doc.addLayer(MakeLayer(Solid(qRgb(100, 100, 100)), {2, 2}, BlendMode::Multiply));
    EXPECT_EQ(qRed(doc.composite().pixel(3, 3)), 78);
    // A write straight into the pixels, as a brush makes it.
    doc.layer(1).image.setPixel(1, 1, qRgb(255, 255, 255));
    EXPECT_EQ(qRed(doc.composite().pixel(3, 3)), 200);
    doc.layer(1).operation = BlendMode::Screen;
    EXPECT_EQ(qRed(doc.composite().pixel(4, 4)), 222);
    doc.layer(1).transparency = 0;
    EXPECT_EQ(qRed(doc.composite().pixel(4, 4)), 200);
    doc.layer(1).transparency = 255;
    doc.setCurrentLayer(0);
    doc.apply(Solid(qRgb(0, 0, 0))); // the layer below the cached part changes
    EXPECT_EQ(qRed(doc.composite().pixel(4, 4)), 100);
    EXPECT_EQ(qRed(doc.composite().pixel(0, 0)), 0);
    doc.layer(0).visible = false; // nothing under the layer: it shows as it is
    EXPECT_EQ(qAlpha(doc.composite().pixel(0, 0)), 0);
    EXPECT_EQ(doc.flattened().pixel(0, 0), qRgb(0, 0, 0)); // black where nothing covers
    EXPECT_EQ(qRed(doc.flattened().pixel(4, 4)), 100);
}

TEST(LayerStack, InsertRemoveAndMoveKeepEachLayersPictureAndSteps)
{
    EditDocument doc;
    doc.loadPhoto(Solid(qRgb(10, 0, 0)));
    doc.addLayer(MakeLayer(Solid(qRgb(20, 0, 0))));
    doc.apply(Solid(qRgb(21, 0, 0)));
    // Inserted at the current place: the current layer and those above move up.
    EXPECT_EQ(doc.insertLayer(1, MakeLayer(Solid(qRgb(30, 0, 0)))), 1);
    auto reds = [&] {
        std::vector<int> v;
        for (int i = 0; i < doc.layerCount(); ++i)
            v.push_back(qRed(doc.layer(i).image.pixel(0, 0)));
        return v;
    };
    EXPECT_EQ(reds(), (std::vector<int>{10, 30, 21}));
    // Moving beyond either end does nothing; a move takes the layer's steps along.
    EXPECT_FALSE(doc.moveLayer(2, 3));
    EXPECT_FALSE(doc.moveLayer(0, -1));
    EXPECT_TRUE(doc.moveLayer(2, 0));
    EXPECT_EQ(doc.currentLayer(), 0);
    EXPECT_EQ(reds(), (std::vector<int>{21, 10, 30}));
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(reds(), (std::vector<int>{20, 10, 30}));
    // Removing: the one above takes the place and becomes current; the top one going
    // leaves the new top current; the last layer stays.
    doc.removeLayer(0);
    EXPECT_EQ(reds(), (std::vector<int>{10, 30}));
    EXPECT_EQ(doc.currentLayer(), 0);
    doc.removeLayer(1);
    EXPECT_EQ(doc.currentLayer(), 0);
    doc.removeLayer(0);
    EXPECT_EQ(doc.layerCount(), 1);
}

TEST(LayerStack, MovingALayerIsOneStepThatUndoTakesBack)
{
    EditDocument doc;
    doc.loadPhoto(Solid(qRgb(0, 0, 0)));
    doc.addLayer(MakeLayer(Solid(qRgb(255, 255, 255), {2, 2})));
    doc.moveCurrentTo({5, 6});
    EXPECT_EQ(doc.composite().pixel(5, 6), qRgb(255, 255, 255));
    EXPECT_EQ(doc.composite().pixel(0, 0), qRgb(0, 0, 0));
    doc.moveCurrentTo({5, 6}); // no move, no step
    EXPECT_EQ(doc.undoCount(), 1);
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.layer(1).position, QPoint(0, 0));
    EXPECT_EQ(doc.composite().pixel(0, 0), qRgb(255, 255, 255));
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(doc.layer(1).position, QPoint(5, 6));
}
