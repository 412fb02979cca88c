/*
 * A fixed-size dialog that runs a catalogue index update and shows its progress. Showing the
 * dialog starts the job once, on the next event-loop pass. The job's folder and thumbnail signals
 * update their labels at once, while the counters are polled every 100 ms until the finished
 * signal. Cancelar, Escape and closing the window all cancel a running job, and Cancelar and Sair
 * take turns in one place. TimerPause stops a running timer for its lifetime, and ChooseFolder is
 * a folder dialog whose new-folder button asks for a name first.
 */
#include "tfactaux.h"

#include "browse/folderdialog.h"
#include "catalogue/indexupdate.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez {

namespace {

QLabel* ValueLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Selectable, so the shown folder, file and counts can be copied.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TFActAux::TFActAux(Catalogue* catalogue, QWidget* parent)
    : QDialog(parent), mCatalogue(catalogue), mJob(std::make_unique<IndexUpdate>(catalogue))
{
    setObjectName(QStringLiteral("FActAux"));
    setWindowTitle(QStringLiteral("Actualização da base de dados"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(620, 245);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 0);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    lbFolder = ValueLabel("lbFolder", this);
    lbFile = ValueLabel("lbFile", this);
    lbTotFiles = ValueLabel("lbTotFiles", this);
    lbNewFiles = ValueLabel("lbNewFiles", this);
    lbDiscSpace = ValueLabel("lbDiscSpace", this);
    lbTotDB = ValueLabel("lbTotDB", this);
    // The captions are converted from UTF-8 because some contain accented letters.
    const std::pair<const char*, QLabel*> rows[] = {
        {"Pasta...", lbFolder},
        {"Ficheiro.", lbFile},
        {"Ficheiros Processados.", lbTotFiles},
        {"Novos ficheiros.........", lbNewFiles},
        {"Ocupação no disco....", lbDiscSpace},
        {"Total na Base Dados..", lbTotDB},
    };
    int row = 0;
    // Captions go in column 0 and values in column 1, whose stretch gives the values the spare
    // width.
    for (const auto& [caption, value] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    body->addLayout(grid, 1);

    auto* side = new QVBoxLayout;
    auto* group = new QGroupBox(QStringLiteral(" Ultima processada "), this);
    group->setObjectName(QStringLiteral("GroupThumb"));
    auto* groupLayout = new QVBoxLayout(group);
    imgThumb = new QLabel(group);
    imgThumb->setObjectName(QStringLiteral("imgThumb"));
    imgThumb->setAlignment(Qt::AlignCenter);
    imgThumb->setFixedSize(130, 110);
    groupLayout->addWidget(imgThumb);
    side->addWidget(group);
    // "Cancelar" and "Sair" share one place; one of them shows at a time.
    btCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btSair = new QPushButton(QStringLiteral("Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    side->addWidget(btCancel);
    side->addWidget(btSair);
    // Sair shows first; begin swaps the two buttons while a scan runs.
    btCancel->hide();
    body->addLayout(side);

    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    mStatusPanels[0] = new QLabel(QStringLiteral("Vevez"), SB);
    mStatusPanels[0]->setFixedWidth(100);
    mStatusPanels[1] = new QLabel(SB);
    for (QLabel* panel : mStatusPanels) {
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
    }
    SB->addWidget(mStatusPanels[0]);
    // Panel 0 is fixed at 100 pixels; panel 1 stretches for the status text.
    SB->addWidget(mStatusPanels[1], 1);
    outer->addWidget(SB);

    // Labels are refreshed a few times a second rather than per file: a large tree
    // would otherwise spend its time repainting.
    mLabelTimer = new QTimer(this);
    mLabelTimer->setInterval(100);
    connect(mLabelTimer, &QTimer::timeout, this, &TFActAux::showCounters);
    connect(btCancel, &QPushButton::clicked, this, &TFActAux::btCancelClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::accept);
    connect(mJob.get(), &IndexUpdate::folderEntered, this,
            [this](const QString& folder) { lbFolder->setText(UpdateFolderText(folder)); });
    connect(mJob.get(), &IndexUpdate::rowAdded, this, [this](const QImage& thumbnail) {
        // A null thumbnail is skipped, so the last good one stays in the group box.
        if (thumbnail.isNull())
            return;
        imgThumb->setPixmap(QPixmap::fromImage(
            thumbnail.scaled(imgThumb->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
    });
    connect(mJob.get(), &IndexUpdate::finished, this, &TFActAux::scanFinished);
}

TFActAux::~TFActAux()
{
    // The job is told to stop before the unique_ptr destroys it.
    if (mJob)
        mJob->cancel();
}

void TFActAux::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // mStarted keeps a later hide and show from starting the job a second time. The zero-delay
    // single shot lets showEvent return before begin runs.
    if (!mStarted) {
        mStarted = true;
        QTimer::singleShot(0, this, &TFActAux::begin);
    }
}

void TFActAux::begin()
{
    mStatusPanels[1]->setText(
        QStringLiteral(" A processar ficheiros. Aguarde um momento por favor..."));
    btSair->hide();
    btCancel->show();
    // When start fails, the buttons go back to Sair and the job's error is shown as critical; the
    // label timer never starts.
    if (!mJob->start(mFolder)) {
        btCancel->hide();
        btSair->show();
        mStatusPanels[1]->clear();
        report(QMessageBox::Critical, mJob->error());
        return;
    }
    // One refresh right away, so the labels do not wait 100 ms for the first tick.
    showCounters();
    mLabelTimer->start();
}

void TFActAux::showCounters()
{
    const UpdateCounters& counters = mJob->counters();
    lbFile->setText(counters.lastFile);
    lbTotFiles->setText(QString::number(counters.filesFound));
    lbNewFiles->setText(QString::number(counters.rowsAdded));
    lbDiscSpace->setText(UpdateDiscSpaceText(counters.totalBytes));
    lbTotDB->setText(QString::number(counters.rowsInIndex));
}

void TFActAux::scanFinished(bool cancelled)
{
    mLabelTimer->stop();
    showCounters();
    // After a cancel only the final counters are shown; the buttons and the message were handled
    // by btCancelClick.
    if (cancelled)
        return; // "Cancelar" has said so already
    mStatusPanels[1]->setText(QStringLiteral(" Concluído!"));
    btCancel->hide();
    btSair->show();
    const UpdateCounters& counters = mJob->counters();
    // A job that finishes with an error shows it as a warning before the summary.
    if (!mJob->error().isEmpty())
        report(QMessageBox::Warning, mJob->error());
    report(QMessageBox::Information,
           UpdateDoneMessage(counters.filesFound, mJob->elapsedSeconds(), counters.totalBytes,
                             counters.unreadableNames, counters.unreadableFolders));
}

void TFActAux::btCancelClick()
{
    mJob->cancel();
    btCancel->hide();
    btSair->show();
    mStatusPanels[1]->clear();
    report(QMessageBox::Information, QStringLiteral("Processamento cancelado!"));
}

void TFActAux::closeEvent(QCloseEvent* event)
{
    // The window's close button cancels a running scan and still closes, unlike Escape, which only
    // cancels.
    if (mJob->isRunning())
        mJob->cancel();
    QDialog::closeEvent(event);
}

void TFActAux::reject()
{
    // Escape while scanning cancels first, as "Cancelar" does.
    if (mJob->isRunning()) {
        btCancelClick();
        return;
    }
    QDialog::reject();
}

void TFActAux::report(QMessageBox::Icon icon, const QString& text)
{
    // When mMessage is set, it receives the icon and text instead of a modal box being shown.
    if (mMessage) {
        mMessage(icon, text);
        return;
    }
    QMessageBox box(icon, QStringLiteral("Vevez"), text, QMessageBox::Ok, this);
    box.exec();
}

// Stops the timer only if it is running and remembers that, so the destructor restarts only a
// timer it stopped. With a null timer, both do nothing.
TimerPause::TimerPause(QTimer* timer) : mTimer(timer), mWasActive(timer && timer->isActive())
{
    if (mWasActive)
        mTimer->stop();
}

TimerPause::~TimerPause()
{
    if (mWasActive && mTimer)
        mTimer->start();
}

namespace {

void CreateFolderIn(FolderDialog* dialog)
{
    // The dialog's current directory is the parent; if none is chosen, nothing is asked.
    const QString parent = dialog->directory();
    if (parent.isEmpty()) {
        dialog->showProblem(QStringLiteral("Escolha primeiro a pasta onde criar a nova."));
        return;
    }
    QInputDialog ask(dialog);
    ask.setObjectName(QStringLiteral("askNewFolder"));
    ask.setWindowTitle(QStringLiteral("Criar pasta"));
    ask.setLabelText(QStringLiteral("Criar pasta em..."));
    ask.setOkButtonText(QStringLiteral("OK"));
    ask.setCancelButtonText(QStringLiteral("Cancelar"));
    if (ask.exec() != QDialog::Accepted)
        return;
    const QString name = ask.textValue().trimmed();
    if (name.isEmpty())
        return;
    // One folder inside the one shown: no separators, no way up or out.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
        name.contains(u'\\') || name.contains(QChar(0))) {
        dialog->showProblem(QStringLiteral("O nome \"%1\" não é válido para uma pasta.").arg(name));
        return;
    }
    const QString made = QDir(parent).filePath(name);
    // mkdir fails on an existing folder, so a name that already exists as a folder is accepted and
    // chosen like a new one. A parent of /photos and a name of holidays both lead to
    // /photos/holidays.
    if (!QDir(parent).mkdir(name) && !QFileInfo(made).isDir()) {
        dialog->showProblem(QStringLiteral("Não foi possível criar a pasta \"%1\" em \"%2\".")
                                .arg(name, QDir::toNativeSeparators(parent)));
        return;
    }
    dialog->setDirectory(made);
}

} // namespace

QString ChooseFolder(QWidget* parent, const QString& statusText, const QString& startFolder)
{
    FolderDialog dialog(parent, statusText, startFolder);
    // The new folder is named first, then made and chosen, rather than appearing as an
    // untitled folder to rename.
    QObject::connect(dialog.newFolderButton(), &QToolButton::clicked, &dialog,
                     [&dialog] { CreateFolderIn(&dialog); });
    // Cancelling the dialog returns an empty string.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenFolder();
}

} // namespace vevez
