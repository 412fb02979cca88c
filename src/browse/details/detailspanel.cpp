/*
 * Drives the details controls for the selected photo. showPhoto clears everything, fills the size
 * line at once and starts Load on a worker thread through QtConcurrent. When the watcher reports
 * the read finished, applyLoaded fills the EXIF and IPTC grids, the preview, the histogram, the
 * size line and the rotate buttons. Every clearDetails bumps mRequest, and a result whose request
 * number or file no longer matches is dropped. mFilling marks edits the code makes to the grids,
 * so the IPTC change handler reveals the save panel only for edits made by the user.
 */
#include "detailspanel.h"

#include "catalogue/catalogue.h"
#include "core/formats.h"
#include "detailswidgets.h"
#include "platform/decoderpool.h"
#include "platform/imagereader.h"
#include "platform/photorotation.h"
#include "widgets/decoderfailurenotice.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace vevez {

// Everything a worker-thread read brings back. It is built away from the GUI thread and handed
// over through a shared pointer.
struct DetailsPanel::Loaded
{
    // The value of mRequest when the read started, compared against the current value in
    // applyLoaded.
    int request = 0;
    QString file;
    PhotoMetadata metadata;
    QStringList exifValues;
    QImage preview;
    Histogram histogram;
    QSize size;
    // The resolution kept when the file states no XResolution above zero.
    int dpi = 72;
    qint64 bytes = -1;
    QString decoderFailure; // what the user is told when the photo made the decoder fail
};

namespace {

// The size asked of the image library for the preview.
constexpr int kPreviewSize = 800;

// Returns the container's vertical layout, creating one without margins or spacing if there is
// none, so several controls added to the same container stack in one column.
QVBoxLayout* EnsureLayout(QWidget* container)
{
    if (auto* layout = qobject_cast<QVBoxLayout*>(container->layout()))
        return layout;
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A linear search of kExifColumns by name; returns -1 when the name is not there.
int ExifIndex(std::string_view name)
{
    for (std::size_t i = 0; i < kExifColumns.size(); ++i) {
        if (kExifColumns[i].name == name)
            return int(i);
    }
    return -1;
}

// Size and resolution as the file states them, the way the user sees the picture.
void ReadGeometry(DetailsPanel::Loaded* loaded)
{
    QImageReader reader(loaded->file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // With auto-transform on, transformation() reports the stored orientation. A quarter turn
    // swaps width and height, so a 6000×4000 picture stored turned is reported as 4000×6000.
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    // When the reader gives no size, the EXIF pixel dimensions are tried next, and the preview's
    // own size is the last resort.
    if (!size.isValid()) {
        const QVariant w = loaded->metadata.exif[std::size_t(ExifIndex("ExifImageWidth"))];
        const QVariant h = loaded->metadata.exif[std::size_t(ExifIndex("ExifImageHeight"))];
        size = QSize(w.toInt(), h.toInt());
        if (!size.isValid() || size.isEmpty())
            size = loaded->preview.size();
    }
    loaded->size = size;
    const QVariant resolution = loaded->metadata.exif[std::size_t(ExifIndex("XResolution"))];
    // The resolution is rounded to the nearest whole number, so 299.7 becomes 300.
    if (resolution.isValid() && resolution.toDouble() > 0)
        loaded->dpi = int(std::lround(resolution.toDouble()));
}

// Runs on the worker thread. The file size, the metadata and the display strings are read for
// every file, while a preview and histogram are made only for supported images. The geometry is
// read last because it may fall back on the preview's size.
std::shared_ptr<DetailsPanel::Loaded> Load(int request, const QString& file, bool fastRaw)
{
    auto loaded = std::make_shared<DetailsPanel::Loaded>();
    loaded->request = request;
    loaded->file = file;
    loaded->bytes = QFileInfo(file).size();
    loaded->metadata = ReadPhotoMetadata(file);
    loaded->exifValues = ExifDisplayValues(loaded->metadata);
    if (IsSupportedImage(file)) {
        platform::ImageReadRequest read;
        read.size = kPreviewSize;
        read.quality = true;
        read.fastRaw = fastRaw;
        loaded->preview = platform::LoadWithImageLibrary(file, read);
        loaded->histogram = HistogramOf(loaded->preview);
        // A null preview is checked against the known decoder failures, so the panel can tell the
        // user why the picture is missing instead of leaving the preview blank.
        if (loaded->preview.isNull()) {
            if (const auto reason = platform::KnownDecoderFailure(file))
                loaded->decoderFailure = platform::DecoderFailureMessage(*reason);
        }
    }
    ReadGeometry(loaded.get());
    return loaded;
}

} // namespace

DetailsPanel::DetailsPanel(const DetailsContainers& containers, Catalogue* catalogue,
                           QObject* parent)
    : QObject(parent), mBox(containers), mCatalogue(catalogue)
{
    // The controls are created inside containers the main window lays out. EnsureLayout lets the
    // preview area stack the Canon panel, the decoder notice and the preview in one column.
    Histograma = new HistogramView(mBox.panelHist);
    EnsureLayout(mBox.panelHist)->addWidget(Histograma);

    // The EXIF grid is read-only and has one row per entry of kExifColumns, with the column's name
    // in the first cell of each row.
    sgEXIF = MakeMetadataGrid("sgEXIF", int(kExifColumns.size()), 130, 200, false, mBox.tabExif);
    for (std::size_t i = 0; i < kExifColumns.size(); ++i) {
        sgEXIF->item(int(i), 0)->setText(QString::fromLatin1(
            kExifColumns[i].name.data(), qsizetype(kExifColumns[i].name.size())));
    }
    EnsureLayout(mBox.tabExif)->addWidget(sgEXIF);

    sgIPTC = MakeMetadataGrid("sgIPTC", int(kIptcItems.size()), 200, 300, true, mBox.tabIptc);
    for (std::size_t i = 0; i < kIptcItems.size(); ++i)
        sgIPTC->item(int(i), 0)->setText(QString::fromUtf8(kIptcItems[i].label));
    QVBoxLayout* iptcLayout = EnsureLayout(mBox.tabIptc);
    iptcLayout->addWidget(sgIPTC, 1);
    PanelSaveIPTC = new QWidget(mBox.tabIptc);
    PanelSaveIPTC->setObjectName(QStringLiteral("PanelSaveIPTC"));
    auto* saveLayout = new QHBoxLayout(PanelSaveIPTC);
    saveLayout->setContentsMargins(4, 4, 4, 4);
    btSaveIPTC = new QPushButton(QStringLiteral("Gravar alterações IPTC"), PanelSaveIPTC);
    btSaveIPTC->setObjectName(QStringLiteral("btSaveIPTC"));
    saveLayout->addWidget(btSaveIPTC);
    iptcLayout->addWidget(PanelSaveIPTC);
    // The save panel stays hidden until the user changes an IPTC value.
    PanelSaveIPTC->hide();

    QVBoxLayout* previewLayout = EnsureLayout(mBox.previewArea);
    PanelEXIFCanon = new QWidget(mBox.previewArea);
    PanelEXIFCanon->setObjectName(QStringLiteral("PanelEXIFCanon"));
    auto* canonLayout = new QHBoxLayout(PanelEXIFCanon);
    canonLayout->setContentsMargins(2, 2, 2, 2);
    btEXIFCanon = new QPushButton(QStringLiteral("Outros dados (CANON)"), PanelEXIFCanon);
    btEXIFCanon->setObjectName(QStringLiteral("btEXIFCanon"));
    canonLayout->addWidget(btEXIFCanon);
    previewLayout->addWidget(PanelEXIFCanon);
    PanelEXIFCanon->hide();
    PanelDecoderFailure = new DecoderFailureNotice(Qt::Vertical, mBox.previewArea);
    previewLayout->addWidget(PanelDecoderFailure);
    IEPreview = new PreviewView(mBox.previewArea);
    previewLayout->addWidget(IEPreview, 1);

    // itemChanged also fires when the code itself sets the text of a cell. mFilling and the column
    // check limit the reaction to user edits of values, and an empty mIptcFile means there is
    // nowhere to save them.
    connect(sgIPTC, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!mFilling && item->column() == 1 && !mIptcFile.isEmpty())
            PanelSaveIPTC->show();
    });
    connect(btSaveIPTC, &QPushButton::clicked, this, &DetailsPanel::saveIptc);
    // The button only emits a request carrying the file current at the time of the click; showing
    // the dialog is left to whatever receives canonDataRequested.
    connect(btEXIFCanon, &QPushButton::clicked, this, [this] { emit canonDataRequested(mFile); });
    connect(PanelDecoderFailure, &DecoderFailureNotice::readAgainClicked, this, [this] {
        if (!mFile.isEmpty())
            emit readAgainRequested(mFile);
    });
    // The rotate buttons are optional, since a container set may leave them null.
    if (mBox.rotateLeft) {
        connect(mBox.rotateLeft, &QToolButton::clicked, this,
                [this] { rotate(platform::QuarterTurn::Left); });
    }
    if (mBox.rotateRight) {
        connect(mBox.rotateRight, &QToolButton::clicked, this,
                [this] { rotate(platform::QuarterTurn::Right); });
    }
    // finished is delivered on the panel's own thread, so applyLoaded touches the widgets from the
    // GUI thread.
    connect(&mWatcher, &QFutureWatcher<std::shared_ptr<Loaded>>::finished, this,
            &DetailsPanel::applyLoaded);
    // The panel starts empty, with both rotate buttons disabled.
    clearDetails();
}

DetailsPanel::~DetailsPanel()
{
    // Waiting here keeps the panel from being destroyed while a worker read is still running.
    mWatcher.waitForFinished();
}

void DetailsPanel::setShowHistogram(bool on)
{
    mShowHistogram = on;
    // Turning the histogram on recomputes it from the picture already shown, so no new read of the
    // file is needed.
    if (on && !IEPreview->picture().isNull())
        Histograma->setHistogram(HistogramOf(IEPreview->picture()));
    else if (!on)
        Histograma->clear();
}

void DetailsPanel::clearDetails()
{
    // Any read started before this point carries a lower request number, so applyLoaded will
    // discard its result.
    ++mRequest; // a read still under way is no longer wanted
    mFilling = true;
    for (int row = 0; row < sgEXIF->rowCount(); ++row)
        sgEXIF->item(row, 1)->setText({});
    for (int row = 0; row < sgIPTC->rowCount(); ++row)
        sgIPTC->item(row, 1)->setText({});
    mFilling = false;
    PanelSaveIPTC->hide();
    PanelEXIFCanon->hide();
    PanelDecoderFailure->hide();
    Histograma->clear();
    IEPreview->clear();
    mFile.clear();
    mIptcFile.clear();
    if (mBox.sizeLine)
        mBox.sizeLine->clear();
    // Turning stays disabled until a read shows that the photo is a JPEG or TIFF that decodes.
    for (QToolButton* button : {mBox.rotateLeft, mBox.rotateRight}) {
        if (button)
            button->setEnabled(false);
    }
}

void DetailsPanel::showPhoto(const QString& file)
{
    clearDetails();
    const QFileInfo info(file);
    // The size line is filled before the worker read finishes; a missing file shows it with size
    // -1 and leaves everything else empty.
    if (mBox.sizeLine)
        mBox.sizeLine->setText(FileSizeLine(info.exists() ? info.size() : -1));
    if (!info.exists())
        return;
    mFile = file;
    mIptcFile = IptcFileFor(file);
    if (mBox.pageMeta && mBox.tabIptc) {
        const int index = mBox.pageMeta->indexOf(mBox.tabIptc);
        // The IPTC page is shown only when the photo has a file that can hold IPTC data.
        mBox.pageMeta->setTabVisible(index, !mIptcFile.isEmpty());
    }
    PanelEXIFCanon->setVisible(IsCanonRaw(file));
    // The request number, the file and the raw setting are copied into the lambda so the worker
    // reads no members of the panel.
    const int request = mRequest;
    const bool fastRaw = mFastRaw;
    emit busy(0);
    mWatcher.setFuture(
        QtConcurrent::run([request, file, fastRaw] { return Load(request, file, fastRaw); }));
}

void DetailsPanel::showMissingPhoto(const QByteArray& thumbJpeg, const QByteArray& companion)
{
    clearDetails();
    if (mBox.sizeLine)
        mBox.sizeLine->setText(QStringLiteral("(Ficheiro não presente)"));
    IEPreview->setPicture(QImage::fromData(thumbJpeg, "JPEG"));
    if (companion.isEmpty())
        return;
    // The companion is a small JPEG file of its own; the metadata reader takes files.
    QTemporaryFile copy(QDir::temp().filePath(QStringLiteral("vevez-companion-XXXXXX.jpg")));
    // The temporary name's XXXXXX is replaced with unique characters, and the file is removed when
    // copy goes out of scope. flush() makes sure every byte is on disk before the metadata reader
    // opens the file by name.
    if (!copy.open() || copy.write(companion) != companion.size() || !copy.flush())
        return;
    const QStringList values = ExifDisplayValues(ReadPhotoMetadata(copy.fileName()));
    mFilling = true;
    // The loop is bounded by both counts, so a shorter list of values leaves the remaining rows
    // empty.
    for (int row = 0; row < sgEXIF->rowCount() && row < values.size(); ++row)
        sgEXIF->item(row, 1)->setText(values[row]);
    mFilling = false;
}

void DetailsPanel::applyLoaded()
{
    const std::shared_ptr<Loaded> loaded = mWatcher.result();
    // busy(-1) is emitted before the staleness check, so even a read whose result is dropped ends
    // the busy state.
    emit busy(-1);
    if (!loaded || loaded->request != mRequest || loaded->file != mFile)
        return; // the selection moved on meanwhile
    mFilling = true;
    for (int row = 0; row < sgEXIF->rowCount() && row < loaded->exifValues.size(); ++row)
        sgEXIF->item(row, 1)->setText(loaded->exifValues[row]);
    mFilling = false;
    // The IPTC grid is filled only when the photo has an IPTC file; otherwise its page is hidden.
    if (!mIptcFile.isEmpty())
        fillIptc(loaded->metadata);
    IEPreview->setPicture(loaded->preview);
    if (!loaded->decoderFailure.isEmpty())
        PanelDecoderFailure->showReason(loaded->decoderFailure);
    if (mShowHistogram)
        Histograma->setHistogram(loaded->histogram);
    if (mBox.sizeLine && loaded->size.isValid()) {
        mBox.sizeLine->setText(
            FullSizeLine(loaded->size.width(), loaded->size.height(), loaded->dpi, loaded->bytes));
    }
    // Only a JPEG or TIFF whose preview actually decoded may be turned.
    const bool turnable = IsJpegOrTiff(mFile) && !loaded->preview.isNull();
    for (QToolButton* button : {mBox.rotateLeft, mBox.rotateRight}) {
        if (button)
            button->setEnabled(turnable);
    }
    emit photoShown(mFile);
}

void DetailsPanel::fillIptc(const PhotoMetadata& metadata)
{
    mFilling = true;
    for (std::size_t i = 0; i < kIptcItems.size(); ++i)
        sgIPTC->item(int(i), 1)->setText(metadata.iptc[i]);
    mFilling = false;
    PanelSaveIPTC->hide();
}

void DetailsPanel::saveIptc()
{
    if (mIptcFile.isEmpty())
        return;
    QStringList cells;
    for (int row = 0; row < sgIPTC->rowCount(); ++row)
        cells << sgIPTC->item(row, 1)->text();
    QString error;
    // When saving fails, the save panel stays visible so the user can try again.
    if (!SaveIptcCells(mIptcFile, cells, &error)) {
        report(QMessageBox::Warning, error);
        return;
    }
    PanelSaveIPTC->hide();
    emit iptcSaved(mIptcFile);
}

void DetailsPanel::rotate(platform::QuarterTurn turn)
{
    if (mFile.isEmpty() || !IsJpegOrTiff(mFile))
        return;
    const QString file = mFile;
    emit busy(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    // Without a catalogue, a default-constructed QSqlDatabase is passed in place of the
    // catalogue's database.
    const bool ok = RotatePhotoAndIndex(mCatalogue ? mCatalogue->database() : QSqlDatabase(), file,
                                        turn, &error);
    QApplication::restoreOverrideCursor();
    emit busy(-1);
    // An error text that comes with success is shown as a warning; one that comes with failure is
    // shown as critical.
    if (!error.isEmpty())
        report(ok ? QMessageBox::Warning : QMessageBox::Critical, error);
    if (!ok)
        return;
    // The turned file is read again from scratch, so the preview, the grids and the size line
    // describe it before photoRotated is emitted.
    showPhoto(file);
    emit photoRotated(file, turn == platform::QuarterTurn::Right);
}

void DetailsPanel::report(QMessageBox::Icon icon, const QString& text)
{
    // A sink set through setMessageSink takes every message; without one, a modal box opens on the
    // preview area's window.
    if (mMessage) {
        mMessage(icon, text);
        return;
    }
    QWidget* window = mBox.previewArea ? mBox.previewArea->window() : nullptr;
    QMessageBox box(icon, QStringLiteral("Vevez"), text, QMessageBox::Ok, window);
    box.exec();
}

} // namespace vevez
