/*
 * A tool window that shows one picture enlarged, with a line giving its pixel size, resolution and
 * file size. The caller sets the file and calls LoadZoomPicture, which fills the view. Showing the
 * window then reads the metadata, writes the properties line, resizes the window to the picture's
 * shape and fits the picture again. The shown signal fires on every show, whether or not the file
 * exists.
 */
#include "tfzoomthumb.h"

#include "browse/viewer/photoview.h"
#include "browse/zoom/hoverzoom.h"
#include "core/formats.h"
#include "platform/exifreader.h"
#include "platform/imagereader.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace vevez {

TFZoomThumb::TFZoomThumb(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FZoomThumb"));
    setMinimumSize(200, 200);
    setMaximumSize(600, 600);
    resize(384, 319);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(palette);
    setAutoFillBackground(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    IEZoomView = new PhotoView(this);
    IEZoomView->setObjectName(QStringLiteral("IEZoomView"));
    IEZoomView->setFilter(ResampleFilter::FastLinear);
    layout->addWidget(IEZoomView, 1);
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::Panel);
    Panel3->setFrameShadow(QFrame::Sunken);
    Panel3->setFixedHeight(18);
    auto* panelLayout = new QHBoxLayout(Panel3);
    panelLayout->setContentsMargins(4, 0, 4, 0);
    lbProp = new QLabel(Panel3);
    lbProp->setObjectName(QStringLiteral("lbProp"));
    panelLayout->addWidget(lbProp);
    layout->addWidget(Panel3);
}

void TFZoomThumb::LoadZoomPicture()
{
    const QFileInfo info(mFile);
    setWindowTitle(info.fileName());
    if (IsSupportedImage(info.fileName())) {
        // The view is emptied for any supported name, so a missing file shows nothing rather than
        // the previous picture.
        IEZoomView->clear();
        if (info.exists())
            IEZoomView->setPicture(platform::LoadWithImageLibrary(mFile, {600, true, false}));
    }
    // Fitted whenever the window changes size.
    IEZoomView->fit();
    update();
}

void TFZoomThumb::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const QFileInfo info(mFile);
    if (info.exists()) {
        const platform::FileMetadata meta = platform::ReadFileMetadata(mFile, platform::kExifPart);
        QImageReader reader(mFile);
        // Without auto-transform the size is as stored, before any EXIF turn; ZoomWindowSize
        // applies the orientation itself.
        reader.setAutoTransform(false);
        QSize stored = reader.size();
        if (!stored.isValid()) { // RAW and other formats Qt cannot size: EXIF says it
            const platform::ExifTag* w = meta.findExif(0xA002);
            const platform::ExifTag* h = meta.findExif(0xA003);
            // Formats the reader cannot size fall back to the two EXIF numbers, then to the size
            // of the picture already in the view, which LoadZoomPicture must have set first.
            if (w && h && !w->numbers.isEmpty() && !h->numbers.isEmpty())
                stored = QSize(static_cast<int>(w->numbers[0]), static_cast<int>(h->numbers[0]));
            else
                stored = IEZoomView->picture().size();
        }
        int dpi = 0;
        if (const platform::ExifTag* x = meta.findExif(0x011A); x && !x->numbers.isEmpty())
            dpi = static_cast<int>(std::lround(x->numbers[0]));
        lbProp->setText(ZoomPropertiesText(stored, dpi, info.size()));
        resize(ZoomWindowSize(stored, meta.orientation));
        // Fit again after the resize, since the view's size has just changed.
        IEZoomView->fit();
    }
    emit shown();
}

} // namespace vevez
