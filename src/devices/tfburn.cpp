/*
 * Builds the CD/DVD burning dialog and drives the external burner through a QProcess. On the first
 * show, FormShow fills the recorder list and restores the remembered recorder and speed, so the
 * caller must set MediaType, BurnMode and FileList before then. Burning and erasing follow the
 * same path: burnerProgram and chosenDrive must both succeed, then startBurner launches the
 * program in the temporary folder, and exeprgFinished reports the outcome and deletes the list
 * file. While the process runs, closing, cancelling, burning or erasing again are all refused, and
 * every message goes through the replaceable message function.
 */
#include "tfburn.h"

#include "burnlist.h"
#include "core/durablefile.h"
#include "core/settings.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez::devices {
namespace {

// Settings section that holds the remembered positions of the recorder and speed combo boxes.
const QString kBurn = QStringLiteral("Burn");

// Returns a new label owned by parent, whose inherited font is copied and made bold.
QLabel* Bold(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

QString TFBurn::DefaultBurner()
{
    // The path is built beside the running executable, whatever the current directory is.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vevez-burn"));
}

TFBurn::TFBurn(const QString& iniFileName, const QString& tempFolder, QWidget* parent)
    : QDialog(parent), mIniFileName(iniFileName), mTempFolder(tempFolder)
{
    setObjectName(QStringLiteral("FBurn"));
    setWindowTitle(QStringLiteral("Gravação de CD/DVD"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(498, 329);
    auto* layout = new QVBoxLayout(this);
    // Two tabs: the burning options, and a read-only list of the files to burn.
    auto* pages = new QTabWidget(this);
    layout->addWidget(pages, 1);

    auto* params = new QWidget(pages);
    auto* grid = new QGridLayout(params);
    auto* vertical = Bold(QStringLiteral("Gravação\nCD/DVD"), params);
    vertical->setAlignment(Qt::AlignCenter);
    vertical->setStyleSheet(QStringLiteral("color: #5e649d; font-size: 15pt;"));
    // The caption fills column 0 across all four option rows; the group boxes fill columns 1 and
    // 2.
    grid->addWidget(vertical, 0, 0, 4, 1);
    auto* gravador = new QGroupBox(QStringLiteral(" Gravador "), params);
    cbDevices = new QComboBox(gravador);
    cbDevices->setObjectName(QStringLiteral("cbDevices"));
    (new QVBoxLayout(gravador))->addWidget(cbDevices);
    grid->addWidget(gravador, 0, 1, 1, 2);
    auto* titulo = new QGroupBox(QStringLiteral(" Título "), params);
    edTitulo = new QLineEdit(titulo);
    edTitulo->setObjectName(QStringLiteral("edTitulo"));
    (new QVBoxLayout(titulo))->addWidget(edTitulo);
    grid->addWidget(titulo, 1, 1, 1, 2);
    rgMedia = new QGroupBox(QStringLiteral(" Tipo de suporte "), params);
    rgMedia->setObjectName(QStringLiteral("rgMedia"));
    auto* mediaLayout = new QHBoxLayout(rgMedia);
    rbCD = new QRadioButton(QStringLiteral("CD"), rgMedia);
    rbCD->setObjectName(QStringLiteral("rbCD"));
    rbDVD = new QRadioButton(QStringLiteral("DVD"), rgMedia);
    rbDVD->setObjectName(QStringLiteral("rbDVD"));
    mediaLayout->addWidget(rbCD);
    mediaLayout->addWidget(rbDVD);
    grid->addWidget(rgMedia, 2, 1);
    auto* tipo = new QGroupBox(QStringLiteral(" Tipo de Gravação "), params);
    lbTypeSave = Bold(QString(), tipo);
    lbTypeSave->setObjectName(QStringLiteral("lbTypeSave"));
    (new QVBoxLayout(tipo))->addWidget(lbTypeSave);
    grid->addWidget(tipo, 2, 2);
    auto* opcoes = new QGroupBox(QStringLiteral(" Opções de gravação "), params);
    auto* opcoesLayout = new QGridLayout(opcoes);
    edSpeed = new QComboBox(opcoes);
    edSpeed->setObjectName(QStringLiteral("edSpeed"));
    // The text of the chosen entry goes to the burner as the speed, while the settings store only
    // its position, so position 3 means "8".
    edSpeed->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"),
                       QStringLiteral("8"), QStringLiteral("16"), QStringLiteral("32"),
                       QStringLiteral("48")});
    cbCloseSession = new QCheckBox(QStringLiteral("Fechar sessão"), opcoes);
    cbCloseSession->setObjectName(QStringLiteral("cbCloseSession"));
    cbUnderRunProt = new QCheckBox(QStringLiteral("Underrun Protect"), opcoes);
    cbUnderRunProt->setObjectName(QStringLiteral("cbUnderRunProt"));
    // Underrun protection starts checked; closing the session and simulation start unchecked.
    cbUnderRunProt->setChecked(true);
    cbSimular = new QCheckBox(QStringLiteral("Simulação"), opcoes);
    cbSimular->setObjectName(QStringLiteral("cbSimular"));
    opcoesLayout->addWidget(new QLabel(QStringLiteral("Velocidade"), opcoes), 0, 0);
    opcoesLayout->addWidget(edSpeed, 0, 1);
    opcoesLayout->addWidget(cbCloseSession, 0, 2);
    opcoesLayout->addWidget(cbUnderRunProt, 1, 0, 1, 2);
    opcoesLayout->addWidget(cbSimular, 1, 2);
    grid->addWidget(opcoes, 3, 1, 1, 2);
    pages->addTab(params, QStringLiteral("Parâmetros de gravação"));

    strFiles = new QPlainTextEdit(pages);
    strFiles->setObjectName(QStringLiteral("strFiles"));
    strFiles->setReadOnly(true);
    strFiles->setLineWrapMode(QPlainTextEdit::NoWrap);
    pages->addTab(strFiles, QStringLiteral("Ficheiros"));

    auto* buttons = new QHBoxLayout;
    btCancela = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancela->setObjectName(QStringLiteral("btCancela"));
    btErase = new QToolButton(this);
    btErase->setObjectName(QStringLiteral("btErase"));
    btErase->setText(QStringLiteral("Apagar RW"));
    btErase->setPopupMode(QToolButton::InstantPopup);
    auto* eraseMenu = new QMenu(btErase);
    Rpido1 = eraseMenu->addAction(QStringLiteral("Rápido"));
    Rpido1->setObjectName(QStringLiteral("Rpido1"));
    Extensivo1 = eraseMenu->addAction(QStringLiteral("Extensivo (mais demorado)"));
    Extensivo1->setObjectName(QStringLiteral("Extensivo1"));
    btErase->setMenu(eraseMenu);
    btBurn = new QPushButton(QStringLiteral("Gravar!"), this);
    btBurn->setObjectName(QStringLiteral("btBurn"));
    QFont bold = btBurn->font();
    bold.setBold(true);
    btBurn->setFont(bold);
    buttons->addStretch(1);
    buttons->addWidget(btCancela);
    buttons->addWidget(btErase);
    buttons->addWidget(btBurn);
    layout->addLayout(buttons);
    // A fixed caption panel and a stretching panel that shows the running status and the reasons
    // for failure.
    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    mPanels[0] = new QLabel(QStringLiteral("Vevez"), SB);
    mPanels[1] = new QLabel(SB);
    SB->addWidget(mPanels[0]);
    SB->addWidget(mPanels[1], 1);
    layout->addWidget(SB);
    setStyleSheet(QStringLiteral("QDialog { background: silver; }"));

    // Default message box: modal, titled Vevez, and returning the button pressed. say() always
    // calls this function, so replacing it lets questions be answered without a window.
    message = [this](QMessageBox::Icon icon, const QString& text,
                     QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, QStringLiteral("Vevez"), text, buttons, this);
        return QMessageBox::StandardButton(box.exec());
    };
    // Default recorder list; its entries are expected as "device: name", which chosenDrive splits.
    recorders = [] { return ListRecorders(); };

    exeprg = new QProcess(this);
    exeprg->setObjectName(QStringLiteral("exeprg"));
    // Standard output and standard error are merged, so the tail shown on failure holds both.
    exeprg->setProcessChannelMode(QProcess::MergedChannels);
    connect(exeprg, &QProcess::readyRead, this, [this] {
        // Trimming to the last 32 KiB only once the buffer passes 64 KiB keeps the copying rare: a
        // buffer that grows to 65 KiB drops to 32 KiB and can then grow again.
        mOutput += exeprg->readAll();
        // Only the end is ever shown.
        if (mOutput.size() > 64 * 1024)
            mOutput = mOutput.right(32 * 1024);
    });
    // A crash still arrives here, with a crash exit status. A failed start does not arrive here,
    // which is why errorOccurred handles that case.
    connect(exeprg, &QProcess::finished, this, &TFBurn::exeprgFinished);
    connect(exeprg, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start is reported here; crashes end in exeprgFinished instead.
        if (error != QProcess::FailedToStart)
            return;
        // Clears the "working" status that startBurner set before the start failed.
        mPanels[1]->clear();
        say(QMessageBox::Critical, QStringLiteral("Não foi possível iniciar o programa de "
                                                  "gravação \"%1\".")
                                       .arg(exeprg->program()));
    });

    // activated fires only when the user chooses, so FormShow restoring the index does not rewrite
    // the setting.
    connect(cbDevices, &QComboBox::activated, this, [this](int index) {
        WriteSetting(mIniFileName, kBurn, QStringLiteral("Device"), QString::number(index));
    });
    connect(edSpeed, &QComboBox::activated, this, [this](int index) {
        WriteSetting(mIniFileName, kBurn, QStringLiteral("Speed"), QString::number(index));
    });
    // Cancelar goes through close, so closeEvent can refuse while a burn is running.
    connect(btCancela, &QPushButton::clicked, this, &TFBurn::close);
    connect(btBurn, &QPushButton::clicked, this, &TFBurn::btBurnClick);
    // The quick erase passes false and the extensive one passes true, for EraseArguments.
    connect(Rpido1, &QAction::triggered, this, [this] { Erase(false); });
    connect(Extensivo1, &QAction::triggered, this, [this] { Erase(true); });
}

TFBurn::~TFBurn() = default;

QString TFBurn::listFile() const
{
    // A fixed name in the temporary folder: btBurnClick writes this file and exeprgFinished
    // deletes it.
    return QDir(mTempFolder).filePath(QStringLiteral("nc.clk"));
}

bool TFBurn::burning() const
{
    // Starting counts as well as Running, so a second request is refused even before the process
    // is fully up.
    return exeprg->state() != QProcess::NotRunning;
}

QMessageBox::StandardButton TFBurn::say(QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons)
{
    return message(icon, text, buttons);
}

void TFBurn::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs on the first show only, so later changes to MediaType, BurnMode or FileList
    // are not picked up.
    if (!mShown) {
        mShown = true;
        FormShow();
    }
}

void TFBurn::FormShow()
{
    // The recorders are asked for anew each time FormShow runs. When none are found, the status
    // panel says so and chosenDrive refuses any burn or erase.
    cbDevices->clear();
    cbDevices->addItems(recorders());
    if (cbDevices->count() == 0) {
        mPanels[1]->setText(QStringLiteral("Não foi encontrado nenhum gravador de CD/DVD."));
    } else {
        // A stored position past the list selects nothing, as the list shows it.
        cbDevices->setCurrentIndex(
            ReadSettingInt(mIniFileName, kBurn, QStringLiteral("Device"), 0));
    }
    // The default position 3 selects "8" from the speed list built in the constructor.
    edSpeed->setCurrentIndex(ReadSettingInt(mIniFileName, kBurn, QStringLiteral("Speed"), 3));
    (MediaType == 1 ? rbDVD : rbCD)->setChecked(true);
    // Audio mode forces the session closed and locks the check box; data mode keeps the user's
    // choice.
    const bool audio = BurnMode == 1;
    lbTypeSave->setText(audio ? QStringLiteral("ÁUDIO") : QStringLiteral("DADOS (fotos)"));
    if (audio) {
        cbCloseSession->setChecked(true);
        cbCloseSession->setEnabled(false);
    }
    // The Ficheiros tab shows one file per line, in FileList order.
    strFiles->setPlainText(FileList.join(u'\n'));
    btBurn->setFocus();
}

QString TFBurn::burnerProgram()
{
    // An empty or blank setting falls back to DefaultBurner. Any program that is named must be an
    // existing executable file.
    QString program =
        ReadSetting(mIniFileName, QStringLiteral("ExternalProg"), QStringLiteral("Nero")).trimmed();
    if (program.isEmpty())
        program = DefaultBurner();
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        say(QMessageBox::Critical,
            QStringLiteral("Não foi possivel encontrar o ficheiro \"%1\". Corrija nas opções.")
                .arg(info.fileName()));
        // An empty result tells callers to stop; the error has already been shown.
        return {};
    }
    return info.absoluteFilePath();
}

QString TFBurn::chosenDrive()
{
    const QString entry = cbDevices->currentText();
    // Takes the text before the first ": ", so "/dev/sr0: Drive" gives "/dev/sr0". An empty entry,
    // a missing separator or a separator at position 0 all count as no recorder.
    const int colon = entry.indexOf(QStringLiteral(": "));
    if (entry.isEmpty() || colon <= 0) {
        say(QMessageBox::Critical,
            QStringLiteral("Não foi encontrado nenhum gravador de CD/DVD. Ligue um gravador e "
                           "abra esta janela de novo."));
        return {};
    }
    return entry.left(colon);
}

bool TFBurn::startBurner(const QString& program, const QStringList& arguments)
{
    mOutput.clear();
    // The burner runs in the temporary folder, where the list file lives.
    exeprg->setWorkingDirectory(mTempFolder);
    exeprg->start(program, arguments);
    // The status set here is cleared by exeprgFinished, or by the start-failure handler.
    mPanels[1]->setText(QStringLiteral("O programa de gravação está a trabalhar..."));
    return true;
}

void TFBurn::btBurnClick()
{
    // Each check stops with its own message, in this order: already running, burner program,
    // recorder, file names, list file, confirmation.
    if (burning()) {
        say(QMessageBox::Warning, QStringLiteral("Já está uma gravação em curso."));
        return;
    }
    const QString program = burnerProgram();
    if (program.isEmpty())
        return;
    const QString drive = chosenDrive();
    if (drive.isEmpty())
        return;
    // A name with a double quote or a line break cannot be written in the list file.
    for (const QString& file : FileList) {
        if (file.contains(u'"') || file.contains(u'\n') || file.contains(u'\r')) {
            say(QMessageBox::Critical,
                QStringLiteral("O nome do ficheiro \"%1\" contém aspas ou mudanças de linha e "
                               "não pode ser gravado. Mude-lhe o nome.")
                    .arg(file));
            return;
        }
    }
    // Collects the dialog's choices; BurnListLines turns them, together with today's date, into
    // the lines of the list file.
    BurnChoices choices;
    choices.drive = drive;
    choices.speed = edSpeed->currentText();
    choices.underrunProtection = cbUnderRunProt->isChecked();
    choices.simulate = cbSimular->isChecked();
    choices.audio = BurnMode == 1;
    choices.title = edTitulo->text();
    choices.closeSession = cbCloseSession->isChecked();
    choices.dvd = rbDVD->isChecked();
    choices.files = FileList;
    const QStringList lines = BurnListLines(choices, QDate::currentDate());
    // Creates the temporary folder if needed before writing; the joined lines get a final line
    // break.
    QDir().mkpath(mTempFolder);
    QString error;
    if (!WriteFileDurably(listFile(), (lines.join(u'\n') + u'\n').toUtf8(), &error)) {
        say(QMessageBox::Critical,
            QStringLiteral("Não foi possível escrever a lista de gravação: %1").arg(error));
        return;
    }
    if (say(QMessageBox::Question, QStringLiteral("Confirma início da gravação?"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        say(QMessageBox::Information, QStringLiteral("Gravação cancelada!"));
        return;
    }
    // The burner gets a single argument: the path of the list file prefixed with '@'.
    startBurner(program, {u'@' + listFile()});
}

void TFBurn::Erase(bool entire)
{
    if (burning()) {
        say(QMessageBox::Warning, QStringLiteral("Já está uma gravação em curso."));
        return;
    }
    const QString program = burnerProgram();
    if (program.isEmpty())
        return;
    const QString drive = chosenDrive();
    if (drive.isEmpty())
        return;
    // Erasing writes no list file; the arguments come straight from EraseArguments with the chosen
    // drive.
    if (say(QMessageBox::Question, QStringLiteral("Confirma início da formatação?"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        say(QMessageBox::Information, QStringLiteral("Formatação cancelada!"));
        return;
    }
    startBurner(program, EraseArguments(entire, drive));
}

void TFBurn::exeprgFinished()
{
    // Reads whatever arrived after the last readyRead, so the tail is complete.
    mOutput += exeprg->readAll();
    mPanels[1]->clear();
    // A crash gives -1 instead of an exit code, so any nonzero value, negative included, takes the
    // failure branch.
    const int code = exeprg->exitStatus() == QProcess::NormalExit ? exeprg->exitCode() : -1;
    if (code == 0) {
        say(QMessageBox::Information, QStringLiteral("Gravação concluída!"));
    } else {
        // What the burner said last tells the user why.
        QStringList lines = QString::fromUtf8(mOutput).split(u'\n', Qt::SkipEmptyParts);
        if (lines.size() > 8)
            lines = lines.mid(lines.size() - 8);
        const QString status = code < 0 ? QStringLiteral("o programa terminou abruptamente")
                                        : QStringLiteral("código %1").arg(code);
        say(QMessageBox::Critical,
            QStringLiteral("A gravação falhou (%1).\n\n%2").arg(status, lines.join(u'\n')));
    }
    // The list file is deleted after success and failure alike, and burnerFinished then carries
    // the same code.
    QFile::remove(listFile());
    emit burnerFinished(code);
}

void TFBurn::closeEvent(QCloseEvent* event)
{
    // While burning, reject shows the wait message and the close event is ignored, so the window
    // stays.
    if (burning()) {
        reject();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFBurn::reject()
{
    // Stopping the burner half way would spoil the disc: the window waits for it.
    if (burning()) {
        say(QMessageBox::Warning, QStringLiteral("A gravação ainda está em curso: aguarde o fim "
                                                 "antes de fechar esta janela."));
        return;
    }
    QDialog::reject();
}

} // namespace vevez::devices
