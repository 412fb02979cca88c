/*
 * Builds the two EXIF search dialogs. TFFindEXIF takes an initial and a final value per EXIF
 * property, a start folder, file types and a photo limit, while TFSearchEXIFType asks whether to
 * search the disk or the catalogue. On "Iniciar", btIniciarClick checks the limit and every grid
 * cell, writes the parameters file, and asks the chooser (or an injected mChooser) for the target.
 * For a disk search it also checks the folder and file types before accepting. The constructor
 * loads the check boxes from the settings file, and each toggle is written back once mFilling is
 * cleared at the end of the constructor. Callers read target(), includeSubfolders() and maximum()
 * only after the dialog is accepted.
 */
#include "findexifdialog.h"

#include "browse/folderdialog.h"
#include "core/homefolder.h"
#include "core/settings.h"
#include "core/titlewidth.h"
#include "core/utils.h"
#include "disksearch.h"
#include "searchmessages.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez::search {
namespace {

// Settings section for every flag of this dialog; the start folder is kept apart, under
// "Path"/"BaseSearchFav".
const QString kSection = QStringLiteral("ParamsEXIF");

// Creates a check box owned by parent and gives it the object name name.
QCheckBox* box(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// Each of the three buttons closes the dialog. mTarget stays Cancel unless the disk or catalogue
// button sets it before accept(), so Escape or closing the window also reads as Cancel.
TFSearchEXIFType::TFSearchEXIFType(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSearchEXIFType"));
    setWindowTitle(QStringLiteral("Tipo de pesquisa"));
    auto* disk = new QPushButton(QStringLiteral("&Procurar no Disco local"), this);
    disk->setObjectName(QStringLiteral("btDisco"));
    auto* catalogue = new QPushButton(QStringLiteral("&Procurar na Base de Dados"), this);
    catalogue->setObjectName(QStringLiteral("btBD"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("btCancela"));
    auto* status = new QStatusBar(this);
    status->showMessage(QStringLiteral("Vevez"));
    status->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(disk);
    layout->addWidget(catalogue);
    layout->addWidget(cancel);
    layout->addWidget(status);
    // Disk is the default button, so Enter chooses a disk search.
    disk->setDefault(true);
    disk->setFocus();
    // Keeps the dialog at least as wide as its title needs.
    setMinimumWidth(TitleFitWidth(windowTitle()));
    // mTarget must be set before accept(), since exec() returns on accept and the caller reads
    // target() right after.
    connect(disk, &QPushButton::clicked, this, [this] {
        mTarget = SearchTarget::Disk;
        accept();
    });
    connect(catalogue, &QPushButton::clicked, this, [this] {
        mTarget = SearchTarget::Catalogue;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFFindEXIF::TFFindEXIF(const QString& settingsFile, const QString& programFolder, int presetRow,
                       const QString& presetValue, QWidget* parent)
    : QDialog(parent), mSettingsFile(settingsFile), mProgramFolder(programFolder)
{
    setObjectName(QStringLiteral("FFindEXIF"));
    setWindowTitle(QStringLiteral("Pesquisa de fotos por dados EXIF"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);

    auto* startGroup = new QGroupBox(QStringLiteral(" Inicio da pesquisa... "), this);
    mStartFolder = new QLineEdit(startGroup);
    mStartFolder->setObjectName(QStringLiteral("StartFolder"));
    auto* browse = new QToolButton(startGroup);
    browse->setObjectName(QStringLiteral("btStartFolder"));
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Escolher a pasta"));
    auto* startLayout = new QHBoxLayout(startGroup);
    startLayout->addWidget(mStartFolder, 1);
    startLayout->addWidget(browse);
    // The folder picker opens at the current text; cancelling it leaves the field unchanged.
    connect(browse, &QToolButton::clicked, this, [this] {
        FolderDialog dialog(this, QStringLiteral("Inicio da pesquisa..."), mStartFolder->text());
        if (dialog.exec() == QDialog::Accepted)
            mStartFolder->setText(dialog.chosenFolder());
    });

    mPages = new QTabWidget(this);
    mPages->setObjectName(QStringLiteral("PageC"));
    auto* data = new QWidget;
    data->setObjectName(QStringLiteral("TSDados"));
    // One row per EXIF property: column 0 holds the property name, columns 1 and 2 the initial and
    // final values.
    mGrid = new QTableWidget(kPropertyCount, 3, data);
    mGrid->setObjectName(QStringLiteral("sgEXIF"));
    mGrid->setHorizontalHeaderLabels({QStringLiteral("Propriedade"),
                                      QStringLiteral("Valor inicial"),
                                      QStringLiteral("Valor final")});
    mGrid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: rgb(100,100,227); color: white; "
                       "padding-left: 6px; text-align: left; }"));
    mGrid->verticalHeader()->hide();
    mGrid->verticalHeader()->setDefaultSectionSize(18);
    mGrid->setStyleSheet(QStringLiteral("QTableWidget { background: rgb(234,237,254); }"));
    for (int c = 0; c < 3; ++c)
        mGrid->setColumnWidth(c, 150);
    for (int row = 0; row < kPropertyCount; ++row) {
        auto* name = new QTableWidgetItem(PropertyName(row));
        // With only ItemIsEnabled set, the name cell can be neither selected nor edited.
        name->setFlags(Qt::ItemIsEnabled);
        name->setBackground(QColor(181, 181, 242));
        name->setForeground(Qt::black);
        mGrid->setItem(row, 0, name);
        // Value cells start as empty items, so btIniciarClick and the preset code can call
        // item(row, 1) and item(row, 2) without null checks.
        mGrid->setItem(row, 1, new QTableWidgetItem);
        mGrid->setItem(row, 2, new QTableWidgetItem);
    }
    auto* dataLayout = new QVBoxLayout(data);
    dataLayout->setContentsMargins(2, 2, 2, 2);
    dataLayout->addWidget(mGrid);
    mPages->addTab(data, QStringLiteral("Dados a pesquisar"));

    auto* params = new QWidget;
    params->setObjectName(QStringLiteral("TSParams"));
    auto* types = new QGroupBox(QStringLiteral(" Tipos de ficheiros a pesquisar "), params);
    mJpeg = box("chkJPEG", QStringLiteral("JPEG"), types);
    mTiff = box("chkTIFF", QStringLiteral("TIFF"), types);
    mOrf = box("chkORF", QStringLiteral("ORF (Olympus RAW)"), types);
    mCrw = box("chkCRW", QStringLiteral("CRW (Canon RAW)"), types);
    mNef = box("chkNEF", QStringLiteral("NEF (Nikon RAW)"), types);
    mRaf = box("chkRAF", QStringLiteral("RAF (Fuji RAW)"), types);
    auto* typesLayout = new QGridLayout(types);
    typesLayout->addWidget(mJpeg, 0, 0);
    typesLayout->addWidget(mTiff, 1, 0);
    typesLayout->addWidget(mOrf, 2, 0);
    typesLayout->addWidget(mCrw, 0, 1);
    typesLayout->addWidget(mNef, 1, 1);
    typesLayout->addWidget(mRaf, 2, 1);
    auto* misc = new QGroupBox(QStringLiteral(" Diversos "), params);
    mSubfolders = box("chkSubPastas", QStringLiteral("Incluir sub-pastas"), misc);
    mMax = box("chkMax", QStringLiteral("Parar pesquisa ao encontar"), misc);
    // Limit field, starting at "0"; btIniciarClick rejects it when the limit box is checked and
    // the text isn't a positive integer.
    mMaxValue = new QLineEdit(QStringLiteral("0"), misc);
    mMaxValue->setObjectName(QStringLiteral("dxMax"));
    mMaxValue->setMaximumWidth(70);
    auto* miscLayout = new QGridLayout(misc);
    miscLayout->addWidget(mSubfolders, 0, 0, 1, 3);
    miscLayout->addWidget(mMax, 1, 0);
    miscLayout->addWidget(mMaxValue, 1, 1);
    miscLayout->addWidget(new QLabel(QStringLiteral("fotos."), misc), 1, 2);
    // Column 3 takes the spare width, so the limit row stays packed to the left.
    miscLayout->setColumnStretch(3, 1);
    auto* paramsLayout = new QVBoxLayout(params);
    paramsLayout->addWidget(types);
    paramsLayout->addWidget(misc);
    paramsLayout->addStretch(1);
    mPages->addTab(params, QStringLiteral("Parâmetros de pesquisa"));

    auto* start = new QPushButton(QStringLiteral("&Iniciar"), this);
    start->setObjectName(QStringLiteral("btIniciar"));
    start->setToolTip(QStringLiteral("Iniciar pesquisa de fotos"));
    auto* quit = new QPushButton(QStringLiteral("&Sair"), this);
    quit->setObjectName(QStringLiteral("btSair"));
    quit->setToolTip(QStringLiteral("Sair da pesquisa..."));
    auto* status = new QStatusBar(this);
    status->showMessage(QStringLiteral("Vevez"));
    status->setSizeGripEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start);
    buttons->addWidget(quit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(startGroup);
    layout->addWidget(mPages, 1);
    layout->addLayout(buttons);
    layout->addWidget(status);
    resize(520, 560);

    connect(start, &QPushButton::clicked, this, &TFFindEXIF::btIniciarClick);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    // Window show: the last start folder, the boxes from the settings, the preset.
    const QString last =
        ReadSetting(mSettingsFile, QStringLiteral("Path"), QStringLiteral("BaseSearchFav"));
    // Falls back to DefaultPhotoFolder when the saved path is empty or is no longer a directory;
    // the text is shown with native separators.
    mStartFolder->setText(QDir::toNativeSeparators(
        !last.isEmpty() && QFileInfo(last).isDir() ? last : DefaultPhotoFolder()));
    // Pairs each check box with its key under ParamsEXIF; SubPastas and FindMaxEXIF are the same
    // keys btIniciarClick writes on acceptance.
    const std::array<std::pair<QCheckBox*, const char*>, 8> boxes{{{mJpeg, "JPEG"},
                                                                   {mTiff, "TIFF"},
                                                                   {mOrf, "ORF"},
                                                                   {mCrw, "CRW"},
                                                                   {mNef, "NEF"},
                                                                   {mRaf, "RAF"},
                                                                   {mSubfolders, "SubPastas"},
                                                                   {mMax, "FindMaxEXIF"}}};
    for (const auto& [check, key] : boxes) {
        // Only the exact text "True" checks a box; a missing key or any other text leaves it
        // unchecked.
        check->setChecked(ReadSetting(mSettingsFile, kSection, QLatin1String(key)) ==
                          QLatin1String("True"));
        // Each toggle is saved at once. mFilling stays true until the end of the constructor, so
        // no change made during construction writes to the settings.
        connect(check, &QCheckBox::toggled, this, [this, key = QString::fromLatin1(key)](bool on) {
            if (!mFilling)
                writeFlag(key, on);
        });
    }
    // An empty stored limit keeps the field's initial "0".
    const QString maxText = ReadSetting(mSettingsFile, kSection, QStringLiteral("TotFindMaxEXIF"));
    if (!maxText.isEmpty())
        mMaxValue->setText(maxText);
    bool ok = false;
    const int maxValue = maxText.toInt(&ok);
    // For example, a stored "5" with the limit box checked enables the field, while "0", "-1" or a
    // non-number leaves it disabled.
    mMaxValue->setEnabled(ok && maxValue >= 1 && mMax->isChecked());
    // From here on, the field's enabled state follows the limit box.
    connect(mMax, &QCheckBox::toggled, mMaxValue, &QLineEdit::setEnabled);
    // presetRow is 1-based: row 3 fills grid row 2 in both value columns and puts the cursor on
    // its initial value. -1, 0 or anything past kPropertyCount is ignored.
    if (presetRow >= 1 && presetRow <= kPropertyCount) {
        mGrid->item(presetRow - 1, 1)->setText(presetValue);
        mGrid->item(presetRow - 1, 2)->setText(presetValue);
        mGrid->setCurrentCell(presetRow - 1, 1);
    }
    // Toggles made after this point are written to the settings.
    mFilling = false;
}

// Joins the program folder and kParametersFileName through WithTrailingBackslash. btIniciarClick
// writes this path, and the caller can read the same path after acceptance.
QString TFFindEXIF::parametersFile() const
{
    return WithTrailingBackslash(mProgramFolder) + QLatin1String(kParametersFileName);
}

// Booleans are stored as the text "True" or "False", the form the constructor reads back.
void TFFindEXIF::writeFlag(const QString& key, bool on)
{
    WriteSetting(mSettingsFile, kSection, key,
                 on ? QStringLiteral("True") : QStringLiteral("False"));
}

// Reports an error and leaves the dialog open. It switches to the parameters tab (index 1) when
// paramsPage is set and focuses focus when it isn't null. Callers return its void result, so
// nothing after the failed check runs.
void TFFindEXIF::fail(const QString& message, QWidget* focus, bool paramsPage)
{
    ShowSearchMessage(this, QMessageBox::Critical, message);
    if (paramsPage)
        mPages->setCurrentIndex(1);
    if (focus)
        focus->setFocus();
}

// Checks run in a fixed order: limit, grid cells, writing the parameters, at least one value,
// choice of target, then the disk-only checks. The first failure stops with the dialog open;
// results and settings are stored only after all checks pass, just before accept().
void TFFindEXIF::btIniciarClick()
{
    bool ok = false;
    // The limit is parsed even when its box is unchecked, but only the checked case uses it. For
    // example, " 12 " gives 12, while "abc" or "0" fails when the box is checked.
    const int maximum = mMaxValue->text().trimmed().toInt(&ok);
    if (mMax->isChecked() && (!ok || maximum <= 0))
        return fail(
            QStringLiteral("Indicou um valor incorrecto para o Máximo de fotos a procurar!"),
            mMaxValue, true);

    SearchPairs pairs;
    for (int row = 0; row < kPropertyCount; ++row) {
        // Each row is cleaned first, and the cleaned values are the ones checked and written.
        const SearchPair pair =
            CleanGridRow(row, {mGrid->item(row, 1)->text(), mGrid->item(row, 2)->text()});
        // Both values go through CheckSearchValue; a failure shows the data tab and selects the
        // cell before reporting the message.
        for (const QString& value : {pair.initial, pair.final}) {
            QString message;
            if (!CheckSearchValue(row, value, &message)) {
                mPages->setCurrentIndex(0);
                mGrid->setCurrentCell(row, value == pair.initial ? 1 : 2);
                return fail(message, mGrid, false);
            }
        }
        // pairs is indexed by grid row, with one entry per property.
        pairs[size_t(row)] = pair;
    }
    // The folder keeps forward slashes from here on, both in the parameters file and in the saved
    // Path setting.
    const QString folder = QDir::fromNativeSeparators(mStartFolder->text().trimmed());
    int written = 0;
    QString error;
    // The file is written before the target is asked, so a later Cancel still leaves it written.
    if (!WriteSearchParameters(parametersFile(), pairs, folder, &written, &error))
        return fail(
            QStringLiteral("Não foi possível gravar os parâmetros de pesquisa.\r%1").arg(error),
            nullptr, false);
    // If WriteSearchParameters leaves written at 0, there is nothing to search for and the grid
    // gets focus.
    if (written == 0)
        return fail(QStringLiteral("Não indicou nenhum valor a procurar!"), mGrid, false);

    // An injected mChooser replaces the modal chooser window; without it, TFSearchEXIFType is
    // shown and its target is read after exec().
    SearchTarget target = SearchTarget::Cancel;
    if (mChooser) {
        target = mChooser();
    } else {
        TFSearchEXIFType chooser(this);
        chooser.exec();
        target = chooser.target();
    }
    // Cancel neither fails nor accepts, so the dialog stays open as it was.
    if (target == SearchTarget::Cancel)
        return;
    // The folder and file types are checked only for a disk search; a catalogue search skips both
    // checks.
    if (target == SearchTarget::Disk) {
        // Checked here, while the window is still open to put them right.
        if (!QFileInfo(folder).isDir())
            return fail(QStringLiteral("A pasta de início da pesquisa não existe:\r%1")
                            .arg(QDir::toNativeSeparators(folder)),
                        mStartFolder, false);
        // At least one of the six type boxes must be checked; otherwise the error shows the
        // parameters tab and focuses JPEG.
        if (!mJpeg->isChecked() && !mTiff->isChecked() && !mOrf->isChecked() &&
            !mCrw->isChecked() && !mNef->isChecked() && !mRaf->isChecked())
            return fail(QStringLiteral("Não seleccionou nenhum tipo de ficheiro a pesquisar!"),
                        mJpeg, true);
    }

    // Results are stored before accept(), so the getters are valid once exec() returns.
    mTarget = target;
    mSubfoldersChosen = mSubfolders->isChecked();
    // -1 stands for no limit; otherwise this is the positive value parsed above.
    mMaximumChosen = mMax->isChecked() ? maximum : -1;
    WriteSetting(mSettingsFile, kSection, QStringLiteral("SubPastas"),
                 mSubfoldersChosen ? QStringLiteral("True") : QStringLiteral("False"));
    WriteSetting(mSettingsFile, kSection, QStringLiteral("FindMaxEXIF"),
                 mMax->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    // The limit text is saved only while its box is checked; otherwise "-1" is stored, and the
    // constructor then shows "-1" in the field.
    WriteSetting(mSettingsFile, kSection, QStringLiteral("TotFindMaxEXIF"),
                 mMax->isChecked() ? mMaxValue->text().trimmed() : QStringLiteral("-1"));
    WriteSetting(mSettingsFile, QStringLiteral("Path"), QStringLiteral("BaseSearchFav"), folder);
    accept();
}

} // namespace vevez::search
