/*
 * Builds the panel that lists the photos found by the EXIF searches: a dark title bar with the
 * count and a close button, above a ThumbView whose model holds one ThumbCell per hit. Disk hits
 * arrive with their pictures and JPEG bytes through appendFiles. Catalogue hits go through
 * listIndexHits, which first installs a JPEG source on the model and then adds the rows whose
 * files exist, in groups, under a progress window. Selection and double-click in the view become
 * the hitSelected and hitActivated signals, which carry file paths.
 */
#include "findexifresults.h"

#include "browse/thumbview.h"
#include "catalogue/photometadata.h"
#include "platform/imagereader.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace vevez::search {

// For example, (12, false) gives " 12 fotos.", and (12, true) adds the interrupted notice after
// two spaces.
QString ResultsTitle(int count, bool interrupted)
{
    return u' ' + QString::number(count) +
           (interrupted ? QStringLiteral(" fotos.  Leitura interrompida pelo utilizador!")
                        : QStringLiteral(" fotos."));
}

FindExifResults::FindExifResults(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelFindEXIF"));
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PanelTitFindEXIF"));
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, QColor(40, 40, 40));
    bar->setPalette(barPalette);
    mTitle = new QLabel(bar);
    mTitle->setObjectName(QStringLiteral("FindEXIFTitulo"));
    mTitle->setStyleSheet(QStringLiteral("color: yellow; font-weight: bold;"));
    mClose = new QPushButton(QStringLiteral("Fechar"), bar);
    mClose->setObjectName(QStringLiteral("btCloseFExif"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    barLayout->addWidget(mTitle, 1);
    barLayout->addWidget(mClose);

    mView = new ThumbView(this);
    mView->setObjectName(QStringLiteral("IVThumbFExif"));
    mView->setSelectionColor(Qt::red);
    mView->thumbDelegate()->setPathCaptions(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(mView, 1);

    // Close and context-menu requests are passed on unchanged for the owner to handle.
    connect(mClose, &QPushButton::clicked, this, &FindExifResults::closeRequested);
    connect(mView, &ThumbView::menuRequested, this, &FindExifResults::menuRequested);
    // Emits the path only when exactly one cell is selected; no selection or several selected
    // cells emit an empty string.
    connect(mView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QList<int> rows = mView->selectedRows();
        emit hitSelected(rows.size() == 1 ? mView->thumbModel()->cell(rows.front()).fileName
                                          : QString());
    });
    // Emits the full list and the clicked row only when that file still exists on disk; an
    // out-of-range row gets an empty path from value(), which fails the check.
    connect(mView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const QStringList all = files();
        if (index.isValid() && QFileInfo::exists(all.value(index.row())))
            emit hitActivated(all, index.row());
    });
}

void FindExifResults::clear()
{
    mView->thumbModel()->clear();
}

int FindExifResults::count() const
{
    return mView->thumbModel()->rowCount();
}

// Paths in model row order, the order that hitActivated's index refers to.
QStringList FindExifResults::files() const
{
    QStringList list;
    const ThumbModel* model = mView->thumbModel();
    for (int i = 0; i < model->rowCount(); ++i)
        list << model->cell(i).fileName;
    return list;
}

QStringList FindExifResults::selectedFiles() const
{
    QStringList list;
    for (int row : mView->selectedRows())
        list << mView->thumbModel()->cell(row).fileName;
    return list;
}

// An index hit keeps its stored JPEG and uses aux as sourceKey, the key that the JPEG source and
// its cache look up later. The full path is also the caption.
ThumbCell FindExifResults::indexHitCell(const IndexHit& hit)
{
    ThumbCell cell;
    cell.fileName = hit.fullPath();
    cell.bottomText = cell.fileName;
    cell.jpeg = hit.thumb;
    cell.sourceKey = hit.aux;
    return cell;
}

// The lambda captures only the connection name and looks the database up on each call without
// opening it. The cache is shared through the shared_ptr and lives as long as the model keeps the
// source.
void FindExifResults::readThumbnailsFrom(const QSqlDatabase& db)
{
    // Rows without a stored thumbnail get one from the file, made once.
    auto fromFiles = std::make_shared<QHash<qint64, QByteArray>>();
    const QString connection = db.connectionName();
    mView->thumbModel()->setJpegSource([connection, fromFiles](const ThumbCell& cell) {
        // A thumbnail already made from the file is reused without touching the database.
        if (auto made = fromFiles->constFind(cell.sourceKey); made != fromFiles->cend())
            return *made;
        const QSqlDatabase db = QSqlDatabase::database(connection, false);
        // A closed connection counts as no stored thumbnail, so the picture is read from the file
        // instead.
        QByteArray jpeg = db.isOpen() ? ReadIndexThumbnail(db, cell.sourceKey) : QByteArray();
        if (jpeg.isEmpty()) {
            const QImage picture =
                platform::LoadWithImageLibrary(cell.fileName, {160, false, true});
            jpeg = picture.isNull() ? QByteArray() : EncodeThumbnail(picture);
            // The result is cached even when empty (an unreadable file), so the file isn't read
            // again for that key.
            fromFiles->insert(cell.sourceKey, jpeg);
        }
        return jpeg;
    });
}

void FindExifResults::appendFiles(const QList<FoundFile>& found)
{
    QList<ThumbCell> cells;
    cells.reserve(found.size());
    for (const FoundFile& hit : found) {
        ThumbCell cell;
        cell.fileName = hit.file;
        cell.bottomText = hit.file;
        cell.picture = hit.picture;
        cell.jpeg = hit.jpeg;
        cells.append(std::move(cell));
    }
    mView->thumbModel()->append(cells);
}

int FindExifResults::listIndexHits(const QSqlDatabase& db, const std::vector<IndexHit>& hits,
                                   bool* cancelled)
{
    *cancelled = false;
    // Installed before any cell is appended, so cells drawn during the loop already have a source.
    readThumbnailsFrom(db);
    const int total = int(hits.size());
    QProgressDialog progress(QStringLiteral("A ler fotos. Aguarde um momento..."),
                             QStringLiteral("Cancelar"), 0, total, window());
    progress.setObjectName(QStringLiteral("FProgressFindEXIF"));
    progress.setWindowTitle(QStringLiteral("Vevez"));
    progress.setWindowModality(Qt::WindowModal);
    // The progress window appears only when the work lasts longer than 400 ms.
    progress.setMinimumDuration(400);
    // Repaints stay off through the loop and come back on afterwards, after a cancel as well.
    mView->setUpdatesEnabled(false);
    int listed = 0;
    // The cells go in a few hundred at a time, with the window's events run between the
    // groups (so "Cancelar" works): one insertion and one turn of the loop per row cost
    // far more than the rows themselves.
    constexpr int kGroup = 256;
    QList<ThumbCell> cells;
    // For example, 600 hits run as groups 0–255, 256–511 and 512–599. A cancel seen after a group
    // stops before the next one, and the groups already listed stay.
    for (int i = 0; i < total && !*cancelled; i += kGroup) {
        const int end = std::min(total, i + kGroup);
        cells.clear();
        for (int k = i; k < end; ++k) {
            const IndexHit& hit = hits[size_t(k)];
            // When present is set, it tells whether the file exists and saves a disk check;
            // otherwise the file is tested on disk.
            if (hit.present ? *hit.present : QFileInfo::exists(hit.fullPath()))
                cells.append(indexHitCell(hit));
        }
        mView->thumbModel()->append(cells);
        // listed counts only appended cells, so hits whose files are missing bring it below total.
        listed += int(cells.size());
        // Progress follows the hits examined, not the cells listed.
        progress.setValue(end);
        QApplication::processEvents();
        if (progress.wasCanceled())
            *cancelled = true;
    }
    mView->setUpdatesEnabled(true);
    setTitle(listed, *cancelled);
    return listed;
}

void FindExifResults::setTitle(int count, bool interrupted)
{
    mTitle->setText(ResultsTitle(count, interrupted));
}

QString FindExifResults::title() const
{
    return mTitle->text();
}

} // namespace vevez::search
