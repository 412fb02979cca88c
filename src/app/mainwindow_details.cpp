// The details column of the main window: the selected photo's grids, histogram and
// preview follow the selection in IVThumb; the view switches attach the histogram.

#include "mainwindow.h"

#include "browse/canon/tfcanonmaker.h"
#include "browse/details/detailspanel.h"
#include "browse/details/photodetails.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "core/settings.h"
#include "messages.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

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
    // The listing serves the turned photo from its refreshed index row.
    connect(mDetails, &DetailsPanel::photoRotated, this, [this] {
        if (!mChronological && !mCurrentFolder.isEmpty())
            ListFolder(mCurrentFolder);
    });
}

QString TFMain::CellFile(int row) const
{
    if (!IVThumb || row < 0 || row >= IVThumb->thumbModel()->rowCount())
        return {};
    const ThumbCell& cell = IVThumb->thumbModel()->cell(row);
    // Local favourites keep the folder in the top text and the bare name in the cell.
    if (PagC->currentWidget() == TSFav && !cell.topText.isEmpty())
        return QDir(cell.topText).filePath(cell.fileName);
    return cell.fileName;
}

void TFMain::ShowSelectedPhoto()
{
    const QModelIndexList selected = IVThumb->selectionModel()->selectedIndexes();
    if (selected.size() != 1)
        return; // a second cell picked with Ctrl leaves the panel as it was
    const QString file = CellFile(selected.first().row());
    if (file.isEmpty() || file == mDetails->currentFile())
        return;
    mCurrentThumb = selected.first().row();
    if (!mShowExif)
        return; // the column is hidden
    if (PagC->currentWidget() == TSFav && PageFav->currentWidget() == TSFav_Net)
        return;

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
    mDetails->showPhoto(file);
}

} // namespace vevez
