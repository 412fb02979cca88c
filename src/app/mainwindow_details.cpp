// The details column of the main window: the selected photo's grids, histogram and
// preview follow the selection in IVThumb; the view switches attach the histogram.

#include "mainwindow.h"

#include "browse/canon/tfcanonmaker.h"
#include "browse/currentlisting.h"
#include "browse/details/detailspanel.h"
#include "browse/details/photodetails.h"
#include "browse/folderlisting.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "catalogue/photoindex.h"
#include "core/settings.h"
#include "favourites/favourites.h"
#include "messages.h"
#include "platform/decoderpool.h"
#include "platform/photorotation.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

namespace vevez {

void TFMain::BuildDetailsPanel()
{
    DetailsContainers box;
    box.panelHist = PanelHist;
    box.pageMeta = PageMeta;
    box.tabExif = TEXIF;
    box.tabIptc = TIPTC;
    box.previewArea = PanelPreviewImage;
    box.rotateLeft = btRotateLeft;
    box.rotateRight = btRotateRight;
    box.sizeLine = lbPreviewSize;
    MarkCommandReady(btRotateLeft);
    MarkCommandReady(btRotateRight);
    mDetails = new DetailsPanel(box, &mCatalogue, this);
    // The program's own boxes, so failed turns and IPTC saves (a full disk, a locked file)
    // look like every other message and can be answered by tests.
    mDetails->setMessageSink(
        [this](QMessageBox::Icon icon, const QString& text) { ShowMessage(this, icon, text); });
    lbPreviewSize->setText(QStringLiteral("0x0 - 0,0Mb"));

    clearDetailsHook = [this] { mDetails->clearDetails(); };
    connect(IVThumb->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFMain::ShowSelectedPhoto);
    connect(mnuHistograma, &QAction::triggered, this,
            [this] { mDetails->setShowHistogram(mnuHistograma->isChecked()); });
    connect(mDetails, &DetailsPanel::busy, this, [this](int percent) {
        PBar->setVisible(percent >= 0);
        PBar->setValue(std::max(percent, 0));
    });
    connect(mDetails, &DetailsPanel::canonDataRequested, this, [this](const QString& file) {
        if (canonDataHook)
            canonDataHook(file);
    });
    // "Outros dados (CANON)": the Canon window lives as long as this one and reads the
    // photo shown in the column each time it is shown.
    FCanonMaker = new TFCanonMaker(this);
    FCanonMaker->setObjectName(QStringLiteral("FCanonMaker"));
    canonDataHook = [this](const QString& file) {
        FCanonMaker->setFile(file);
        FCanonMaker->exec();
    };
    MarkCommandReady(mDetails->btEXIFCanon);
    // The turned photo's cells turn with it, in whatever view shows them; the view
    // itself stays as it is.
    connect(mDetails, &DetailsPanel::photoRotated, this, &TFMain::TurnCellsOf);
    connect(mDetails, &DetailsPanel::readAgainRequested, this,
            [this](const QString& file) { ReadPhotoAgain(file); });
}

void TFMain::ReadPhotoAgain(const QString& file, bool forget)
{
    if (forget)
        platform::ForgetDecoderFailure(file);
    const QFileInfo info(file);
    if (!info.isFile())
        return;
    auto* reading = new QFutureWatcher<IndexEntry>(this);
    connect(reading, &QFutureWatcher<IndexEntry>::finished, this, [this, reading, file, forget] {
        reading->deleteLater();
        IndexEntry entry = reading->result();
        if (!entry.exists)
            return;
        if (entry.thumbJpeg.isEmpty() && forget) {
            const auto reason = platform::KnownDecoderFailure(file);
            ShowMessage(this, QMessageBox::Warning,
                        QStringLiteral("A foto \"%1\" continua a não poder ser lida.\n%2")
                            .arg(QFileInfo(file).fileName(),
                                 reason ? platform::DecoderFailureMessage(*reason)
                                        : QStringLiteral("A imagem está danificada.")));
        } else if (!entry.thumbJpeg.isEmpty()) {
            mCurrentListing->replaceThumbnail(file, entry.thumbJpeg);
            // The index serves the photo from now on as it was read now.
            QString error;
            if (mCatalogue.isOpen() &&
                !StoreIndexEntry(mCatalogue.database(), std::move(entry), &error))
                qWarning("Index row of a photo read again not written: %s", qPrintable(error));
        }
        if (mDetails && mDetails->currentFile() == file)
            mDetails->showPhoto(file);
    });
    const bool fastRaw = mFastRaw;
    reading->setFuture(QtConcurrent::run([info, fastRaw] {
        IndexEntryOptions options;
        options.fastRaw = fastRaw;
        return MakeIndexEntry(info.absolutePath(), info.fileName(), info.size(),
                              ModificationTimeUtc(info), options);
    }));
}

QString TFMain::CellFile(int row) const
{
    if (!IVThumb || !mCurrentListing || row < 0 || row >= IVThumb->thumbModel()->rowCount() ||
        mCurrentListing->kind() == ViewKind::InternetFavourites)
        return {};
    return IVThumb->thumbModel()->cell(row).fileName;
}

void TFMain::TurnCellsOf(const QString& file, bool clockwise)
{
    const platform::QuarterTurn turn =
        clockwise ? platform::QuarterTurn::Right : platform::QuarterTurn::Left;
    ThumbModel* model =
        mCurrentListing->resultsShown() ? IVThumbFExif->thumbModel() : IVThumb->thumbModel();
    const QList<int> rows = mCurrentListing->rowsOf(file);
    if (rows.isEmpty())
        return;
    const QByteArray turned = platform::RotateJpegBytes(model->jpeg(rows.first()), turn);
    if (turned.isEmpty())
        return;
    mCurrentListing->replaceThumbnail(file, turned);
    if (mCurrentListing->kind() == ViewKind::LocalFavourites && !mCurrentListing->resultsShown()) {
        // The favourite keeps the turned thumbnail for the next time it is listed.
        const ThumbCell& cell = model->cell(rows.first());
        QString error;
        if (!ReplaceFavouriteThumbnails(mCatalogue.database(), cell.topText, cell.bottomText,
                                        turned, &error))
            qWarning("Favourite thumbnail not turned: %s", qPrintable(error));
    }
}

void TFMain::ShowSelectedPhoto()
{
    if (!mDetails || !mCurrentListing)
        return;
    if (mCurrentListing->resultsShown()) {
        const QStringList files = mCurrentListing->selectedFiles();
        IVThumbFExifImageSelect(files.size() == 1 ? files.first() : QString());
        return;
    }
    const QModelIndexList selected = IVThumb->selectionModel()->selectedIndexes();
    if (selected.size() != 1)
        return; // a second cell picked with Ctrl leaves the panel as it was
    const int row = selected.first().row();
    const QString file = CellFile(row);
    if (file.isEmpty() || file == mDetails->currentFile())
        return;
    mCurrentThumb = row;
    if (PagC->currentWidget() == TSFav && PageFav->currentWidget() == TSFav_Net)
        return;
    if (!PrepareDetailsColumn())
        return;
    if (mCurrentListing->kind() == ViewKind::LocalFavourites && !QFileInfo::exists(file)) {
        // The photo's disk is not there: what the favourite keeps of it is shown.
        const ThumbCell& cell = IVThumb->thumbModel()->cell(row);
        mDetails->showMissingPhoto(cell.jpeg,
                                   PhotoFavouriteCompanion(mCatalogue.database(),
                                                           mCurrentListing->place().toInt(),
                                                           cell.topText, cell.bottomText));
        return;
    }
    mDetails->showPhoto(file);
}

bool TFMain::PrepareDetailsColumn()
{
    if (!mShowExif)
        return false; // the column is hidden
    btPS->setEnabled(mExternalEditor && IsCommandReady(btPS));
    if (PanelEXIF->width() < 10) {
        // The column opens at its remembered width the first time a photo is shown.
        PageMeta->setCurrentWidget(TEXIF);
        const int width = MetadataColumnWidth(
            ReadSetting(mSettingsFile, QStringLiteral("EXIF"), QStringLiteral("LengthEXIF")));
        const QList<int> sizes = SplitEXIF->sizes();
        SplitEXIF->setSizes({std::max(1, sizes.value(0) + sizes.value(1) - width), width});
        const QList<int> inner = exifSplitter->sizes();
        if (inner.size() == 2)
            exifSplitter->setSizes(
                {std::max(1, inner[0] + inner[1] - mHeightPreview), mHeightPreview});
    }
    mDetails->setFastRaw(mFastRaw);
    mDetails->setShowHistogram(mShowHist);
    return true;
}

} // namespace vevez
