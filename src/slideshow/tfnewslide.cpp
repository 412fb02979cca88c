/*
 * A dialog that creates or edits a slideshow document: a title, background music, a table of photo
 * paths, and per-photo effect controls with a small preview. OpenNew or OpenDocument fills mPhotos
 * and the parallel mEffects, and FillRows builds the table. Selecting a row runs ShowRow, which
 * loads the preview and copies that row's SlideEffect into the controls while mShowingRow is set,
 * so the change handlers, which write back through CurrentEffect, ignore those updates. The test
 * button runs a transition in ImgPreview and restores the row one second after it ends. Saving
 * goes through WriteSlideDocument; deleting moves the file to the trash.
 */
#include "tfnewslide.h"

#include "brightness.h"
#include "core/utils.h"
#include "effects.h"
#include "platform/imagereader.h"
#include "platform/trash.h"
#include "slidemusic.h"
#include "slidepictureview.h"
#include "slidesteps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vevez::slideshow {
namespace {

// The object name is set from the Latin-1 name so the button can be found by it.
QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QGroupBox* group(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    return box;
}

} // namespace

TFNewSlide::TFNewSlide(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FNewSlide"));
    setWindowTitle(QStringLiteral("Novo SlideShow"));
    // The width is fixed at 600; the height can grow from 350.
    setFixedWidth(600);
    setMinimumHeight(350);
    resize(600, 520);

    auto* layout = new QVBoxLayout(this);
    auto* titleBox = group(QStringLiteral(" Título "), this);
    auto* titleLayout = new QHBoxLayout(titleBox);
    edTitulo = new QLineEdit(titleBox);
    edTitulo->setObjectName(QStringLiteral("edTitulo"));
    titleLayout->addWidget(edTitulo);
    auto* top = new QHBoxLayout;
    top->addWidget(titleBox, 1);
    // BuildSoundGroup and BuildEffectControls create the widgets the connects below use, so both
    // must run before those connects.
    top->addWidget(BuildSoundGroup(), 1);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* photosBox = group(QStringLiteral(" Fotos "), this);
    auto* photosLayout = new QVBoxLayout(photosBox);
    // One column, headers hidden; each row holds a full photo path.
    sgFiles = new QTableWidget(0, 1, photosBox);
    sgFiles->setObjectName(QStringLiteral("sgFiles"));
    sgFiles->horizontalHeader()->hide();
    sgFiles->verticalHeader()->hide();
    sgFiles->horizontalHeader()->setStretchLastSection(true);
    sgFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    sgFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgFiles->setTextElideMode(Qt::ElideLeft); // the file name matters more than its folder
    photosLayout->addWidget(sgFiles);
    middle->addWidget(photosBox, 1);
    middle->addWidget(BuildEffectControls());
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    btDelFoto = button("btDelFoto", QStringLiteral("Remover foto da Apresentação"), this);
    btDelete = button("btDelete", QStringLiteral("Apagar SlideShow"), this);
    btCancela = button("btCancela", QStringLiteral("Cancelar"), this);
    btCriar = button("btCriar", QStringLiteral("Criar Slideshow"), this);
    QFont bold = btCriar->font();
    bold.setBold(true);
    btCriar->setFont(bold);
    bottom->addWidget(btDelFoto);
    bottom->addWidget(btDelete);
    bottom->addStretch(1);
    bottom->addWidget(btCancela);
    bottom->addWidget(btCriar);
    layout->addLayout(bottom);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto* panel = new QLabel(QStringLiteral("Vevez"), StatusBar1);
    panel->setAlignment(Qt::AlignCenter);
    StatusBar1->addWidget(panel, 1);
    layout->addWidget(StatusBar1);

    MPlayerSlides = new SlideMusic(this);
    MPlayerSlides->setObjectName(QStringLiteral("MPlayerSlides"));
    // Delays the return to the row's photo by one second after a test transition ends.
    mTestBack = new QTimer(this);
    mTestBack->setSingleShot(true);
    mTestBack->setInterval(1000);

    // Every dialog box goes through this object. It relabels Yes and No in Portuguese and returns
    // the standard button that was pressed.
    message = [this](QMessageBox::Icon icon, const QString& text,
                     QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, QStringLiteral("Vevez"), text, buttons, this);
        if (QAbstractButton* yes = box.button(QMessageBox::Yes))
            yes->setText(QStringLiteral("&Sim"));
        if (QAbstractButton* no = box.button(QMessageBox::No))
            no->setText(QStringLiteral("&Não"));
        return QMessageBox::StandardButton(box.exec());
    };
    // Returns the chosen path, or an empty string when cancelled. ExistingFile accepts only a file
    // that exists.
    chooseMusic = [this] {
        QFileDialog OpenM(this, QStringLiteral("Música de fundo para o Slideshow"),
                          QDir::currentPath(), QStringLiteral("mp3 (*.mp3);;wav (*.wav)"));
        OpenM.setObjectName(QStringLiteral("OpenM"));
        OpenM.setDefaultSuffix(QStringLiteral("mp3"));
        OpenM.setFileMode(QFileDialog::ExistingFile);
        return OpenM.exec() == QDialog::Accepted ? OpenM.selectedFiles().value(0) : QString();
    };

    // Only the new current row is used. FillRows and btDelFotoClick block this signal and call
    // ShowRow themselves.
    connect(sgFiles, &QTableWidget::currentCellChanged, this, [this](int row) { ShowRow(row); });
    // This also fires when ShowRow sets the index; CurrentEffect then returns null, so nothing is
    // stored.
    connect(cbTransitions, &QComboBox::currentIndexChanged, this, &TFNewSlide::cbTransitionsChange);
    // clicked, unlike toggled, is not emitted by setChecked in ShowRow.
    connect(cbTransAleatorio, &QCheckBox::clicked, this, &TFNewSlide::cbTransAleatorioClick);
    // Fires for ShowRow's setValue too, and is guarded the same way by mShowingRow.
    connect(Slides_TransicaoEFX, &QSpinBox::valueChanged, this,
            &TFNewSlide::Slides_TransicaoEFXChange);
    connect(cbLum, &QComboBox::currentIndexChanged, this, &TFNewSlide::cbLumChange);
    connect(cbAjustarMonitor, &QCheckBox::clicked, this, &TFNewSlide::cbAjustarMonitorClick);
    connect(btAllEFX, &QPushButton::clicked, this, &TFNewSlide::btAllEFXClick);
    connect(btTestTrans, &QPushButton::clicked, this, &TFNewSlide::btTestTransClick);
    connect(btDelFoto, &QPushButton::clicked, this, &TFNewSlide::btDelFotoClick);
    connect(btDelete, &QPushButton::clicked, this, &TFNewSlide::btDeleteClick);
    connect(btCancela, &QPushButton::clicked, this, &QDialog::reject);
    connect(btCriar, &QPushButton::clicked, this, &TFNewSlide::btCriarClick);
    connect(btSoundFav, &QPushButton::clicked, this, &TFNewSlide::btSoundFavClick);
    connect(edSound, &QLineEdit::textChanged, this, &TFNewSlide::edSoundChange);
    connect(btOuvir, &QPushButton::clicked, this, &TFNewSlide::btOuvirClick);
    // The music ended, failed or lost the output, so the button goes back to "Ouvir".
    connect(MPlayerSlides, &SlideMusic::stopped, this, [this] { SetListening(false); });
    connect(MPlayerSlides, &SlideMusic::failed, this, [this](const QString& text) {
        SetListening(false);
        message(QMessageBox::Warning, text, QMessageBox::Ok);
    });
    // Only a test run, which disabled btTestTrans, arms the restore timer. An instant test change
    // emits transitionFinished synchronously, so it is covered too.
    connect(ImgPreview, &SlidePictureView::transitionFinished, this, [this] {
        if (btTestTrans->isEnabled() == false)
            mTestBack->start();
    });
    // Showing the row again replaces the test's end picture, and any brightening, with the row's
    // own preview.
    connect(mTestBack, &QTimer::timeout, this, [this] {
        btTestTrans->setEnabled(true);
        ShowRow(currentRow());
    });
    // Sets the button's caption and icon. An empty path is not music, so "Ouvir" starts disabled.
    edSoundChange();
}

TFNewSlide::~TFNewSlide() = default;

QWidget* TFNewSlide::BuildSoundGroup()
{
    auto* box = group(QStringLiteral(" Música de fundo "), this);
    auto* row = new QHBoxLayout(box);
    edSound = new QLineEdit(box);
    edSound->setObjectName(QStringLiteral("edSound"));
    // The path changes only through the file chooser or an opened document.
    edSound->setReadOnly(true);
    btSoundFav = button("btSoundFav", QStringLiteral("..."), box);
    btSoundFav->setToolTip(QStringLiteral("Escolher ficheiro..."));
    btSoundFav->setFixedWidth(32);
    btOuvir = button("btOuvir", QStringLiteral("Ouvir"), box);
    btOuvir->setToolTip(QStringLiteral("Ouvir ficheiro"));
    btOuvir->setEnabled(false);
    row->addWidget(edSound, 1);
    row->addWidget(btSoundFav);
    row->addWidget(btOuvir);
    return box;
}

QWidget* TFNewSlide::BuildEffectControls()
{
    auto* column = new QWidget(this);
    column->setFixedWidth(270);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    ImgPreview = new SlidePictureView(column);
    ImgPreview->setObjectName(QStringLiteral("ImgPreview"));
    // 266x170 is the canvas every preview and test transition is composed at. The arrow cursor
    // replaces the view's pointing hand, since clicks do nothing here.
    ImgPreview->setFixedSize(266, 170);
    ImgPreview->setCursor(Qt::ArrowCursor);
    layout->addWidget(ImgPreview);
    lbSize = new QLabel(QStringLiteral("0x0"), column);
    lbSize->setObjectName(QStringLiteral("lbSize"));
    lbSize->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbSize);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Efeito a aplicar......."), column), 0, 0);
    cbTransitions = new QComboBox(column);
    cbTransitions->setObjectName(QStringLiteral("cbTransitions"));
    // Combo index i stands for effect number i + 1.
    cbTransitions->addItems(EffectNames());
    cbTransitions->setMaxVisibleItems(25);
    cbTransitions->setCurrentIndex(0);
    grid->addWidget(cbTransitions, 1, 0, 1, 2);
    cbTransAleatorio = new QCheckBox(QStringLiteral("Aleatório"), column);
    cbTransAleatorio->setObjectName(QStringLiteral("cbTransAleatorio"));
    grid->addWidget(cbTransAleatorio, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Velocidade do efeito."), column), 2, 0);
    Slides_TransicaoEFX = new QSpinBox(column);
    Slides_TransicaoEFX->setObjectName(QStringLiteral("Slides_TransicaoEFX"));
    // 1 ... 60 seconds, the range the document keeps for a duration.
    Slides_TransicaoEFX->setRange(1, 60);
    Slides_TransicaoEFX->setSuffix(QStringLiteral(" segundos"));
    grid->addWidget(Slides_TransicaoEFX, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Luminosidade........."), column), 3, 0);
    cbLum = new QComboBox(column);
    cbLum->setObjectName(QStringLiteral("cbLum"));
    // Index 0 and 1 match Efxlum 0 and 1.
    cbLum->addItems({QStringLiteral("Normal"), QStringLiteral("Aumentar")});
    grid->addWidget(cbLum, 3, 1);
    cbAjustarMonitor = new QCheckBox(QStringLiteral("Ajustar ao tamanho do monitor"), column);
    cbAjustarMonitor->setObjectName(QStringLiteral("cbAjustarMonitor"));
    grid->addWidget(cbAjustarMonitor, 4, 0, 1, 2);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    btAllEFX = button("btAllEFX", QStringLiteral("Aplicar a todas"), column);
    btTestTrans = button("btTestTrans", QStringLiteral("Testar efeito"), column);
    buttons->addWidget(btAllEFX);
    buttons->addWidget(btTestTrans);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return column;
}

QImage TFNewSlide::LoadPreview(const QString& file)
{
    platform::ImageReadRequest request;
    request.size = 150;
    request.quality = false;
    // The row preview and the test transition's target both load through this, so the two pictures
    // match.
    return platform::LoadWithImageLibrary(file, request);
}

int TFNewSlide::currentRow() const
{
    return sgFiles->currentRow();
}

void TFNewSlide::OpenNew(const QStringList& photos, const QString& slideshowsFolder)
{
    mFolder = slideshowsFolder;
    // A new document has no path yet, so there is nothing to delete.
    mDocumentPath.clear();
    btDelete->setEnabled(false);
    mPhotos = photos;
    // Every photo starts with no effect, 1 s, normal luminosity and not fitted.
    mEffects = QList<SlideEffect>(photos.size(), NewSlideEffect());
    FillRows();
}

void TFNewSlide::OpenDocument(const QString& documentPath, const QString& slideshowsFolder)
{
    mFolder = slideshowsFolder;
    mDocumentPath = documentPath;
    btDelete->setEnabled(true);
    mPhotos.clear();
    mEffects.clear();
    // A missing file opens an empty editor with delete enabled; btDeleteClick then finds no file
    // and does nothing.
    if (QFileInfo::exists(documentPath)) {
        SlideDocument document;
        QString error;
        QStringList notes;
        if (!ReadSlideDocument(documentPath, &document, &error, &notes)) {
            // After a read failure the lists stay empty, and the title and music fields keep what
            // they had.
            message(QMessageBox::Critical, error, QMessageBox::Ok);
        } else {
            // An empty document still loads its title and music after the warning.
            if (document.photos.isEmpty())
                message(QMessageBox::Critical, QStringLiteral("Não existem fotos a apresentar."),
                        QMessageBox::Ok);
            if (!notes.isEmpty())
                message(QMessageBox::Warning, notes.join(u'\n'), QMessageBox::Ok);
            edTitulo->setText(document.title);
            mPhotos = document.photos;
            mEffects = document.effects;
            edSound->setText(document.music);
        }
    }
    FillRows();
}

void TFNewSlide::FillRows()
{
    // Blocks currentCellChanged while rows are replaced; ShowRow(0) is called once below instead.
    // ShowRow indexes mEffects by row, so mEffects must be at least as long as mPhotos.
    const QSignalBlocker block(sgFiles);
    sgFiles->setRowCount(int(mPhotos.size()));
    for (int i = 0; i < mPhotos.size(); ++i)
        sgFiles->setItem(i, 0, new QTableWidgetItem(mPhotos[i]));
    if (!mPhotos.isEmpty()) {
        sgFiles->setCurrentCell(0, 0);
        ShowRow(0);
    }
}

SlideEffect* TFNewSlide::CurrentEffect()
{
    const int row = currentRow();
    // Null while ShowRow fills the controls, with no selection, or past the end of mEffects; the
    // handlers then store nothing.
    if (mShowingRow || row < 0 || row >= mEffects.size())
        return nullptr;
    return &mEffects[row];
}

void TFNewSlide::ShowRow(int row)
{
    // Rows out of range, such as -1 when the table empties, are ignored.
    if (row < 0 || row >= mPhotos.size())
        return;
    mShowingRow = true;
    const QString file = mPhotos[row];
    QImage preview;
    QString sizeText = QStringLiteral("0x0");
    // An empty path or a missing file leaves a black preview and "0x0".
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        preview = LoadPreview(file);
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // When the reader can report the dimensions they are shown with the file size; otherwise
        // only the file size is shown.
        if (size.isValid())
            sizeText = QStringLiteral("%1 x %2 , %3")
                           .arg(size.height())
                           .arg(size.width())
                           .arg(SizeText(FileSizeOf(file)));
        else
            sizeText = SizeText(FileSizeOf(file));
    }
    lbSize->setText(sizeText);
    ImgPreview->setPicture(preview);
    const SlideEffect& e = mEffects[row];
    // Effect 5 selects index 4. No effect and random both clear the selection with index -1.
    cbTransitions->setCurrentIndex(e.Efxtype >= 1 ? e.Efxtype - 1 : -1);
    Slides_TransicaoEFX->setValue(e.Efxspeed);
    cbTransAleatorio->setChecked(e.Efxtype == kRandomEffect);
    // Values outside 0 ... 1 are shown as the nearer end.
    cbLum->setCurrentIndex(std::clamp(e.Efxlum, 0, 1));
    cbAjustarMonitor->setChecked(e.EfxFit);
    // Cleared only after every setter, so all of their signals were ignored.
    mShowingRow = false;
}

void TFNewSlide::cbTransitionsChange()
{
    // Index -1, a cleared selection, leaves the stored effect alone.
    if (SlideEffect* e = CurrentEffect(); e && cbTransitions->currentIndex() >= 0)
        e->Efxtype = cbTransitions->currentIndex() + 1;
}

void TFNewSlide::cbTransAleatorioClick()
{
    // Unchecking stores kNoEffect, whatever the combo shows.
    if (SlideEffect* e = CurrentEffect())
        e->Efxtype = cbTransAleatorio->isChecked() ? kRandomEffect : kNoEffect;
}

void TFNewSlide::Slides_TransicaoEFXChange()
{
    if (SlideEffect* e = CurrentEffect())
        e->Efxspeed = Slides_TransicaoEFX->value();
}

void TFNewSlide::cbLumChange()
{
    // max keeps a cleared combo (-1) from being stored.
    if (SlideEffect* e = CurrentEffect())
        e->Efxlum = std::max(0, cbLum->currentIndex());
}

void TFNewSlide::cbAjustarMonitorClick()
{
    if (SlideEffect* e = CurrentEffect())
        e->EfxFit = cbAjustarMonitor->isChecked();
}

void TFNewSlide::btAllEFXClick()
{
    const int row = currentRow();
    if (row < 0 || row >= mEffects.size())
        return;
    if (message(QMessageBox::Question,
                QStringLiteral("Confirma a modificação dos parâmetros para\ntodas as fotos, com "
                               "os valores da actual?"),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Copied by value, because fill overwrites every element, including this row's.
    const SlideEffect current = mEffects[row];
    std::fill(mEffects.begin(), mEffects.end(), current);
    ShowRow(row);
}

void TFNewSlide::btDelFotoClick()
{
    const int row = currentRow();
    // The row is -1 when nothing is selected.
    if (mPhotos.isEmpty() || row < 0)
        return;
    mPhotos.removeAt(row);
    // Both lists lose the same row so they stay parallel.
    mEffects.removeAt(row);
    {
        const QSignalBlocker block(sgFiles);
        sgFiles->removeRow(row);
    }
    if (mPhotos.isEmpty()) {
        ImgPreview->setPicture({});
        lbSize->setText(QStringLiteral("0x0"));
        return;
    }
    // Removing row 4 of 5 selects row 3, the new last. Removing row 1 selects the photo that
    // followed it, now row 1.
    const int next = std::min(row, int(mPhotos.size()) - 1);
    {
        const QSignalBlocker block(sgFiles);
        sgFiles->setCurrentCell(next, 0);
    }
    ShowRow(next);
}

void TFNewSlide::btTestTransClick()
{
    if (sgFiles->rowCount() < 2) {
        message(QMessageBox::Critical,
                QStringLiteral("Necessita no mínimo de duas imagens para criar uma apresentação!"),
                QMessageBox::Ok);
        return;
    }
    const int row = std::max(0, currentRow());
    // With no selection the test starts at row 0. After the last row the target wraps: of 3 rows,
    // row 2 goes to 0.
    const int target = row + 1 >= mPhotos.size() ? 0 : row + 1;
    const SlideEffect e = mEffects[row];
    // The preview shows what the player will: the current photo brightened when asked.
    if (e.Efxlum == 1)
        ImgPreview->setPicture(Brightened(ImgPreview->picture(), kLuminosityBoost));
    // The fit set here stays on the preview after the test.
    ImgPreview->setFitToView(cbAjustarMonitor->isChecked());
    const QString file = mPhotos[target];
    // A missing target file makes the transition go to a black canvas.
    const QImage next = QFileInfo(file).isFile() ? LoadPreview(file) : QImage();
    btTestTrans->setEnabled(false); // one test at a time; the photo comes back after it
    // bounded gives 0 ... kEffectCount - 1, so a random test uses 1 ... kEffectCount and always
    // animates. A stored 0 changes at once, which still emits transitionFinished and brings the
    // row back.
    ImgPreview->runTransition(next,
                              e.Efxtype == kRandomEffect
                                  ? 1 + int(QRandomGenerator::global()->bounded(kEffectCount))
                                  : e.Efxtype,
                              e.Efxspeed * 1000);
}

void TFNewSlide::btSoundFavClick()
{
    // Cancelling, or having no chooser, keeps the earlier path.
    const QString file = chooseMusic ? chooseMusic() : QString();
    if (!file.isEmpty())
        edSound->setText(file);
}

void TFNewSlide::SetListening(bool listening)
{
    // The caption is the state btOuvirClick reads: "Ouvir" means nothing is playing.
    btOuvir->setText(listening ? QStringLiteral("Parar") : QStringLiteral("Ouvir"));
    btOuvir->setIcon(
        style()->standardIcon(listening ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
}

void TFNewSlide::edSoundChange()
{
    // Any change of path stops the music and decides again whether it can be heard.
    MPlayerSlides->stop();
    SetListening(false);
    btOuvir->setEnabled(IsSlideMusic(edSound->text()));
}

void TFNewSlide::btOuvirClick()
{
    if (btOuvir->text() == QStringLiteral("Ouvir")) {
        QString error;
        // On failure the caption stays "Ouvir".
        if (!MPlayerSlides->play(edSound->text(), &error)) {
            message(QMessageBox::Warning, error, QMessageBox::Ok);
            return;
        }
        SetListening(true);
    } else {
        MPlayerSlides->stop();
        SetListening(false);
    }
}

void TFNewSlide::btCriarClick()
{
    SlideDocument document;
    document.title = edTitulo->text();
    // Passed as they are: WriteSlideDocument skips photos that no longer exist and drops music
    // that fails IsSlideMusic.
    document.photos = mPhotos;
    document.effects = mEffects;
    document.music = edSound->text();
    QString path, error;
    if (!WriteSlideDocument(mFolder, document, &path, &error)) {
        message(QMessageBox::Critical, error, QMessageBox::Ok);
        return;
    }
    // Shown for 5 s; the dialog stays open for more changes.
    StatusBar1->showMessage(QStringLiteral("SlideShow gravado em \"%1\"").arg(path), 5000);
}

void TFNewSlide::btDeleteClick()
{
    // Does nothing for a new document or a file that is gone.
    if (mDocumentPath.isEmpty() || !QFileInfo(mDocumentPath).isFile())
        return;
    if (message(QMessageBox::Question, QStringLiteral("Confirma eliminação da Apresentação?"),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // To the trash, never erased for good: where no trash can be had the document stays
    // and the editor stays open on it.
    QString why;
    if (!platform::MoveToTrash(mDocumentPath, &why)) {
        message(QMessageBox::Critical, why, QMessageBox::Ok);
        return;
    }
    message(QMessageBox::Information, QStringLiteral("Apresentação eliminada."), QMessageBox::Ok);
    // Closes the dialog once the file is in the trash.
    accept();
}

} // namespace vevez::slideshow
