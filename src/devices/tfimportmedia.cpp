/*
 * Runs the import dialog: it scans a source for files, shows each one found as a thumbnail, and
 * copies the selected ones into a destination folder. The first show restores the window's
 * placement and the last destination choices, then starts an ImportScan on the given source or on
 * the folder in SourceFolder. The scan's signals fill the size map, the counters and the thumbnail
 * view, and its end reveals the selection and import buttons with every file selected. The import
 * button checks the destination, name mask, selection and free space, then hands an ImportPlan to
 * the ImportJob, whose end is reported by ImportFinished. A complete import records
 * DestinationFolder, saves the settings and closes the dialog as accepted.
 */
#include "tfimportmedia.h"

#include "browse/thumbview.h"
#include "core/settings.h"
#include "importnaming.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vevez::devices {
namespace {

// Settings section for the destination choices, which FormShow reads and writeSettings stores.
const QString kSection = QStringLiteral("Import");
// The window placement is kept in its own file in the settings file's folder.
const QString kPlacementFile = QStringLiteral("impquira.ini");
const QString kPlacementSection = QStringLiteral("pos");
// Grey look for the name mask fields while they are disabled; rgNomesClick switches them to white.
const QString kGreyFields = QStringLiteral("background-color: silver;");

// An object name is set only when one is given, for the labels the code uses again later.
QLabel* MakeLabel(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Not auto-default, so pressing Enter in a line edit does not click one of these buttons.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TFImportMedia::TFImportMedia(const QString& iniFileName, QWidget* parent)
    : QDialog(parent), mIniFileName(iniFileName)
{
    setObjectName(QStringLiteral("FImportMedia"));
    setWindowTitle(QStringLiteral("Importar ficheiros"));
    setMinimumSize(780, 532);
    resize(780, 532);

    auto* layout = new QVBoxLayout(this);
    PageC = new QTabWidget(this);
    PageC->setObjectName(QStringLiteral("PageC"));
    layout->addWidget(PageC, 1);

    TS1 = new QWidget(PageC);
    TS1->setObjectName(QStringLiteral("TS1"));
    auto* ts1Layout = new QVBoxLayout(TS1);
    IVThbImp = new ThumbView(TS1);
    IVThbImp->setObjectName(QStringLiteral("IVThbImp"));
    // Thumbnails are 100 pixels, matching ImportScan's default side. Multi-selection makes each
    // click toggle a single file.
    IVThbImp->setThumbnailSize(100);
    IVThbImp->setSelectionColor(Qt::red);
    IVThbImp->setSelectionMode(QAbstractItemView::MultiSelection);
    IVThbImp->setStyleSheet(QStringLiteral(
        "QListView { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 black, "
        "stop:1 #000040); }"));
    ts1Layout->addWidget(IVThbImp);
    PageC->addTab(TS1, QStringLiteral("Ficheiros encontrados"));

    TS2 = new QWidget(PageC);
    TS2->setObjectName(QStringLiteral("TS2"));
    auto* ts2Layout = new QVBoxLayout(TS2);
    auto* destino = new QGroupBox(QStringLiteral(" Destino "), TS2);
    auto* destinoLayout = new QGridLayout(destino);
    edPastaBase = new QLineEdit(QStringLiteral("c:\\"), destino);
    edPastaBase->setObjectName(QStringLiteral("edPastaBase"));
    btPastaBase = new QToolButton(destino);
    btPastaBase->setObjectName(QStringLiteral("btPastaBase"));
    btPastaBase->setText(QStringLiteral("..."));
    edPasta = new QComboBox(destino);
    edPasta->setObjectName(QStringLiteral("edPasta"));
    // The order of these entries matters: the index is cast to FolderNaming in edPastaChange and
    // btImportarClick.
    edPasta->addItems({QStringLiteral(" Data actual"), QStringLiteral(" Data actual + Nome"),
                       QStringLiteral(" Apenas o Nome")});
    edNome = new QLineEdit(destino);
    edNome->setObjectName(QStringLiteral("edNome"));
    lbNome = MakeLabel(QStringLiteral("Nome adicional da pasta"), destino, "lbNome");
    destinoLayout->addWidget(MakeLabel(QStringLiteral("Pasta base"), destino), 0, 0);
    destinoLayout->addWidget(edPastaBase, 0, 1);
    destinoLayout->addWidget(btPastaBase, 0, 2);
    destinoLayout->addWidget(MakeLabel(QStringLiteral("Nome da pasta"), destino), 1, 0);
    destinoLayout->addWidget(edPasta, 1, 1, 1, 2);
    destinoLayout->addWidget(lbNome, 2, 0);
    destinoLayout->addWidget(edNome, 2, 1, 1, 2);
    ts2Layout->addWidget(destino);

    auto* nomes = new QGroupBox(QStringLiteral(" Nomes dos ficheiros "), TS2);
    auto* nomesLayout = new QHBoxLayout(nomes);
    rgNomes = new QGroupBox(nomes);
    rgNomes->setObjectName(QStringLiteral("rgNomes"));
    auto* rgLayout = new QVBoxLayout(rgNomes);
    rbOriginais = new QRadioButton(QStringLiteral("Usar nomes originais"), rgNomes);
    rbOriginais->setObjectName(QStringLiteral("rbOriginais"));
    rbAlterar = new QRadioButton(QStringLiteral("Alterar nomes"), rgNomes);
    rbAlterar->setObjectName(QStringLiteral("rbAlterar"));
    rgLayout->addWidget(rbOriginais);
    rgLayout->addWidget(rbAlterar);
    nomesLayout->addWidget(rgNomes);
    gbNomes = new QGroupBox(nomes);
    gbNomes->setObjectName(QStringLiteral("gbNomes"));
    auto* gbLayout = new QGridLayout(gbNomes);
    edMascara = new QLineEdit(QStringLiteral("Foto_#"), gbNomes);
    edMascara->setObjectName(QStringLiteral("edMascara"));
    auto* hash = MakeLabel(QStringLiteral("#"), gbNomes);
    QFont bold = hash->font();
    bold.setBold(true);
    hash->setFont(bold);
    edSeqName = new QSpinBox(gbNomes);
    edSeqName->setObjectName(QStringLiteral("edSeqName"));
    // The sequence can start at any value from 0 to 999999999.
    edSeqName->setRange(0, 999999999);
    edSeqName->setValue(1);
    gbLayout->addWidget(MakeLabel(QStringLiteral("Máscara de nomes"), gbNomes), 0, 0);
    gbLayout->addWidget(edMascara, 0, 1, 1, 3);
    gbLayout->addWidget(hash, 1, 0);
    gbLayout->addWidget(MakeLabel(QStringLiteral("= sequência numérica, iniciada em"), gbNomes), 1,
                        1);
    gbLayout->addWidget(edSeqName, 1, 2);
    nomesLayout->addWidget(gbNomes, 1);
    ts2Layout->addWidget(nomes);

    auto* importar = new QGroupBox(QStringLiteral(" Importar "), TS2);
    auto* importarLayout = new QGridLayout(importar);
    lbSel = MakeLabel(QString(), importar, "lbSel");
    lbEspacoNec = MakeLabel(QString(), importar, "lbEspacoNec");
    lbName = MakeLabel(QString(), importar, "lbName");
    pbar = new QProgressBar(importar);
    pbar->setObjectName(QStringLiteral("pbar"));
    btImportar = MakeButton(QStringLiteral("Importar ficheiros!"), "btImportar", importar);
    importarLayout->addWidget(
        MakeLabel(QStringLiteral("Total de ficheiros selecionados:"), importar), 0, 0);
    importarLayout->addWidget(lbSel, 0, 1);
    importarLayout->addWidget(MakeLabel(QStringLiteral("Espaço necessário no destino:"), importar),
                              1, 0);
    importarLayout->addWidget(lbEspacoNec, 1, 1);
    importarLayout->addWidget(lbName, 2, 0, 1, 3);
    importarLayout->addWidget(pbar, 3, 0, 1, 2);
    importarLayout->addWidget(btImportar, 3, 2);
    ts2Layout->addWidget(importar);
    ts2Layout->addStretch(1);
    PageC->addTab(TS2, QStringLiteral("Importação"));

    auto* bottom = new QHBoxLayout;
    // Labels parented directly to the dialog form the bottom row that PageCChange shows only on
    // the files tab.
    lbTotF = MakeLabel(QStringLiteral("0"), this, "lbTotF");
    lbMB = MakeLabel(QStringLiteral("0.0 Kb"), this, "lbMB");
    btNenhum = MakeButton(QStringLiteral("Nenhum"), "btNenhum", this);
    btTodos = MakeButton(QStringLiteral("Todos"), "btTodos", this);
    btCancelar = MakeButton(QStringLiteral("Cancelar"), "btCancelar", this);
    btClose = MakeButton(QStringLiteral("Fechar"), "btClose", this);
    auto* lbTotFCaption = MakeLabel(QStringLiteral("Total de ficheiros encontrados:"), this);
    auto* lbMBCaption = MakeLabel(QStringLiteral("Espaço ocupado:"), this);
    for (QWidget* widget : {static_cast<QWidget*>(lbTotFCaption), static_cast<QWidget*>(lbTotF),
                            static_cast<QWidget*>(lbMBCaption), static_cast<QWidget*>(lbMB)})
        bottom->addWidget(widget);
    bottom->addStretch(1);
    for (QPushButton* button : {btNenhum, btTodos, btCancelar, btClose})
        bottom->addWidget(button);
    layout->addLayout(bottom);
    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(true);
    mPanels[0] = new QLabel(QStringLiteral("Vevez"), SB);
    mPanels[1] = new QLabel(SB);
    SB->addWidget(mPanels[0]);
    SB->addWidget(mPanels[1], 1);
    layout->addWidget(SB);

    // Default message box: modal, titled Vevez, and returning the button pressed. say() always
    // calls this function, so it can be replaced to answer without a window.
    message = [this](QMessageBox::Icon icon, const QString& text,
                     QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, QStringLiteral("Vevez"), text, buttons, this);
        return QMessageBox::StandardButton(box.exec());
    };
    // Opening the destination after a complete import is replaceable, and ImportFinished skips it
    // when it is empty.
    explore = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    // Replaceable folder chooser; an empty result means the choice was cancelled.
    chooseBase = [this](const QString& current) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta base"), current);
    };

    // FormCreate.
    edPasta->setCurrentIndex(0);
    // Starting state: the extra name, file name, progress bar and Fechar are hidden, and original
    // names are chosen, so the mask fields start disabled and grey.
    edNome->hide();
    lbNome->hide();
    lbName->hide();
    btClose->hide();
    pbar->hide();
    PageC->setCurrentWidget(TS1);
    rbOriginais->setChecked(true);
    gbNomes->setEnabled(false);
    edMascara->setStyleSheet(kGreyFields);
    edSeqName->setStyleSheet(kGreyFields);

    connect(PageC, &QTabWidget::currentChanged, this, &TFImportMedia::PageCChange);
    // Toggling one radio button also toggles the other, so this one connection covers both
    // choices.
    connect(rbOriginais, &QRadioButton::toggled, this, &TFImportMedia::rgNomesClick);
    connect(edPasta, &QComboBox::currentIndexChanged, this, &TFImportMedia::edPastaChange);
    connect(btTodos, &QPushButton::clicked, this, [this] { IVThbImp->selectAll(); });
    connect(btNenhum, &QPushButton::clicked, this, [this] { IVThbImp->clearSelection(); });
    connect(btCancelar, &QPushButton::clicked, this, &TFImportMedia::btCancelarClick);
    connect(btClose, &QPushButton::clicked, this, &TFImportMedia::close);
    connect(btImportar, &QPushButton::clicked, this, &TFImportMedia::btImportarClick);
    connect(btPastaBase, &QToolButton::clicked, this, [this] {
        const QString chosen = chooseBase(edPastaBase->text().trimmed());
        // A cancelled folder dialog leaves the field as it was; a chosen folder is shown with
        // native separators.
        if (!chosen.isEmpty())
            edPastaBase->setText(QDir::toNativeSeparators(chosen));
    });

    connect(&mScan, &ImportScan::folderEntered, this,
            [this](const QString& folder) { mPanels[1]->setText(folder); });
    // Each batch adds to the running count and byte total and records each file's size by path;
    // mSizes later feeds selectedBytes and the sizes in the import plan.
    connect(&mScan, &ImportScan::filesFound, this, [this](const QList<FoundFile>& files) {
        for (const FoundFile& file : files) {
            ++mFoundCount;
            mTotalBytes += double(file.size);
            mSizes.insert(file.path, file.size);
        }
        lbTotF->setText(QString::number(mFoundCount));
        lbMB->setText(ImportSizeText(mTotalBytes));
    });
    // Cells arrive in the order the files were found, so rows follow discovery order.
    connect(&mScan, &ImportScan::thumbnailsReady, this,
            [this](const QList<ThumbCell>& cells) { IVThbImp->thumbModel()->append(cells); });
    connect(&mScan, &ImportScan::finished, this, &TFImportMedia::ScanFinished);
    // The total argument is ignored, because btImportarClick sets the bar's range once.
    connect(&mJob, &ImportJob::progress, this, [this](int done, int, const QString& copy) {
        pbar->setValue(done);
        if (!copy.isEmpty())
            lbName->setText(QDir::toNativeSeparators(copy));
    });
    connect(&mJob, &ImportJob::finished, this, &TFImportMedia::ImportFinished);
}

TFImportMedia::~TFImportMedia()
{
    // Asks both background tasks to stop as the dialog goes away.
    mScan.cancel();
    mJob.cancel();
}

QMessageBox::StandardButton TFImportMedia::say(QMessageBox::Icon icon, const QString& text,
                                               QMessageBox::StandardButtons buttons)
{
    return message(icon, text, buttons);
}

void TFImportMedia::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Placement, settings and the scan are handled on the first show only.
    if (mShown)
        return;
    mShown = true;
    // The placement of the last time, when it still fits a screen.
    const QString placement = QFileInfo(mIniFileName).absoluteDir().filePath(kPlacementFile);
    // Missing values read back as -1 and INT_MIN, which skip the resize and the move.
    const int w = ReadSettingInt(placement, kPlacementSection, QStringLiteral("Width"), -1);
    const int h = ReadSettingInt(placement, kPlacementSection, QStringLiteral("Height"), -1);
    const int left = ReadSettingInt(placement, kPlacementSection, QStringLiteral("Left"), INT_MIN);
    const int top = ReadSettingInt(placement, kPlacementSection, QStringLiteral("Top"), INT_MIN);
    // A stored size below the minimum is raised to it: 600x400 becomes 780x532.
    if (w > 0 && h > 0)
        resize(std::max(w, 780), std::max(h, 532));
    // The point 20 pixels inside the stored corner must lie on some screen, so a corner left on a
    // screen that is gone leaves the window where the system placed it.
    if (left != INT_MIN && top != INT_MIN &&
        QGuiApplication::screenAt(QPoint(left, top) + QPoint(20, 20)))
        move(left, top);
    FormShow();
}

void TFImportMedia::FormShow()
{
    QString base = ReadSetting(mIniFileName, kSection, QStringLiteral("BaseDir"));
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    edPastaBase->setText(base);
    const int naming = ReadSettingInt(mIniFileName, kSection, QStringLiteral("BaseNomeIdx"), 0);
    // A stored index outside the combo's range falls back to 0: with three entries, 5 gives 0.
    edPasta->setCurrentIndex(naming >= 0 && naming < edPasta->count() ? naming : 0);
    edNome->setText(ReadSetting(mIniFileName, kSection, QStringLiteral("NomeAdicional")));
    QString mask = ReadSetting(mIniFileName, kSection, QStringLiteral("Mascara"));
    edMascara->setText(mask.isEmpty() ? QStringLiteral("Fotos_#") : mask);
    // Called directly because setting an index equal to the current one emits no
    // currentIndexChanged, and the extra name fields must match the restored choice.
    edPastaChange();

    // Counters and sizes are reset before the scan fills them; while scanning, Cancelar is the
    // only one of these buttons shown.
    mFoundCount = 0;
    mTotalBytes = 0;
    mSizes.clear();
    btClose->hide();
    btImportar->hide();
    btTodos->hide();
    btNenhum->hide();
    btCancelar->show();
    // A source with a walk function takes precedence; otherwise the folder in SourceFolder is
    // walked on disk.
    const ScanSource scanned = source.walk ? source : FolderSource(SourceFolder);
    mPanels[1]->setText(SourceFolder);
    mScan.start(scanned);
}

void TFImportMedia::ScanFinished(bool cancelled, const QString& error)
{
    const bool any = IVThbImp->model()->rowCount() > 0;
    btImportar->setVisible(any);
    btTodos->setVisible(any);
    btNenhum->setVisible(any);
    btClose->show();
    btCancelar->hide();
    IVThbImp->selectAll();
    mPanels[1]->clear();
    // Cancellation takes precedence over an error; the error text is the one the walk reported.
    if (cancelled) {
        QApplication::beep();
        say(QMessageBox::Warning, QStringLiteral("Importação de ficheiros cancelada!"));
    } else if (!error.isEmpty()) {
        QApplication::beep();
        say(QMessageBox::Warning, error);
    }
}

void TFImportMedia::btCancelarClick()
{
    // Importar only appears once the scan has ended, so Cancelar stops the job when one is running
    // and the scan otherwise.
    if (mJob.isRunning())
        mJob.cancel();
    else
        mScan.cancel();
}

QList<int> TFImportMedia::selectedRows() const
{
    return IVThbImp->selectedRows();
}

qint64 TFImportMedia::selectedBytes() const
{
    qint64 bytes = 0;
    for (int row : selectedRows()) {
        const QString file = IVThbImp->thumbModel()->cell(row).fileName;
        // For a folder on disk, files that have vanished since the scan are left out; camera paths
        // are not on disk and always count. A path missing from mSizes adds 0.
        if (source.walk ? true : QFileInfo::exists(file))
            bytes += mSizes.value(file);
    }
    return bytes;
}

void TFImportMedia::PageCChange()
{
    const bool files = PageC->currentWidget() == TS1;
    // findChildren searches the whole tree, so only labels parented directly to the dialog, the
    // bottom row, are switched; the status bar panels are left alone.
    for (QWidget* widget : findChildren<QLabel*>()) {
        if (widget->parentWidget() == this)
            widget->setVisible(files);
    }
    btTodos->setVisible(files && IVThbImp->model()->rowCount() > 0 && !mScan.isRunning());
    btNenhum->setVisible(btTodos->isVisible());
    if (files)
        return;
    // Recomputed on each switch to the import tab, e.g. "3 (de um total de 10)".
    lbSel->setText(QStringLiteral("%1 (de um total de %2)")
                       .arg(selectedRows().size())
                       .arg(IVThbImp->model()->rowCount()));
    lbEspacoNec->setText(ImportSizeText(double(selectedBytes())));
}

void TFImportMedia::rgNomesClick()
{
    const bool change = rbAlterar->isChecked();
    gbNomes->setEnabled(change);
    // White when the fields are editable, grey when they are not.
    const QString look = change ? QStringLiteral("background-color: white;") : kGreyFields;
    edMascara->setStyleSheet(look);
    edSeqName->setStyleSheet(look);
}

void TFImportMedia::edPastaChange()
{
    // The extra folder name is shown for every naming choice except the date alone.
    const bool named = edPasta->currentIndex() != int(FolderNaming::Date);
    edNome->setVisible(named);
    lbNome->setVisible(named);
}

void TFImportMedia::btImportarClick()
{
    QString error;
    // Each check stops with its own message, in this order: destination, name mask (only when
    // renaming), selection, folder creation, read-only volume, free space. ImportDestination
    // combines the base with forward slashes, the naming choice and today's date, and leaves the
    // reason in error when it returns empty.
    const QString destination = ImportDestination(QDir::fromNativeSeparators(edPastaBase->text()),
                                                  FolderNaming(edPasta->currentIndex()),
                                                  edNome->text(), QDate::currentDate(), &error);
    if (destination.isEmpty()) {
        say(QMessageBox::Critical, error);
        return;
    }
    if (rbAlterar->isChecked()) {
        const QString maskError = CheckNameMask(edMascara->text());
        if (!maskError.isEmpty()) {
            say(QMessageBox::Critical, maskError);
            return;
        }
    }
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        say(QMessageBox::Warning, QStringLiteral("Não selecionou nenhum ficheiro para importar!"));
        return;
    }
    // The folder is created before the volume checks, so QStorageInfo looks at the volume the
    // destination actually lives on; mkpath also succeeds on a folder that already exists.
    if (!QDir().mkpath(destination) || !QFileInfo(destination).isDir()) {
        say(QMessageBox::Critical,
            QStringLiteral("Não foi possivel criar a pasta para importar os ficheiros!"));
        return;
    }
    const qint64 needed = selectedBytes();
    const QStorageInfo volume(destination);
    if (volume.isValid() && volume.isReadOnly()) {
        say(QMessageBox::Critical,
            QStringLiteral("A pasta \"%1\" está num suporte só de leitura: escolha outra pasta "
                           "base.")
                .arg(QDir::toNativeSeparators(destination)));
        return;
    }
    // A negative free-space value skips the check. Otherwise the selected bytes must fit: 5 GB
    // needed with 3 GB free stops here.
    if (volume.isValid() && volume.bytesAvailable() >= 0 && needed > volume.bytesAvailable()) {
        say(QMessageBox::Critical,
            QStringLiteral("Não há espaço suficiente em \"%1\": são precisos %2 e há %3 livres.")
                .arg(QDir::toNativeSeparators(destination), ImportSizeText(double(needed)),
                     ImportSizeText(double(volume.bytesAvailable()))));
        return;
    }

    ImportPlan plan;
    plan.destination = destination;
    plan.renameByMask = rbAlterar->isChecked();
    plan.mask = edMascara->text();
    plan.counter = edSeqName->value();
    // Files go into the plan in the order selectedRows gives, and a size not found in mSizes goes
    // in as -1.
    for (int row : rows) {
        const ThumbCell& cell = IVThbImp->thumbModel()->cell(row);
        plan.files.append(
            ImportSource{cell.fileName, cell.bottomText, mSizes.value(cell.fileName, -1)});
    }
    btImportar->setEnabled(false);
    btClose->hide();
    btCancelar->show();
    lbName->clear();
    lbName->show();
    // The bar counts files, not bytes: its range is the number of selected rows.
    pbar->setRange(0, int(rows.size()));
    pbar->setValue(0);
    pbar->show();
    // Kept for ImportFinished, which reports against this destination and this count.
    mPendingDestination = destination;
    mPendingTotal = int(rows.size());
    // The reader and probe are handed to the job before each start.
    mJob.setReader(reader, probe);
    mJob.start(plan);
}

void TFImportMedia::ImportFinished(const ImportReport& report)
{
    btImportar->setEnabled(true);
    btCancelar->hide();
    btClose->show();
    const QString where = QDir::toNativeSeparators(mPendingDestination);
    const QString done = QStringLiteral("Foram importados %1 de %2 ficheiros para \"%3\".")
                             .arg(report.copied.size())
                             .arg(mPendingTotal)
                             .arg(where);
    // An error takes precedence over cancellation; both keep the dialog open and tell how many of
    // the selected files were copied.
    if (!report.error.isEmpty()) {
        say(QMessageBox::Critical, report.error + QStringLiteral("\n\n") + done);
        return;
    }
    if (report.cancelled) {
        say(QMessageBox::Warning,
            QStringLiteral("Importação de ficheiros cancelada!") + QStringLiteral("\n\n") + done);
        return;
    }
    QString text = QStringLiteral("Importação de ficheiros concluída!");
    // Copies that were renamed because the name was already taken are reported, in the singular
    // for one and the plural for more.
    if (report.renamed == 1)
        text += QStringLiteral("\n\n1 ficheiro já existia no destino com o mesmo nome: a cópia "
                               "ficou com um nome numerado.");
    else if (report.renamed > 1)
        text += QStringLiteral("\n\n%1 ficheiros já existiam no destino com o mesmo nome: as "
                               "cópias ficaram com nomes numerados.")
                    .arg(report.renamed);
    say(QMessageBox::Information, text);
    // Only a complete import opens the folder, records DestinationFolder, saves the choices and
    // closes the dialog.
    if (explore)
        explore(mPendingDestination);
    DestinationFolder = mPendingDestination;
    writeSettings();
    close();
}

void TFImportMedia::writeSettings()
{
    // The fields are stored as shown, and FormShow reads them back the next time the dialog opens.
    WriteSetting(mIniFileName, kSection, QStringLiteral("BaseDir"), edPastaBase->text());
    WriteSetting(mIniFileName, kSection, QStringLiteral("BaseNomeIdx"),
                 QString::number(edPasta->currentIndex()));
    WriteSetting(mIniFileName, kSection, QStringLiteral("NomeAdicional"), edNome->text());
    WriteSetting(mIniFileName, kSection, QStringLiteral("Mascara"), edMascara->text());
}

void TFImportMedia::savePlacement()
{
    const QString placement = QFileInfo(mIniFileName).absoluteDir().filePath(kPlacementFile);
    // showEvent reads this geometry back on the next opening.
    const QRect frame = geometry();
    WriteSetting(placement, kPlacementSection, QStringLiteral("Left"), QString::number(frame.x()));
    WriteSetting(placement, kPlacementSection, QStringLiteral("Top"), QString::number(frame.y()));
    WriteSetting(placement, kPlacementSection, QStringLiteral("Width"),
                 QString::number(frame.width()));
    WriteSetting(placement, kPlacementSection, QStringLiteral("Height"),
                 QString::number(frame.height()));
}

void TFImportMedia::closeEvent(QCloseEvent* event)
{
    // The window waits for the copy under way: a half-made import would be lost.
    if (mJob.isRunning()) {
        // The close is refused and the job is asked to stop; ImportFinished then restores the
        // buttons and the user can close again.
        mJob.cancel();
        event->ignore();
        return;
    }
    // A scan still running is stopped, and the placement is saved on every close that goes ahead.
    mScan.cancel();
    savePlacement();
    event->accept();
    // The result is Accepted only when a complete import has set DestinationFolder.
    done(DestinationFolder.isEmpty() ? Rejected : Accepted);
}

void TFImportMedia::reject()
{
    // Escape and other rejections go through close, so closeEvent's checks and the placement save
    // always apply.
    close();
}

} // namespace vevez::devices
