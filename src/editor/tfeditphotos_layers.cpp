// The editor's layers: the "Camadas" tab and menu, the layer grid, and the commands that
// add, remove, order, show, blend and merge layers. What the view shows and what a merge
// writes come from the same combination of the document's layers.

#include "tfeditphotos.h"

#include "editor/brushespanel.h"

#include "core/formats.h"
#include "editor/blend.h"
#include "editor/editorbar.h"
#include "editor/editorrules.h"
#include "editor/editview.h"
#include "editor/imageops.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <new>

namespace vevez::editor {

namespace {

// Shown both when the path is not a file and when decoding fails, is refused or runs out of
// memory, always followed by a new line and the file's name.
const QString kReadError = QStringLiteral("Ocorreu um erro ao ler o ficheiro!");
// Width of the thumbnail column and of every thumbnail; the grid's icon size uses it too.
constexpr int kThumbWidth = 50;
// Rows are this high, and thumbnails are capped two pixels lower, at 50 pixels.
constexpr int kRowHeight = 52;

// The eye of a visible layer, drawn rather than shipped so that it follows the scale.
QPixmap EyePicture(bool open)
{
    // A hidden layer still gets an 18 by 18 pixmap, only fully transparent, so the eye column
    // keeps the same icon size either way.
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    if (!open)
        return pixmap; // a hidden layer's cell stays empty
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Two quadratic curves between (1,9) and (17,9), one bowing up and one bowing down, make the
    // almond outline of the eye.
    QPainterPath outline;
    outline.moveTo(1, 9);
    outline.quadTo(9, 1, 17, 9);
    outline.quadTo(9, 17, 1, 9);
    p.setPen(QPen(QColor(20, 20, 60), 1.4));
    p.setBrush(Qt::white);
    p.drawPath(outline);
    p.setBrush(QColor(20, 20, 60));
    p.drawEllipse(QPointF(9, 9), 3, 3);
    return pixmap;
}

// A layer's picture 50 pixels wide, over a chequer so that its clear parts show as such.
QPixmap LayerThumbnail(const QImage& picture)
{
    // With no picture the cell gets an empty pixmap and shows nothing.
    if (picture.isNull())
        return {};
    // The height keeps the picture's proportions at 50 pixels wide. The product is taken in 64
    // bits so large photos do not overflow, and both max(1, ...) calls guard zero widths and very
    // wide strips. For example, 4000 by 3000 gives 3000 * 50 / 4000 = 37, so the thumbnail is 50
    // by 37.
    const int height =
        std::max(1, int(qint64(picture.height()) * kThumbWidth / std::max(1, picture.width())));
    // A picture taller than it is wide is squeezed to 50 rows. For example, 1000 by 4000 would be
    // 200 high and becomes 50 by 50.
    const QSize size(kThumbWidth, std::min(height, kRowHeight - 2));
    // Sampled down first: smoothing the whole of a large photo would take long.
    const QImage reduced = picture.width() > 4 * kThumbWidth
                               ? picture.scaled(4 * kThumbWidth, 4 * size.height(),
                                                Qt::IgnoreAspectRatio, Qt::FastTransformation)
                               : picture;
    // The pixmap starts uninitialised, but the 5-pixel squares below cover all of it, because
    // fillRect clips at the edges.
    QPixmap out(size);
    QPainter p(&out);
    // Since x and y step by 5, (x + y) / 5 is the sum of the square's column and row. Squares
    // alternate white at (0,0) and grey at (5,0).
    for (int y = 0; y < size.height(); y += 5)
        for (int x = 0; x < size.width(); x += 5)
            p.fillRect(x, y, 5, 5, ((x + y) / 5) % 2 ? QColor(204, 204, 204) : Qt::white);
    // The picture is drawn over the chequer with the painter's default source-over blending, so
    // its transparent parts let the chequer through.
    p.drawImage(QRect(QPoint(), size),
                reduced.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return out;
}

// The same picture whether its row is selected or not: a selected row would otherwise
// tint a thumbnail and make it look like another picture.
QIcon Untinted(const QPixmap& pixmap)
{
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

// The pictures of the layer buttons that the style has no standard icon for.
enum class LayerGlyph { Duplicate, Empty, Merge };
// Each glyph is drawn on a transparent 20 by 20 pixmap, the icon size that layerButton sets.
QIcon LayerIcon(LayerGlyph glyph)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(30, 40, 90), paper(255, 255, 255), tint(150, 190, 240);
    p.setPen(QPen(ink, 1.2));
    switch (glyph) {
    case LayerGlyph::Duplicate: // a sheet with its copy in front
        p.setBrush(tint);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        p.setBrush(paper);
        p.drawRect(QRectF(6.5, 6.5, 11, 11));
        break;
    case LayerGlyph::Empty: // a clear sheet, and a plus
        p.setPen(QPen(ink, 1.2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2.5, 4.5, 12, 12));
        p.setPen(QPen(QColor(0, 130, 40), 2.2));
        p.drawLine(QPointF(15, 1.5), QPointF(15, 8.5));
        p.drawLine(QPointF(11.5, 5), QPointF(18.5, 5));
        break;
    case LayerGlyph::Merge: // two sheets pressed into one
        p.setBrush(tint);
        p.drawRect(QRectF(2.5, 1.5, 15, 3));
        p.drawRect(QRectF(2.5, 6.5, 15, 3));
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(6, 11), QPointF(14, 11), QPointF(10, 15)}));
        p.setBrush(paper);
        p.drawRect(QRectF(2.5, 15.5, 15, 3));
        break;
    }
    return QIcon(pixmap);
}

// An opaque alpha plane for a picture that has none, so that erasing can work on it.
QImage WithAlpha(const QImage& picture)
{
    // The result is always ARGB32, the same format an empty layer is created in, whatever format
    // WorkingCopy returns.
    return WorkingCopy(picture).convertToFormat(QImage::Format_ARGB32);
}

// The button is made without a parent and is owned by whatever it is added into. Its object name
// matches the member it is stored in, so findChild can locate it.
QPushButton* layerButton(const char* name, const QString& hint, const QIcon& icon)
{
    auto* b = new QPushButton(icon, QString());
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(30, 28);
    return b;
}

} // namespace

// Builds the tab from top to bottom: the button row, operation list, transparency slider, layer
// grid and the up/down buttons. Then it connects them. The grid, list, slider and delete button it
// creates are used by the other methods here, so it has to run before them.
void TFEditPhotos::buildLayersTab()
{
    // The selector names the object, so the background applies only to the widget named TS_Camadas
    // and not to the widgets inside it.
    TS_Camadas->setAutoFillBackground(true);
    TS_Camadas->setStyleSheet(
        QStringLiteral("QWidget#TS_Camadas { background: rgb(180, 185, 222); }"));
    auto* layout = new QVBoxLayout(TS_Camadas);
    layout->setContentsMargins(4, 4, 4, 4);
    QStyle* style = this->style();
    btDuplLayer = layerButton("btDuplLayer", QStringLiteral("Duplicar camada"),
                              LayerIcon(LayerGlyph::Duplicate));
    btNewLayer = layerButton("btNewLayer", QStringLiteral("Nova camada vazia"),
                             LayerIcon(LayerGlyph::Empty));
    btLayerFile = layerButton("btLayerFile", QStringLiteral("Nova camada de um ficheiro"),
                              style->standardIcon(QStyle::SP_DialogOpenButton));
    btMergeLayers = layerButton("btMergeLayers", QStringLiteral("Juntar camadas"),
                                LayerIcon(LayerGlyph::Merge));
    btLayerDelete = layerButton("btLayerDelete", QStringLiteral("Eliminar camada seleccionada"),
                                style->standardIcon(QStyle::SP_TrashIcon));
    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    for (QPushButton* b : {btDuplLayer, btNewLayer, btLayerFile, btMergeLayers, btLayerDelete})
        top->addWidget(b);
    top->addStretch();
    layout->addLayout(top);

    layout->addWidget(new QLabel(QStringLiteral("Operação")));
    cbLayerOper = new QComboBox;
    cbLayerOper->setObjectName(QStringLiteral("cbLayerOper"));
    // Item i is BlendMode(i), so a row number equals the enum value. ShowLayerProperties relies on
    // this with int(layer.operation), and cbLayerOperChange maps back with BlendModeFromIndex.
    for (int i = 0; i < kBlendModeCount; ++i)
        cbLayerOper->addItem(BlendModeName(BlendMode(i)));
    cbLayerOper->setMaxVisibleItems(20);
    // Some styles show every entry at once; 38 of them would cover the screen.
    cbLayerOper->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    layout->addWidget(cbLayerOper);

    auto* transparencyLabel = new QLabel(QStringLiteral("Transparência da camada actual"));
    transparencyLabel->setWordWrap(true);
    layout->addWidget(transparencyLabel);
    tbLayerTransp = new QSlider(Qt::Horizontal);
    tbLayerTransp->setObjectName(QStringLiteral("tbLayerTransp"));
    // Same 0–255 range as the layer's transparency field, which the slider writes directly.
    tbLayerTransp->setRange(0, 255);
    tbLayerTransp->setValue(255);
    layout->addWidget(tbLayerTransp);

    // Column 0 holds the eye, column 1 the thumbnail and column 2 the operation's name.
    // grdLayersClickCell treats column 0 as the visibility toggle.
    grdLayers = new QTableWidget(0, 3);
    grdLayers->setObjectName(QStringLiteral("grdLayers"));
    grdLayers->horizontalHeader()->hide();
    grdLayers->verticalHeader()->hide();
    grdLayers->setColumnWidth(0, 20);
    grdLayers->setColumnWidth(1, kThumbWidth);
    grdLayers->setColumnWidth(2, 80);
    grdLayers->horizontalHeader()->setStretchLastSection(true);
    grdLayers->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grdLayers->setIconSize(QSize(kThumbWidth, kRowHeight - 2));
    // One whole row at a time and no editing: a click only selects a layer, or toggles its eye.
    grdLayers->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLayers->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLayers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLayers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdLayers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdLayers->setShowGrid(true);
    // Stretch factor 1 gives the grid all the height the other widgets leave.
    layout->addWidget(grdLayers, 1);

    btLayerUp = layerButton("btLayerUp", QStringLiteral("Mover layer para cima"),
                            style->standardIcon(QStyle::SP_ArrowUp));
    btLayerDown = layerButton("btLayerDown", QStringLiteral("Mover layer para baixo"),
                              style->standardIcon(QStyle::SP_ArrowDown));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btLayerUp);
    bottom->addWidget(btLayerDown);
    bottom->addStretch();
    layout->addLayout(bottom);

    // The buttons call the same slots as the menu actions in buildLayersMenu.
    connect(btDuplLayer, &QPushButton::clicked, this, &TFEditPhotos::mnuDuplLayerClick);
    connect(btNewLayer, &QPushButton::clicked, this, &TFEditPhotos::mnuLayerEmptyClick);
    connect(btLayerFile, &QPushButton::clicked, this, &TFEditPhotos::mnuLayerFileClick);
    connect(btMergeLayers, &QPushButton::clicked, this, &TFEditPhotos::mnuMergeLayersClick);
    connect(btLayerDelete, &QPushButton::clicked, this, &TFEditPhotos::mnuDelLayerClick);
    connect(btLayerUp, &QPushButton::clicked, this, &TFEditPhotos::btLayerUpClick);
    connect(btLayerDown, &QPushButton::clicked, this, &TFEditPhotos::btLayerDownClick);
    connect(grdLayers, &QTableWidget::cellClicked, this, &TFEditPhotos::grdLayersClickCell);
    // activated is emitted only for the user's own choices, not for setCurrentIndex.
    connect(cbLayerOper, &QComboBox::activated, this, &TFEditPhotos::cbLayerOperChange);
    // valueChanged also fires on setValue, which is why ShowLayerProperties blocks it.
    connect(tbLayerTransp, &QSlider::valueChanged, this, &TFEditPhotos::tbLayerTranspChange);

    // Changes that come in bursts (the transparency dragged) redraw once per pass of the
    // event loop rather than once per step.
    mRedraw = new QTimer(this);
    // Starting a single-shot timer that is already pending only restarts it. So several
    // scheduleRedraw calls before the event loop runs end in one showWorkingImage.
    mRedraw->setSingleShot(true);
    mRedraw->setInterval(0);
    connect(mRedraw, &QTimer::timeout, this, &TFEditPhotos::showWorkingImage);

    // The offset is added to the layer's stored position. With no picture there is nothing to
    // move.
    connect(IEViewEdit, &EditView::layerMoved, this, [this](const QPoint& offset) {
        // Layer 0 is the canvas the others are placed on; it stays where it is.
        if (mDoc->image().isNull() || mDoc->currentLayer() == 0)
            return;
        mDoc->moveCurrentTo(mDoc->layer(mDoc->currentLayer()).position + offset);
        showWorkingImage();
        RefreshUndoButtons();
    });
}

// The delete action's enabled state is kept together with btLayerDelete's, by RebuildLayerGrid and
// grdLayersClickCell.
void TFEditPhotos::buildLayersMenu(QMenu* menu)
{
    QMenu* add = menu->addMenu(QStringLiteral("Nova camada"));
    mnuLayerEmpty = add->addAction(QStringLiteral("Vazia"));
    mnuLayerEmpty->setObjectName(QStringLiteral("mnuLayerEmpty"));
    mnuLayerFile = add->addAction(QStringLiteral("De um ficheiro"));
    mnuLayerFile->setObjectName(QStringLiteral("mnuLayerFile"));
    mnuDuplLayer = menu->addAction(QStringLiteral("Duplicar camada"));
    mnuDuplLayer->setObjectName(QStringLiteral("mnuDuplLayer"));
    menu->addSeparator();
    mnuDelLayer = menu->addAction(QStringLiteral("Eliminar selecionada"));
    mnuDelLayer->setObjectName(QStringLiteral("mnuDelLayer"));
    menu->addSeparator();
    mnuMergeLayers = menu->addAction(QStringLiteral("Juntar camadas"));
    mnuMergeLayers->setObjectName(QStringLiteral("mnuMergeLayers"));
    connect(mnuLayerEmpty, &QAction::triggered, this, &TFEditPhotos::mnuLayerEmptyClick);
    connect(mnuLayerFile, &QAction::triggered, this, &TFEditPhotos::mnuLayerFileClick);
    connect(mnuDuplLayer, &QAction::triggered, this, &TFEditPhotos::mnuDuplLayerClick);
    connect(mnuDelLayer, &QAction::triggered, this, &TFEditPhotos::mnuDelLayerClick);
    connect(mnuMergeLayers, &QAction::triggered, this, &TFEditPhotos::mnuMergeLayersClick);
}

void TFEditPhotos::ShowLayerProperties()
{
    const Layer& layer = mDoc->layer(mDoc->currentLayer());
    // Without the blockers, setting the slider would call tbLayerTranspChange and schedule a
    // redraw for a value that did not change. Both blockers release at the end of the method.
    const QSignalBlocker blockOperation(cbLayerOper), blockTransparency(tbLayerTransp);
    cbLayerOper->setCurrentIndex(int(layer.operation));
    tbLayerTransp->setValue(layer.transparency);
}

// Items for every row are replaced on each call. setRowCount drops rows left over after a removal.
void TFEditPhotos::RebuildLayerGrid()
{
    const int count = mDoc->layerCount();
    grdLayers->setRowCount(count);
    for (int n = 0; n < count; ++n) {
        const Layer& layer = mDoc->layer(n);
        grdLayers->setRowHeight(n, kRowHeight);
        auto* eye = new QTableWidgetItem;
        eye->setData(Qt::DecorationRole, Untinted(EyePicture(layer.visible)));
        eye->setData(Qt::UserRole, layer.visible);
        grdLayers->setItem(n, 0, eye);
        // Thumbnails are remade only for pictures that changed since the last time.
        QTableWidgetItem* old = grdLayers->item(n, 1);
        auto* thumb = new QTableWidgetItem;
        // A QImage's cache key changes when its pixels are changed or replaced, and the comparison
        // is by row. For example, after two layers swap places, row n holds the other layer's key,
        // so both thumbnails are redrawn.
        const qint64 key = layer.image.cacheKey();
        if (old && old->data(Qt::UserRole).toLongLong() == key)
            thumb->setData(Qt::DecorationRole, old->data(Qt::DecorationRole));
        else
            thumb->setData(Qt::DecorationRole, Untinted(LayerThumbnail(layer.image)));
        thumb->setData(Qt::UserRole, key);
        thumb->setToolTip(layer.name);
        grdLayers->setItem(n, 1, thumb);
        auto* operation = new QTableWidgetItem(BlendModeName(layer.operation));
        operation->setTextAlignment(Qt::AlignCenter);
        grdLayers->setItem(n, 2, operation);
    }
    // Keeps the grid's selection on the document's current layer.
    grdLayers->selectRow(mDoc->currentLayer());
    // With a single layer, both the button and the menu item are disabled, and mnuDelLayerClick
    // checks the count again.
    btLayerDelete->setEnabled(count >= 2);
    mnuDelLayer->setEnabled(count >= 2);
    // With the photo alone there is nothing to move: the mouse zooms again.
    if (count == 1 && IEViewEdit->mode() == EditView::Mode::MoveLayer)
        IEViewEdit->setMode(EditView::Mode::Zoom);
    // The outline is in photo coordinates, relative to layer 0. For example, a 200 by 100 layer at
    // (120,80) over a photo at (20,30) gives the frame (100,50) 200 by 100. Layer 0 gets an empty
    // frame.
    const Layer& current = mDoc->layer(mDoc->currentLayer());
    IEViewEdit->setLayerFrame(
        mDoc->currentLayer() == 0
            ? QRect()
            : QRect(current.position - mDoc->layer(0).position, current.image.size()));
}

// Every change of the current layer goes through here, so the undo buttons and size fields are
// refreshed after it.
void TFEditPhotos::SelectLayer(int index)
{
    mDoc->setCurrentLayer(index);
    RefreshUndoButtons();
    RefreshSizeFields();
}

// Used by duplicate and from-file. The new layer becomes current before it is drawn, and the move
// tool lets the user place it. An empty layer does not come through here, so adding one leaves
// saving enabled.
void TFEditPhotos::addLayerToMove(const Layer& layer)
{
    SelectLayer(mDoc->addLayer(layer));
    showWorkingImage();
    selectMoveLayerTool();
    ShowLayerProperties();
    RebuildLayerGrid();
    // Saving waits for the layers to be merged.
    setSavingEnabled(false);
}

void TFEditPhotos::selectMoveLayerTool()
{
    mBrushes->SelectTool(mBrushes->ToolButton_MoveLayer); // shown pressed in "Pincéis"
    IEViewEdit->setMode(EditView::Mode::MoveLayer);
    RebuildLayerGrid(); // the outline of the current layer
}

// The menu entry and the toolbar button always change together. mnuMergeLayersClick turns them
// back on.
void TFEditPhotos::setSavingEnabled(bool enabled)
{
    mnuGravar->setEnabled(enabled);
    btSavePhoto->setEnabled(enabled);
}

void TFEditPhotos::scheduleRedraw()
{
    mRedraw->start();
}

void TFEditPhotos::mnuDuplLayerClick()
{
    // With no photo there is nothing to copy, and nothing is added.
    const QImage& photo = mDoc->layer(0).image;
    if (photo.isNull())
        return;
    Layer layer;
    layer.image = WithAlpha(photo); // the photo layer, whichever layer is current
    // The number is the count before adding, so a photo alone gives "Camada 1".
    layer.name = QStringLiteral("Camada %1").arg(mDoc->layerCount());
    addLayerToMove(layer);
}

void TFEditPhotos::mnuLayerEmptyClick()
{
    const QImage& photo = mDoc->layer(0).image;
    if (photo.isNull())
        return;
    Layer layer;
    // A null image here means the allocation failed, for example for a very large photo.
    layer.image = QImage(photo.size(), QImage::Format_ARGB32);
    if (layer.image.isNull()) {
        reportError(QStringLiteral("Não há memória suficiente para uma nova camada."));
        return;
    }
    // A new QImage's pixels are uninitialised, so the layer must be cleared before it is shown.
    layer.image.fill(Qt::transparent);
    layer.name = QStringLiteral("Camada %1").arg(mDoc->layerCount());
    // Inserted at the current layer's index. Unlike a duplicate, it does not switch to the move
    // tool or disable saving.
    SelectLayer(mDoc->insertLayer(mDoc->currentLayer(), layer));
    showWorkingImage();
    ShowLayerProperties();
    RebuildLayerGrid();
}

void TFEditPhotos::mnuLayerFileClick()
{
    // The file chooser is set on first use only, and a service already in place is kept.
    if (!mServices.chooseLayerFile) {
        mServices.chooseLayerFile = [this](QWidget* parent) {
            QStringList patterns;
            // Only table entries starting with a dot count, lowercased with repeats dropped. For
            // example, ".JPG" and ".jpg" give a single "*.jpg".
            for (const QString& slot : SupportedExtensionTable())
                if (slot.startsWith(u'.') && !patterns.contains(u'*' + slot.toLower()))
                    patterns << u'*' + slot.toLower();
            return QFileDialog::getOpenFileName(
                parent, QStringLiteral("Abrir imagem"), QFileInfo(currentFile()).absolutePath(),
                QStringLiteral("Imagens (%1);;Todos os ficheiros (*)").arg(patterns.join(u' ')));
        };
    }
    const QString path = mServices.chooseLayerFile(this);
    // An empty path, from a cancelled dialog, does nothing.
    if (!path.isEmpty())
        addLayerFromFile(path);
}

// Checks in order that the path is a file, that its name is supported, and that the size in the
// header is within kMaxEditPixels. Only then does it decode, and it checks the decoded size again.
void TFEditPhotos::addLayerFromFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        reportError(kReadError + u'\n' + info.fileName());
        return;
    }
    if (!IsSupportedImage(info.fileName())) {
        reportError(QStringLiteral("O ficheiro \"%1\" não é uma imagem que o programa saiba ler.")
                        .arg(info.fileName()));
        return;
    }
    // The size is read from the header without decoding. An invalid size lets the file through to
    // the check after decoding.
    const QSize stored = QImageReader(path).size();
    if (stored.isValid() && qint64(stored.width()) * stored.height() > kMaxEditPixels) {
        reportError(QStringLiteral("A imagem \"%1\" é demasiado grande para ser uma camada "
                                   "(%2 megapixels; o limite é %3).")
                        .arg(info.fileName())
                        .arg(qint64(stored.width()) * stored.height() / 1000000)
                        .arg(kMaxEditPixels / 1000000));
        return;
    }
    // Only the value is reset, not the range. mnuMergeLayersClick puts the range back to 0–100
    // when it finishes.
    PBar->setValue(0);
    PBar->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QImage picture;
    try {
        picture = mServices.viewer.decode(path, false); // the whole picture
        if (!picture.isNull() && qint64(picture.width()) * picture.height() > kMaxEditPixels)
            picture = QImage(); // a format whose header did not tell its size
        if (!picture.isNull())
            picture = WithAlpha(picture);
    } catch (const std::bad_alloc&) {
        picture = QImage();
    }
    // The cursor is restored before any message box, so no dialog appears under the wait cursor.
    QApplication::restoreOverrideCursor();
    PBar->hide();
    if (picture.isNull()) {
        reportError(kReadError + u'\n' + info.fileName());
        return;
    }
    Layer layer;
    layer.image = picture;
    // The file name becomes the thumbnail's tooltip in the grid.
    layer.name = info.fileName();
    addLayerToMove(layer);
}

void TFEditPhotos::mnuDelLayerClick()
{
    if (mDoc->layerCount() < 2)
        return;
    mDoc->removeLayer(mDoc->currentLayer());
    // Reselects whichever layer the document reports as current after the removal.
    SelectLayer(mDoc->currentLayer());
    showWorkingImage();
    ShowLayerProperties();
    RebuildLayerGrid();
}

void TFEditPhotos::moveCurrentLayer(int by)
{
    const int from = mDoc->currentLayer();
    if (!mDoc->moveLayer(from, from + by))
        return; // already first or last
    SelectLayer(mDoc->currentLayer());
    showWorkingImage();
    ShowLayerProperties();
    RebuildLayerGrid();
}

void TFEditPhotos::btLayerUpClick()
{
    // Up is the lower index, the row drawn above.
    moveCurrentLayer(-1);
}

void TFEditPhotos::btLayerDownClick()
{
    moveCurrentLayer(+1);
}

void TFEditPhotos::grdLayersClickCell(int row, int column)
{
    // Clicks outside the layer rows are ignored.
    if (row < 0 || row >= mDoc->layerCount())
        return;
    // Only the clicked eye item is redrawn; the rest of the grid is not rebuilt.
    if (column == 0) {
        Layer& layer = mDoc->layer(row);
        layer.visible = !layer.visible;
        if (auto* eye = grdLayers->item(row, 0)) {
            eye->setData(Qt::DecorationRole, Untinted(EyePicture(layer.visible)));
            eye->setData(Qt::UserRole, layer.visible);
        }
    }
    SelectLayer(row);
    showWorkingImage();
    ShowLayerProperties();
    btLayerDelete->setEnabled(mDoc->layerCount() >= 2);
    mnuDelLayer->setEnabled(mDoc->layerCount() >= 2);
}

void TFEditPhotos::cbLayerOperChange(int index)
{
    Layer& layer = mDoc->layer(mDoc->currentLayer());
    layer.operation = BlendModeFromIndex(index);
    // Only the text of the operation cell changes, and the view is redrawn on the next pass of the
    // event loop.
    if (QTableWidgetItem* item = grdLayers->item(mDoc->currentLayer(), 2))
        item->setText(BlendModeName(layer.operation));
    scheduleRedraw();
}

void TFEditPhotos::tbLayerTranspChange(int value)
{
    // Dragging sends a value for every step. Each one is stored at once, but they share a single
    // redraw.
    mDoc->layer(mDoc->currentLayer()).transparency = value;
    scheduleRedraw();
}

void TFEditPhotos::mnuMergeLayersClick()
{
    if (mDoc->layer(0).image.isNull())
        return;
    const int count = mDoc->layerCount();
    // flattened reports how many layers it has combined, and the last step is set after
    // mergeLayers. For example, three layers give a range of 0 to 4.
    PBar->setRange(0, count + 1);
    PBar->setValue(0);
    PBar->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const QImage merged = mDoc->flattened([this](int combined) { PBar->setValue(combined); });
        if (merged.isNull())
            throw std::bad_alloc();
        mDoc->mergeLayers(merged);
        PBar->setValue(count + 1);
    } catch (const std::bad_alloc&) {
        // Override cursors stack. The cursor is popped so the message shows normally, then pushed
        // again so the restore below still balances the first push.
        QApplication::restoreOverrideCursor();
        reportError(QStringLiteral("Não há memória suficiente para juntar as camadas."));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QApplication::restoreOverrideCursor();
    // Whatever happened: the bar goes, the photo counts as changed and can be saved, and
    // the mouse zooms again.
    PBar->hide();
    PBar->setRange(0, 100);
    mChanged = true;
    setSavingEnabled(true);
    IEViewEdit->setMode(EditView::Mode::Zoom);
    SelectLayer(mDoc->currentLayer());
    showWorkingImage();
    ShowLayerProperties();
    RebuildLayerGrid();
}

} // namespace vevez::editor
