// The editor window's lifecycle and its own commands: loading and stepping, zoom, undo
// and redo, turns, resizing, cropping, free rotation, clipboard, wallpaper, the external
// editor, favourites and the close question.

#include "tfeditphotos.h"

#include "browse/resample/resample.h"
#include "browse/viewer/photoview.h"
#include "browse/viewer/viewerstate.h"
#include "core/formats.h"
#include "core/settings.h"
#include "core/utils.h"
#include "editor/brushespanel.h"
#include "editor/editorbar.h"
#include "editor/editorrules.h"
#include "editor/editview.h"
#include "editor/imageops.h"
#include "platform/editedmetadata.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <climits>
#include <cmath>

namespace vevez::editor {

namespace {

// Opening the window restores its size, reads the stored zoom and RAW settings and loads the photo
// at the clamped index, and stepping wraps that index and loads again. A decoded photo becomes a
// working copy that is shown as the reference and also loaded into mDoc, whose composite the edit
// view shows. Edits change only mDoc, except quarter turns, which also turn the reference. Image
// commands go through runOperation, which ends any brush stroke, hands mDoc's image to a function
// and applies a non-null result before the views, undo buttons and change flag are refreshed.
// mFitReference and mFitEdit decide whether resizes and changes refit the views, and mChanged
// drives the save question before another photo loads and before closing.
const QString kReadError = QStringLiteral("Ocorreu um erro ao ler o ficheiro!");
const QString kSizes = QStringLiteral("Sizes");
const QString kPlacementFile = QStringLiteral("ph.ini");
const QString kPlacementSection = QStringLiteral("ViewForm");
constexpr qint64 kMaxPixels = kMaxEditPixels;

// A grey picture of one plane of the image: 0..2 hue, saturation, value; 3..5 red,
// green, blue. Made from a reduced copy, since the views are small.
QImage ChannelPicture(const QImage& image, int plane)
{
    // Scaling keeps the aspect ratio inside a 400 by 400 box, so a 1600 by 1200 photo becomes 400
    // by 300, while a photo with both sides at or below 400 is used as it stands.
    const QImage small = image.width() > 400 || image.height() > 400
                             ? image.scaled(400, 400, Qt::KeepAspectRatio, Qt::FastTransformation)
                             : image;
    QImage out(small.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < small.height(); ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < small.width(); ++x) {
            const QRgb p = small.pixel(x, y);
            int v = 0;
            if (plane < 3) {
                int h, s, value;
                QColor(p).getHsv(&h, &s, &value);
                // Hue runs 0..359 and is stretched onto 0..255, so a hue of 180 becomes 127. Grey
                // pixels report hue -1 and come out as 0.
                v = plane == 0 ? (h < 0 ? 0 : h * 255 / 359) : (plane == 1 ? s : value);
            } else {
                v = plane == 3 ? qRed(p) : (plane == 4 ? qGreen(p) : qBlue(p));
            }
            line[x] = uchar(v);
        }
    }
    return out;
}

} // namespace

QString TFEditPhotos::currentFile() const
{
    // QList::value gives an empty string when mIndex is outside the list, so callers test for
    // emptiness rather than for a bad index.
    return FileList.value(mIndex);
}

QImage TFEditPhotos::referenceImage() const
{
    return IEView->picture();
}

void WidenColumn(QWidget* column, int need)
{
    auto* splitter = column ? qobject_cast<QSplitter*>(column->parentWidget()) : nullptr;
    if (!splitter)
        return;
    QList<int> sizes = splitter->sizes();
    const int at = splitter->indexOf(column);
    // An index below 1 covers a column that is first in the splitter, and also one not found there
    // (-1), since there is no pane to its left to take room from.
    if (at < 1 || sizes[at] >= need)
        return;
    // The room comes from the pictures in the middle, which keep at least 250 pixels.
    const int more = std::min(need - sizes[at], std::max(0, sizes[at - 1] - 250));
    // Example: sizes 300 and 150 with need 200 ask for 50 more; the left pane can spare 300 - 250
    // = 50, so the sizes become 250 and 200. A left pane of 260 could spare only 10.
    sizes[at] += more;
    sizes[at - 1] -= more;
    splitter->setSizes(sizes);
}

void TFEditPhotos::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Everything below runs on the first show only; later shows, such as after a minimise, keep
    // the state already set.
    if (mShown)
        return;
    mShown = true;
    mLoading = true;
    buildPluginsMenu();
    if (StayOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    restorePlacement();
    mFastRawCaptionState =
        ReadSetting(IniFileName, kSizes, QStringLiteral("ViewFastRAW")).toUpper() ==
        QLatin1String("TRUE");
    mnuFull_RAW->setText(FastRawCaption(mFastRawCaptionState));
    btFav->setEnabled(!NoFavourites);
    MnuFavoritas->setEnabled(!NoFavourites);
    PBar->hide();
    // With an empty list the index is clamped to 0, which then points at the single FileName entry
    // added just below.
    mIndex = std::clamp(FileIndex, 0, std::max(0, int(FileList.size()) - 1));
    if (FileList.isEmpty() && !FileName.isEmpty())
        FileList = {FileName};
    // The panels get their sizes before the first photo chooses its zoom.
    splitFotos->setSizes({splitFotos->height() / 2 - 7, splitFotos->height() / 2 + 7});
    // The right-hand column is at least as wide as its four tabs, so that none of them
    // hides behind scroll arrows (the look chosen decides how wide they are).
    WidenColumn(PageC_Right->parentWidget(), PageC_Right->tabBar()->sizeHint().width() + 4);
    if (!FileName.isEmpty() && QFileInfo::exists(FileName))
        loadPhoto(true);
    else
        reportError(kReadError + u'\n' + FileName);
    IEViewEdit->setFocus();
    const bool fit =
        ViewActualSizeMeansFit(ReadSetting(IniFileName, kSizes, QStringLiteral("ViewActualSize")));
    // fitViews(false) only clears the fit flags, so the explicit 100% zoom below is what makes the
    // views show actual size.
    fitViews(fit);
    if (!fit) {
        IEView->setZoom(1.0);
        IEViewEdit->setZoom(1.0);
    }
    ShowZoom();
    // The timer's handler stops it and runs btAdjustSizeClick, so the views are fitted once after
    // the window has settled, and the fit choice is written back to the settings.
    TimerFit->start();
    mLoading = false;
}

void TFEditPhotos::loadPhoto(bool first)
{
    // A changed photo is offered for saving before another one replaces it; answering No drops the
    // edits.
    if (mChanged && ask(QStringLiteral("Gravar alterações?"), QMessageBox::Yes | QMessageBox::No) ==
                        QMessageBox::Yes) {
        openBar(JvXSave);
        btSavePhotoClick();
    }
    // Any open brush stroke is closed before mDoc is replaced.
    mBrushes->finishStroke();
    mLoading = true;
    PBar->show();
    const QString path = currentFile();
    if (!QFileInfo::exists(path)) {
        reportError(kReadError + u'\n' + path);
        PBar->hide();
        ShowZoom();
        mChanged = false;
        mLoading = false;
        return;
    }
    mPanels[2]->setText(ViewerPathText(QDir::toNativeSeparators(path)));
    const QString name = QFileInfo(path).fileName();
    if (IsSupportedImage(name)) {
        QImageReader header(path);
        const QSize stored = header.size();
        // Only the header is read here, so an oversized photo is refused before any decoding. The
        // product is taken in 64 bits because, for example, 50000 by 50000 is 2.5 billion and
        // would overflow an int. A header that gives no valid size skips this test.
        if (stored.isValid() && qint64(stored.width()) * stored.height() > kMaxPixels) {
            reportError(QStringLiteral("A foto \"%1\" é demasiado grande para ser editada "
                                       "(%2 megapixels; o limite é %3).")
                            .arg(name)
                            .arg(qint64(stored.width()) * stored.height() / 1000000)
                            .arg(kMaxPixels / 1000000));
            PBar->hide();
            mChanged = false;
            mLoading = false;
            return;
        }
        // Large photos are what the editor is for; the reader's default ceiling is lower.
        QImageReader::setAllocationLimit(int(kMaxPixels * 4 / (1024 * 1024)) + 1);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QImage picture = mServices.viewer.decode(path, FastRaw);
        QApplication::restoreOverrideCursor();
        if (picture.isNull()) {
            reportError(kReadError);
            PBar->hide();
            ShowZoom();
            mChanged = false;
            mLoading = false;
            return;
        }
        picture = WorkingCopy(picture);
        IEView->setPicture(picture);
        mDoc->loadPhoto(picture);
        showWorkingImage();
        resetCurvesForPhoto();
        RefreshSizeFields();
        mSaveFolder = QFileInfo(path).absolutePath();
        // The photo's own resolution (its JFIF density first, as readers take it), kept
        // by a save unless the user types another; 96 for a photo that states none.
        mStatedDpi = platform::StatedResolutionDpi(path);
        edDPI->setText(QString::number(mStatedDpi > 0 ? mStatedDpi : kDefaultDpi));
        // Files whose names are not supported images leave the views, mDoc and the channel
        // pictures as they were, yet still go through the zoom choice below.
        makeChannelPictures();
    }
    // The zoom: the first photo at 100% unless it does not fit; later ones as the
    // setting says.
    if (first) {
        const QSize size = IEView->picture().size();
        mFitReference =
            size.width() > PanelBottom->width() || size.height() > PanelBottom->height();
        mFitEdit = size.width() > PanelEdit->width() || size.height() > PanelEdit->height();
        if (mFitReference)
            IEView->fit();
        else
            IEView->setZoom(1.0);
    } else {
        const bool fit = ViewActualSizeMeansFit(
            ReadSetting(IniFileName, kSizes, QStringLiteral("ViewActualSize")));
        mFitReference = mFitEdit = fit;
        if (fit)
            IEView->fit();
        else
            IEView->setZoom(1.0);
    }
    // A photo smaller than the view is never shown enlarged, and the edit view always starts at
    // the reference view's zoom.
    if (IEView->zoom() > 1.0)
        IEView->setZoom(1.0);
    IEViewEdit->setZoom(IEView->zoom());
    PBar->hide();
    ShowLayerProperties();
    RebuildLayerGrid();
    ShowZoom();
    mChanged = false;
    mLoading = false;
}

void TFEditPhotos::stepPhoto(bool forward)
{
    if (FileList.isEmpty())
        return;
    const int count = int(FileList.size());
    // The index wraps both ways: with five files, going back from 0 gives 4 and going forward from
    // 4 gives 0.
    mIndex = forward ? (mIndex + 1) % count : (mIndex - 1 + count) % count;
    loadPhoto(false);
}

void TFEditPhotos::makeChannelPictures()
{
    const QImage reference = IEView->picture();
    for (int i = 0; i < 3; ++i) {
        // Planes 0..2 fill the channel views and planes 3..5 the RGB views, each fitted to its
        // small view.
        ImvChannel[i]->setPicture(ChannelPicture(reference, i));
        ImvChannel[i]->fit();
        ImvRGB[i]->setPicture(ChannelPicture(reference, 3 + i));
        ImvRGB[i]->fit();
    }
}

void TFEditPhotos::showWorkingImage()
{
    IEViewEdit->replacePicture(mDoc->composite());
    // The edit view is refitted only while it follows the fit mode; at a fixed zoom the new
    // picture keeps that zoom.
    if (mFitEdit)
        IEViewEdit->fit();
    RebuildLayerGrid();
}

void TFEditPhotos::ShowZoom()
{
    mPanels[1]->setText(ZoomText(IEViewEdit->zoom()));
}

void TFEditPhotos::fitViews(bool fit)
{
    mFitEdit = mFitReference = fit;
    // Turning fitting off leaves both views at whatever zoom they already have.
    if (!fit)
        return;
    IEView->fit();
    IEViewEdit->fit();
    ShowZoom();
}

void TFEditPhotos::btNormalSizeClick()
{
    mFitEdit = mFitReference = false;
    IEView->setZoom(1.0);
    IEViewEdit->setZoom(1.0);
    btNormalSize->setChecked(true);
    ShowZoom();
    // The settings file remembers the choice, and loadPhoto and showEvent read it back through
    // ViewActualSizeMeansFit.
    WriteSetting(IniFileName, kSizes, QStringLiteral("ViewActualSize"), QStringLiteral("Yes"));
}

void TFEditPhotos::btAdjustSizeClick()
{
    fitViews(true);
    btAdjustSize->setChecked(true);
    WriteSetting(IniFileName, kSizes, QStringLiteral("ViewActualSize"), QStringLiteral("No"));
}

void TFEditPhotos::TimerFitTimer()
{
    // Stopping first makes this a single fit rather than a repeating one.
    TimerFit->stop();
    btAdjustSizeClick();
}

void TFEditPhotos::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Only mFitReference is tested, and both views are refitted when it is set.
    if (mFitReference) {
        IEView->fit();
        IEViewEdit->fit();
        ShowZoom();
    }
}

void TFEditPhotos::RefreshUndoButtons()
{
    btUndo->setEnabled(mDoc->canUndo());
    btRedo->setEnabled(mDoc->canRedo());
}

void TFEditPhotos::RefreshSizeFields()
{
    const QImage& image = mDoc->image();
    edResAltura->setText(QString::number(image.isNull() ? 0 : image.height()));
    edResLargura->setText(QString::number(image.isNull() ? 0 : image.width()));
    // A null or empty image shows 0 by 0 and leaves mProportion as it was. A 4000 by 3000 image
    // gives 4000 / 3000 = 1.333.
    if (image.width() > 0 && image.height() > 0) {
        mProportion = double(image.width()) / image.height();
        cbResProp->setText(ProportionCaption(mProportion));
    }
}

void TFEditPhotos::AfterImageChange()
{
    PBar->hide();
    showWorkingImage();
    mChanged = true;
    RefreshUndoButtons();
}

// Returns true only when a result was applied. It returns false without a message when there is no
// image or when the failure text is empty, and false with that text when the operation gives
// nothing or a null image.
bool TFEditPhotos::runOperation(
    const std::function<std::optional<QImage>(const QImage&)>& operation, const QString& failure)
{
    if (mDoc->image().isNull())
        return false;
    // The stroke is finished first so that the operation works on an image that already holds it.
    mBrushes->finishStroke();
    PBar->setValue(0);
    PBar->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<QImage> result = operation(mDoc->image());
    // The cursor is restored before the result is checked, so a failure message is not shown under
    // the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!result || result->isNull()) {
        PBar->hide();
        if (!failure.isEmpty())
            reportError(failure);
        return false;
    }
    mDoc->apply(*result);
    AfterImageChange();
    return true;
}

void TFEditPhotos::btUndoClick()
{
    mBrushes->finishStroke();
    if (!mDoc->undo())
        return;
    showWorkingImage();
    // The size fields are refreshed because the restored image may have other dimensions, for
    // instance after undoing a resize or a turn.
    RefreshSizeFields();
    RefreshUndoButtons();
}

void TFEditPhotos::btRedoClick()
{
    mBrushes->finishStroke();
    if (!mDoc->redo())
        return;
    showWorkingImage();
    RefreshUndoButtons();
}

void TFEditPhotos::btRotateLeftClick()
{
    // Both views turn: the reference follows so that it still matches the working copy.
    if (!runOperation([](const QImage& i) { return QuarterTurn(i, true); }))
        return;
    // The reference is turned only after the working copy turned, so a failed turn leaves the two
    // views as they were.
    IEView->replacePicture(QuarterTurn(IEView->picture(), true));
    if (mFitReference)
        IEView->fit();
    ShowZoom();
    RefreshSizeFields();
}

void TFEditPhotos::btRotateRightClick()
{
    if (!runOperation([](const QImage& i) { return QuarterTurn(i, false); }))
        return;
    IEView->replacePicture(QuarterTurn(IEView->picture(), false));
    if (mFitReference)
        IEView->fit();
    ShowZoom();
    RefreshSizeFields();
}

void TFEditPhotos::btResizeClick()
{
    const std::optional<int> height = ReadWhole(edResAltura->text());
    // Each field must hold a whole number above zero. The height is checked first, and the field
    // in error gets the focus.
    if (!height || *height == -1 || *height <= 0) {
        reportError(QStringLiteral("Valor incorrecto na altura"));
        edResAltura->setFocus();
        return;
    }
    const std::optional<int> width = ReadWhole(edResLargura->text());
    if (!width || *width == -1 || *width <= 0) {
        reportError(QStringLiteral("Valor incorrecto na largura"));
        edResLargura->setFocus();
        return;
    }
    // Multiplying in 64 bits keeps a huge typed size from overflowing before it is compared with
    // the limit.
    if (qint64(*width) * *height > kMaxPixels) {
        reportError(QStringLiteral("As dimensões indicadas são demasiado grandes (o limite é "
                                   "%1 megapixels).")
                        .arg(kMaxPixels / 1000000));
        return;
    }
    // The filter combo's index picks the matching entry of ResampleFilterNames, so its items must
    // follow that list's order.
    const auto filter = ResampleFilterNames()[size_t(dxResFilter->currentIndex())].filter;
    runOperation(
        [&](const QImage& i) { return WorkingCopy(Resample(i, QSize(*width, *height), filter)); });
    // After a resize the edit view shows the result at 100% and stops following the fit mode.
    mFitEdit = false;
    IEViewEdit->setZoom(1.0);
    ShowZoom();
}

void TFEditPhotos::btExecCutClick()
{
    const QRect selection = IEViewEdit->selection();
    if (selection.isEmpty()) {
        reportError(QStringLiteral("Não indicou a área a cortar!"));
        return;
    }
    runOperation([&](const QImage& i) { return Crop(i, selection); });
    // The selection is cleared after the crop is attempted, whether or not it succeeded.
    IEViewEdit->clearSelection();
    RefreshSizeFields();
}

void TFEditPhotos::btRotateClick()
{
    // An empty result means the text did not read as an accepted angle, and no operation runs.
    const std::optional<int> degrees = ReadRotationDegrees(edGraus->text());
    if (!degrees) {
        reportError(QStringLiteral("Indique um valor em graus, entre -360 e 360!"));
        return;
    }
    runOperation([&](const QImage& i) { return RotateFree(i, *degrees, Qt::black); },
                 QStringLiteral("Parâmetros incorrectos!"));
    RefreshSizeFields();
}

void TFEditPhotos::CopiarparaClipboard1Click()
{
    QImage picture = mDoc->image();
    // While the channels tab is shown, the copy is that tab's reduced grey picture for the current
    // HSV page instead of the full working image.
    if (PageC_Right->currentWidget() == TS_Canais)
        picture = ImvChannel[PageHSV->currentIndex()]->picture();
    if (picture.isNull())
        return;
    QApplication::clipboard()->setImage(picture);
    // Paste is enabled after a copy, since the clipboard now holds an image.
    PasteClipboard->setEnabled(true);
}

void TFEditPhotos::PasteClipboardClick()
{
    const QImage picture = QApplication::clipboard()->image();
    if (picture.isNull()) {
        reportError(QStringLiteral("A área de transferência não tem nenhuma imagem."));
        return;
    }
    // The pasted picture takes the layer's place without an undo step.
    mDoc->replace(WorkingCopy(picture));
    showWorkingImage();
    mChanged = true;
    RefreshUndoButtons();
    RefreshSizeFields();
}

void TFEditPhotos::btWallpaperClick()
{
    if (mDoc->image().isNull())
        return;
    QString folder = mServices.viewer.wallpaperFolder;
    if (folder.isEmpty())
        folder = QFileInfo(IniFileName).absolutePath();
    const QString file = WithTrailingBackslash(folder) + ViewerWallpaperName(currentFile());
    // RGB32 drops any alpha channel before the photo is written as BMP; a failed write stops here,
    // before the wallpaper is set.
    if (!mDoc->image().convertToFormat(QImage::Format_RGB32).save(file, "BMP")) {
        reportError(QStringLiteral("Não foi possível gravar o ficheiro \"%1\".").arg(file));
        return;
    }
    QString error;
    if (!mServices.viewer.setWallpaper(file, &error))
        reportError(error);
}

void TFEditPhotos::btPSClick()
{
    const QString program =
        ReadSetting(IniFileName, QStringLiteral("ExternalProg"), QStringLiteral("PS"));
    // Nothing starts when the setting is blank, names a file that does not exist, or when no photo
    // is current.
    if (program.trimmed().isEmpty() || !QFileInfo::exists(program) || currentFile().isEmpty())
        return;
    // The photo as stored on disk; the edits here are not saved by this.
    QProcess::startDetached(program, {currentFile()});
}

void TFEditPhotos::Favoritas_Click(int star)
{
    // The favourites service is optional; when it is not set, the command does nothing.
    if (currentFile().isEmpty() || !mServices.viewer.addFavourite)
        return;
    const QFileInfo info(currentFile());
    QString error;
    // The service receives the folder in native separators and the bare file name apart from it.
    if (!mServices.viewer.addFavourite(star, QDir::toNativeSeparators(info.absolutePath()),
                                       info.fileName(), &error))
        reportError(QStringLiteral("Não foi possível adicionar a foto às Favoritas:\n") + error);
}

void TFEditPhotos::mnuFull_RAWClick()
{
    // Only the caption and the stored setting change here; loadPhoto decodes with FastRaw.
    mFastRawCaptionState = !mFastRawCaptionState;
    mnuFull_RAW->setText(FastRawCaption(mFastRawCaptionState));
    // The stored text is upper case to match the upper-cased comparison in showEvent.
    WriteSetting(IniFileName, kSizes, QStringLiteral("ViewFastRAW"),
                 mFastRawCaptionState ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

// Returns false only when the user cancels, meaning the caller must stay open; true means it may
// go on, saved or not.
bool TFEditPhotos::askToSaveChanges(bool withCancel)
{
    // Asked again after every cancelled save, until saved or answered otherwise.
    while (mChanged) {
        const QMessageBox::StandardButton answer =
            ask(QStringLiteral("Gravar alterações?"),
                withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                           : QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer != QMessageBox::Yes)
            return true;
        openBar(JvXSave);
        btSavePhotoClick();
        withCancel = false; // after a cancelled save, the window closes whatever follows
    }
    return true;
}

void TFEditPhotos::closeEvent(QCloseEvent* event)
{
    // When mClosing is already set, the question has been answered and the close goes ahead
    // without asking.
    if (!mClosing && !askToSaveChanges(true)) {
        event->ignore();
        return;
    }
    // QDialog's own close goes through reject(), which must not ask a second time.
    mClosing = true;
    savePlacement();
    QDialog::closeEvent(event);
    // The flag is reset so that a close attempted later, if this one did not finish, asks again.
    mClosing = false;
}

void TFEditPhotos::reject()
{
    // Escape and the caller's reject go through the same question as the close box.
    if (!mClosing && !askToSaveChanges(true))
        return;
    // mPlacementSaved makes this the only write when both closeEvent and reject run during one
    // close.
    savePlacement();
    QDialog::reject();
}

void TFEditPhotos::restorePlacement()
{
    const QString file = QFileInfo(IniFileName).absoluteDir().filePath(kPlacementFile);
    const int w = ReadSettingInt(file, kPlacementSection, QStringLiteral("Width"), -1);
    const int h = ReadSettingInt(file, kPlacementSection, QStringLiteral("Height"), -1);
    // Missing values come back as -1 and, like sizes below the window's minimum, leave the size
    // unchanged. Left and Top are stored but not read; the window is always centred on its screen.
    if (w >= minimumWidth() && h >= minimumHeight())
        resize(w, h);
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFEditPhotos::savePlacement()
{
    if (mPlacementSaved || IniFileName.isEmpty())
        return;
    mPlacementSaved = true;
    const QString file = QFileInfo(IniFileName).absoluteDir().filePath(kPlacementFile);
    // normalGeometry gives the restored size of a maximised window, so a maximised window does not
    // come back at full screen size.
    const QRect g = normalGeometry();
    WriteSetting(file, kPlacementSection, QStringLiteral("Left"), QString::number(g.x()));
    WriteSetting(file, kPlacementSection, QStringLiteral("Top"), QString::number(g.y()));
    WriteSetting(file, kPlacementSection, QStringLiteral("Width"), QString::number(g.width()));
    WriteSetting(file, kPlacementSection, QStringLiteral("Height"), QString::number(g.height()));
}

} // namespace vevez::editor
