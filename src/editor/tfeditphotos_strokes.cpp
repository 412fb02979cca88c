// The strokes of the editor's brush and the other work of the "Pincéis" tab: the
// settings a stroke takes, following the pointer from the press to the release in short
// slices of the window's thread, redrawing only what changed, red-eye correction of the
// marked circles, and the pictures read for brushes, textures and clones.

#include "editor/brushespanel.h"

#include "browse/resample/resample.h"
#include "browse/viewer/photoview.h"
#include "editor/editview.h"
#include "editor/redeye.h"
#include "editor/tfeditphotos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSlider>

#include <climits>

namespace vevez::editor {

namespace {

// How long one slice of a stroke's queued dabs may keep the window's thread.
constexpr int kSliceMs = 12;

} // namespace

BrushSettings BrushesPanel::strokeSettings() const
{
    BrushSettings s;
    s.mode = mMode;
    s.radius = std::min(SpinEdit_BrushRadius->value(), kMaxBrushRadius);
    if (rgBrushKind_File->isChecked() && !IVBrush->picture().isNull() && s.radius > 0)
        s.brush = Resample(IVBrush->picture(), QSize(2 * s.radius, 2 * s.radius),
                           ResampleFilter::Lanczos3);
    s.spacing = BrushSpacing(s.radius, CheckBox_LargeSteps->isChecked());
    s.rotate = cbRotateBrush->isChecked();
    s.transparency = 255 - SpinEdit_BrushOpacity->value();
    s.feather = SpinEdit_BrushFeather->value();
    s.paintOnce = CheckBox_PaintOnlyOnce->isChecked();
    s.editAlpha = CheckBox_EnableAlpha->isChecked();
    s.colour = mColour;
    s.strength = kRetouchStrength;
    s.texture = mTexture;
    if (mMode == PaintMode::Colour)
        s.blend = BrushBlend(std::max(0, ComboBox_BlendMode1->currentIndex()));
    else if (mMode == PaintMode::Texture)
        s.blend = BrushBlend(std::max(0, ComboBox_BlendMode2->currentIndex()));
    s.clone = mClone;
    s.cloneOrigin = mCloneOrigin;
    return s;
}

void BrushesPanel::StartStroke(const QPointF& at)
{
    if (!mIdle)
        return; // a press while a stroke still runs
    EditDocument& document = mWindow.document();
    if (document.image().isNull())
        return;
    if (rgBrushKind_File->isChecked() && IVBrush->picture().isNull()) {
        mWindow.ask(QStringLiteral("O pincel \"Ficheiro\" não tem imagem: leia uma com "
                                   "\"Ler\", ou escolha o pincel \"Normal\"."),
                    QMessageBox::Ok);
        return;
    }
    if (!mStroke.begin(document, strokeSettings(), mWindow.IEViewEdit->selectionArea(), at))
        return;
    mWindow.mChanged = true;
    mWindow.RefreshUndoButtons();
    mIdle = false;
    mReleased = false;
    drain();
}

void BrushesPanel::moveStroke(const QPointF& at)
{
    if (!mStroke.active())
        return;
    mStroke.moveTo(at);
    drain();
}

void BrushesPanel::StopStroke()
{
    if (!mStroke.active())
        return;
    mReleased = true;
    drain();
}

void BrushesPanel::drain()
{
    if (!mStroke.active())
        return;
    QElapsedTimer clock;
    clock.start();
    QRect changed;
    while (mStroke.queued() > 0 && clock.elapsed() < kSliceMs)
        changed |= mStroke.paint(4);
    showChanged(changed);
    if (mStroke.queued() > 0) {
        // The rest after the window has had its turn with the pointer and the screen.
        mDrain.start();
        return;
    }
    if (mReleased) {
        mStroke.end();
        mReleased = false;
        mIdle = true;
        mWindow.RefreshUndoButtons();
        mWindow.document().prepareCopy(); // for the next stroke
    }
}

void BrushesPanel::finishStroke()
{
    if (!mStroke.active())
        return;
    mDrain.stop();
    showChanged(mStroke.paint(INT_MAX));
    mStroke.end();
    mReleased = false;
    mIdle = true;
}

void BrushesPanel::showChanged(const QRect& area)
{
    if (area.isEmpty())
        return;
    const QImage shown = CompositeArea(mWindow.document(), area);
    if (!shown.isNull())
        mWindow.IEViewEdit->updatePictureRect(area.topLeft(), shown);
}

void BrushesPanel::btRedEyesClick()
{
    finishStroke();
    const Selection& selection = mWindow.IEViewEdit->selectionArea();
    if (selection.isEmpty()) {
        mWindow.ask(QStringLiteral("Seleccione a área do olho a corrigir, em primeiro lugar!"),
                    QMessageBox::Ok);
        return;
    }
    EditDocument& document = mWindow.document();
    if (document.image().isNull())
        return;
    const QPoint offset =
        document.layer(document.currentLayer()).position - document.layer(0).position;
    QImage corrected = document.copyOfCurrent();
    RemoveRedEyes(corrected, selection.translated(-offset));
    // Only the selected part changed: the view is redrawn there alone.
    document.apply(corrected);
    showChanged(selection.bounds());
    mWindow.mChanged = true;
    mWindow.RefreshUndoButtons();
    document.prepareCopy(); // for the next eye
}

QImage BrushesPanel::readPicture(PhotoView* into)
{
    const QString file = mChooseImage ? mChooseImage(&mWindow) : QString();
    if (file.isEmpty())
        return {};
    const QImage picture = mWindow.mServices.viewer.decode(file, false);
    if (picture.isNull()) {
        mWindow.reportError(QStringLiteral("Ocorreu um erro ao ler o ficheiro!") + u'\n' + file);
        return {};
    }
    into->setPicture(picture);
    into->fit();
    return picture;
}

void BrushesPanel::btBrushClick()
{
    readPicture(IVBrush); // used from the next stroke on
}

void BrushesPanel::btTexturaClick()
{
    const QImage picture = readPicture(IVTextura);
    if (!picture.isNull())
        mTexture = picture.convertToFormat(QImage::Format_RGB32);
}

void BrushesPanel::btCloneClick()
{
    const QImage picture = readPicture(IEClone);
    if (!picture.isNull())
        mClone = picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace vevez::editor
