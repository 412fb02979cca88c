/*
 * Builds the options dialog's tabbed pages in the constructor and moves every setting between the
 * widgets and an OptionsValues record. On the first show, showEvent calls FormShow, which loads
 * the file named by IniFileName into the widgets and takes mail passwords from the keyring where
 * it holds them. On "&Ok", btOKClick gathers the widgets into a record, validates it, stores
 * passwords in the keyring, then saves the file. The dialog closes only when every step succeeds.
 * The loaded passwords and their accounts stay in members so StorePasswords can tell which ones to
 * write, and every error goes through the replaceable message function.
 */
#include "tfopcoes.h"

#include "platform/keyring.h"
#include "skinlooks.h"
#include "tfopcoes_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez {

using namespace options_parts;

TFOpcoes::TFOpcoes(const QStringList& effectNames, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FOpcoes"));
    setWindowTitle(QStringLiteral("Opções"));
    setModal(true);
    // The default error handler shows a critical box over this dialog; a caller may assign another
    // before the dialog is used.
    message = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Vevez"), text);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    PageC = Named(new QTabWidget(this), "PageC");
    TSGeral = Named(BuildGeral(), "TSGeral");
    PageC->addTab(TSGeral, QStringLiteral("Gerais"));
    TabSheet3 = Named(BuildSlides(effectNames), "TabSheet3");
    PageC->addTab(TabSheet3, QStringLiteral("Apresentação de Slides"));
    // The Internet tab nests a second tab widget holding the monitoring page and the mail page.
    TSNet = Named(new QWidget(PageC), "TSNet");
    auto* net = new QVBoxLayout(TSNet);
    PageNet = Named(new QTabWidget(TSNet), "PageNet");
    TabSheet1 = Named(BuildMonitor(), "TabSheet1");
    PageNet->addTab(TabSheet1, QStringLiteral("Monitorização, Partilha \"Online\""));
    TabSheet2 = Named(BuildMail(), "TabSheet2");
    PageNet->addTab(TabSheet2, QStringLiteral("Parâmetros de E-Mail"));
    net->addWidget(PageNet);
    PageC->addTab(TSNet, QStringLiteral("Internet"));
    layout->addWidget(PageC, 1);

    btOK = Named(new QPushButton(QStringLiteral("&Ok"), this), "btOK");
    btCancela = Named(new QPushButton(QStringLiteral("&Cancelar"), this), "btCancela");
    // As the default button, OK is also triggered by Enter in a line edit.
    btOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancela);
    layout->addLayout(buttons);

    auto* status = Named(new QStatusBar(this), "StatusBar1");
    auto* panel = new QLabel(QStringLiteral("Vevez"), status);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFixedWidth(100);
    status->addWidget(panel);
    // The status bar holds one centred panel of fixed width and has no size grip.
    status->setSizeGripEnabled(false);
    layout->addWidget(status);

    // These connections must follow the Build calls, since the pointers they use are set there.
    // clicked fires only on user clicks, not on setChecked, which is why FormShow calls the same
    // handlers by hand.
    connect(btOK, &QPushButton::clicked, this, &TFOpcoes::btOKClick);
    connect(btCancela, &QPushButton::clicked, this, &TFOpcoes::btCancelaClick);
    connect(cbEXIF, &QCheckBox::clicked, this, &TFOpcoes::cbEXIFClick);
    connect(cbUsarSomFav, &QCheckBox::clicked, this, &TFOpcoes::cbUsarSomFavClick);
    connect(btSoundFav, &QPushButton::clicked, this, &TFOpcoes::btSoundFavClick);
    connect(cbPartilhadas, &QCheckBox::clicked, this, &TFOpcoes::cbPartilhadasClick);

    // Laid out for an 8-point face; a larger desktop font grows the window with it.
    resize(FontScaledSize(QSize(518, 571), font()).expandedTo(sizeHint()));
}

QWidget* TFOpcoes::BuildGeral()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);

    QGroupBox* exif = Group(QStringLiteral(" EXIF e Histograma "), page);
    auto* exifLayout = new QVBoxLayout(exif);
    cbEXIF = Named(new QCheckBox(QStringLiteral("Mostrar EXIF"), exif), "cbEXIF");
    cbHist = Named(new QCheckBox(QStringLiteral("Mostrar EXIF e Histograma"), exif), "cbHist");
    exifLayout->addWidget(cbEXIF);
    exifLayout->addWidget(cbHist);
    column->addWidget(exif);

    QGroupBox* view = Group(QStringLiteral(" Visualização de fotos "), page);
    auto* viewLayout = new QVBoxLayout(view);
    cbViewFastRAW =
        Named(new QCheckBox(QStringLiteral("Usar visualização rápida para ficheiros RAW"), view),
              "cbViewFastRAW");
    cbAutoZoom = Named(
        new QCheckBox(QStringLiteral("Efectuar Zoom automático ao posicionar o rato, após"), view),
        "cbAutoZoom");
    // Gets its starting text here; FormShow later replaces it with the stored number of seconds.
    edAutoZoom = Field("edAutoZoom", view, 4);
    edAutoZoom->setText(QStringLiteral("0"));
    viewLayout->addWidget(cbViewFastRAW);
    viewLayout->addLayout(
        Row({cbAutoZoom, edAutoZoom, new QLabel(QStringLiteral("segundos."), view)}));
    column->addWidget(view);

    QGroupBox* filters = Group(QStringLiteral(" Métodos de Compressão "), page);
    auto* filterForm = new QFormLayout(filters);
    cbCompThumb = Named(new QComboBox(filters), "cbCompThumb");
    cbCompVisu = Named(new QComboBox(filters), "cbCompVisu");
    // Both filter lists get the same items, so a stored index means the same filter in either.
    for (QComboBox* list : {cbCompThumb, cbCompVisu})
        list->addItems(FilterTexts());
    filterForm->addRow(QStringLiteral("Miniaturas"), cbCompThumb);
    filterForm->addRow(QStringLiteral("Visualização de Fotos"), cbCompVisu);
    column->addWidget(filters);

    QGroupBox* programs = Group(QStringLiteral(" Programas externos "), page);
    auto* programForm = new QFormLayout(programs);
    // The Photoshop and NeroCmd.exe rows are given the addresses of their edit and button members,
    // dcPS/btPS and dcNero/btNero.
    programForm->addRow(
        QStringLiteral("Photoshop"),
        FileBox(&dcPS, &btPS, "dcPS", "btPS", QStringLiteral("Photoshop"), programs));
    column->addWidget(programs);

    QGroupBox* burner = Group(QStringLiteral(" Localização do ficheiro \"NeroCmd.exe\" "), page);
    auto* burnerLayout = new QVBoxLayout(burner);
    burnerLayout->addWidget(
        FileBox(&dcNero, &btNero, "dcNero", "btNero", QStringLiteral("NeroCmd.exe"), burner));
    auto* note = new QLabel(QStringLiteral("O processo de gravação de CD/DVD é baseado no software "
                                           "de gravação Nero, sendo\nnecessário ter instalada essa "
                                           "aplicação."),
                            burner);
    burnerLayout->addWidget(note);
    column->addWidget(burner);

    QGroupBox* music = Group(QStringLiteral(" Módulo de Música Online "), page);
    auto* musicLayout = new QVBoxLayout(music);
    cbStartMusic = Named(
        new QCheckBox(QStringLiteral("Iniciar o módulo de Música Online, ao arrancar o \"Vevez\""),
                      music),
        "cbStartMusic");
    musicLayout->addWidget(cbStartMusic);
    column->addWidget(music);
    column->addStretch(1);
    return page;
}

QWidget* TFOpcoes::BuildSlides(const QStringList& effectNames)
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    QGroupBox* parameters = Group(QStringLiteral(" Parâmetros "), page);
    auto* inside = new QVBoxLayout(parameters);

    QGroupBox* general = Group(QStringLiteral(" Geral "), parameters);
    auto* generalLayout = new QVBoxLayout(general);
    Slides_Transicao = Named(new QSpinBox(general), "Slides_Transicao");
    Slides_TransicaoEFX = Named(new QSpinBox(general), "Slides_TransicaoEFX");
    for (QSpinBox* spin : {Slides_Transicao, Slides_TransicaoEFX})
        spin->setRange(1, 60);
    generalLayout->addLayout(
        Row({new QLabel(QStringLiteral("Tempo de transição entre fotos"), general),
             Slides_Transicao, new QLabel(QStringLiteral("segundos"), general)}));
    cb_SlidesStop =
        Named(new QCheckBox(QStringLiteral("Terminar apresentação após visualizar a última foto."),
                            general),
              "cb_SlidesStop");
    generalLayout->addWidget(cb_SlidesStop);
    inside->addWidget(general);

    QGroupBox* effects = Group(QStringLiteral(" Efeitos "), parameters);
    auto* effectLayout = new QVBoxLayout(effects);
    cbTransitions = Named(new QComboBox(effects), "cbTransitions");
    cbTransitions->setMaxVisibleItems(25);
    // FormCreate: the effect names, the first one chosen.
    cbTransitions->addItems(effectNames);
    // Index -1 leaves an empty list with no selection. Otherwise the first effect is chosen until
    // FormShow applies the stored one.
    cbTransitions->setCurrentIndex(effectNames.isEmpty() ? -1 : 0);
    effectLayout->addWidget(new QLabel(QStringLiteral("Efeito das transições"), effects));
    effectLayout->addWidget(cbTransitions);
    effectLayout->addLayout(
        Row({new QLabel(QStringLiteral("Velocidade dos efeitos"), effects), Slides_TransicaoEFX,
             new QLabel(QStringLiteral("segundos"), effects)}));
    cbTransAleatorio =
        Named(new QCheckBox(QStringLiteral("Aleatório"), effects), "cbTransAleatorio");
    effectLayout->addWidget(cbTransAleatorio);
    inside->addWidget(effects);
    column->addWidget(parameters);
    column->addStretch(1);
    return page;
}

void TFOpcoes::showEvent(QShowEvent* event)
{
    // The base handler runs first. mLoaded makes the load happen once per dialog, so a dialog
    // hidden and shown again keeps what the user left in it.
    QDialog::showEvent(event);
    if (!mLoaded) {
        mLoaded = true;
        FormShow();
    }
}

void TFOpcoes::FormShow()
{
    // The dialog always opens on the General tab, whichever tab was current before.
    PageC->setCurrentWidget(TSGeral);
    const OptionsValues v = LoadOptions(IniFileName, cbTransitions->count());
    cbEXIF->setChecked(v.showExif);
    cbHist->setChecked(v.showHist);
    cbViewFastRAW->setChecked(v.fastRaw);
    // setChecked does not emit clicked, so the dependent handler is called here to set enabled
    // states from the loaded check box. The calls after the sound and sharing boxes do the same.
    cbEXIFClick();

    Slides_Transicao->setValue(v.transition);
    Slides_TransicaoEFX->setValue(v.effectSpeed);
    cb_SlidesStop->setChecked(v.stopAtEnd);
    cbTransAleatorio->setChecked(v.randomEffect);
    // With no effect names the stored position is not applied, and the list keeps no selection.
    if (cbTransitions->count() > 0)
        cbTransitions->setCurrentIndex(v.effectPosition);

    dcPS->setText(v.editor);
    dcNero->setText(v.burner);
    dcMonitFavNet->setCurrentIndex(v.favTimer);
    dcMonitMail->setCurrentIndex(v.mailTimer);
    cbCompThumb->setCurrentIndex(v.filterThumb);
    cbCompVisu->setCurrentIndex(v.filterViewer);

    edSoundFav->setText(v.sound);
    cbUsarSomFav->setChecked(v.useSound);
    cbUsarSomFavClick();
    edUltima->setText(v.lastCheck);

    cbPartilhadas->setChecked(v.resizeShared);
    cbCopyright->setChecked(v.copyright);
    cbSendOriginal->setChecked(v.sendOriginal);
    edAltMax->setText(v.maxHeight);
    edLargMax->setText(v.maxWidth);
    edDPI->setText(v.dpi);
    edJPEG->setText(v.jpegQuality);
    edTextoCopyright->setText(v.copyrightText);
    edTextoCopyrightCor->setCurrentIndex(v.copyrightColour);
    cbPartilhadasClick();

    edSMTPServer->setText(v.smtpServer);
    edSMTPPort->setText(v.smtpPort);
    edSMTPUsername->setText(v.smtpUsername);
    edSMTPMail->setText(v.smtpMail);
    edSMTPName->setText(v.smtpName);
    edPOP3Server->setText(v.pop3Server);
    edPOP3Port->setText(v.pop3Port);
    edPOP3Username->setText(v.pop3Username);
    // The keyring holds the passwords; a file of an older version may still hold one in
    // clear, which is offered here and moved into the keyring on "&Ok".
    const auto password = [this](const char* key, const QString& inFile) {
        QString stored;
        // The keyring value is used only when it is read and non-empty. Otherwise the clear value
        // from the file is shown, which may be empty.
        if (ReadSecret(IniFileName, QString::fromLatin1(key), &stored) && !stored.isEmpty())
            return stored;
        return inFile;
    };
    // The accounts are taken from the loaded values, so StorePasswords can see whether the server,
    // port or user name changed since.
    mSmtpAccountLoaded = MailKeyAccount(v, QStringLiteral("SMTPPassword"));
    mPop3AccountLoaded = MailKeyAccount(v, QStringLiteral("POP3Password"));
    mSmtpPasswordLoaded = password("SMTPPassword", v.smtpPassword);
    mPop3PasswordLoaded = password("POP3Password", v.pop3Password);
    // Set when the file still held either password in clear. It makes StorePasswords write both
    // passwords on "&Ok", unchanged ones too.
    mClearPasswordsInFile = !v.smtpPassword.isEmpty() || !v.pop3Password.isEmpty();
    edSMTPPassword->setText(mSmtpPasswordLoaded);
    edPOP3Password->setText(mPop3PasswordLoaded);

    cbStartMusic->setChecked(v.startMusic);
    cbAutoZoom->setChecked(v.autoZoom);
    edAutoZoom->setText(v.autoZoomSec);
}

OptionsValues TFOpcoes::Gather() const
{
    OptionsValues v;
    // Passwords are read as typed, whether they first came from the keyring or from the file.
    v.showExif = cbEXIF->isChecked();
    v.showHist = cbHist->isChecked();
    v.fastRaw = cbViewFastRAW->isChecked();
    v.autoZoom = cbAutoZoom->isChecked();
    v.autoZoomSec = edAutoZoom->text();
    v.filterThumb = cbCompThumb->currentIndex();
    v.filterViewer = cbCompVisu->currentIndex();
    v.editor = dcPS->text();
    v.burner = dcNero->text();
    v.startMusic = cbStartMusic->isChecked();
    v.transition = Slides_Transicao->value();
    v.effectSpeed = Slides_TransicaoEFX->value();
    v.effectPosition = std::max(0, cbTransitions->currentIndex());
    v.stopAtEnd = cb_SlidesStop->isChecked();
    v.randomEffect = cbTransAleatorio->isChecked();
    v.favTimer = dcMonitFavNet->currentIndex();
    v.useSound = cbUsarSomFav->isChecked();
    v.sound = edSoundFav->text();
    v.resizeShared = cbPartilhadas->isChecked();
    v.maxWidth = edLargMax->text();
    v.maxHeight = edAltMax->text();
    v.dpi = edDPI->text();
    v.jpegQuality = edJPEG->text();
    v.copyright = cbCopyright->isChecked();
    v.copyrightText = edTextoCopyright->text();
    v.copyrightColour = std::max(0, edTextoCopyrightCor->currentIndex());
    v.sendOriginal = cbSendOriginal->isChecked();
    v.smtpServer = edSMTPServer->text();
    v.smtpPort = edSMTPPort->text();
    v.smtpUsername = edSMTPUsername->text();
    v.smtpPassword = edSMTPPassword->text();
    v.smtpMail = edSMTPMail->text();
    v.smtpName = edSMTPName->text();
    v.pop3Server = edPOP3Server->text();
    v.pop3Port = edPOP3Port->text();
    v.pop3Username = edPOP3Username->text();
    v.pop3Password = edPOP3Password->text();
    v.mailTimer = dcMonitMail->currentIndex();
    return v;
}

bool TFOpcoes::StorePasswords(const OptionsValues& v)
{
    // Each entry pairs a typed password with what was loaded and the account it was loaded under.
    const struct
    {
        const char* key;
        QString typed, loaded, loadedAccount;
    } kPasswords[] = {{"SMTPPassword", v.smtpPassword, mSmtpPasswordLoaded, mSmtpAccountLoaded},
                      {"POP3Password", v.pop3Password, mPop3PasswordLoaded, mPop3AccountLoaded}};
    // SMTP is handled before POP3, and the loop stops at the first password that cannot be stored.
    for (const auto& p : kPasswords) {
        const QString key = QString::fromLatin1(p.key);
        // A password belongs to its account: a new server, port or user name keeps it
        // from being sent anywhere else, so it is kept again under the new account.
        const QString account = MailKeyAccount(v, key);
        // An unchanged password is already where it belongs, unless it came from the file.
        if (p.typed == p.loaded && account == p.loadedAccount && !mClearPasswordsInFile)
            continue;
        // Example: the user keeps the SMTP password but changes the port from 25 to 587. The
        // account differs, so the same password is stored again under the new account.
        QString error;
        if (!StoreSecret(key, account, p.typed, &error)) {
            message(QStringLiteral("Não foi possível guardar a palavra-passe de "
                                   "e-mail.\n%1\n\nNenhuma opção foi alterada.")
                        .arg(error));
            return false;
        }
    }
    return true;
}

void TFOpcoes::btOKClick()
{
    // The order matters. Validation comes first, so nothing is stored for bad input. The keyring
    // comes before the file, so a keyring failure leaves the file as it was. accept runs only once
    // the file is written. After any failure the dialog stays open with the user's entries.
    const OptionsValues values = Gather();
    const QString invalid = ValidateOptions(values);
    if (!invalid.isEmpty()) {
        message(invalid);
        return;
    }
    if (!StorePasswords(values))
        return;
    QString error;
    if (!SaveOptions(IniFileName, values, &error)) {
        message(QStringLiteral("Não foi possível gravar as opções:\n%1").arg(error));
        return;
    }
    accept();
}

void TFOpcoes::btCancelaClick()
{
    // Nothing is written: keyring and settings file stay as they were.
    reject();
}

void TFOpcoes::cbEXIFClick()
{
    // The histogram choice is offered only while EXIF is shown.
    cbHist->setEnabled(cbEXIF->isChecked());
}

void TFOpcoes::cbUsarSomFavClick()
{
    edSoundFav->setEnabled(cbUsarSomFav->isChecked());
    btSoundFav->setEnabled(cbUsarSomFav->isChecked());
}

void TFOpcoes::btSoundFavClick()
{
    // A non-native dialog for one existing .wav file, starting in the current directory.
    QFileDialog OpenM(this, QStringLiteral("Aviso sonoro"), QStringLiteral("."),
                      QStringLiteral("wave (*.wav)"));
    OpenM.setObjectName(QStringLiteral("OpenM"));
    OpenM.setDefaultSuffix(QStringLiteral("wav"));
    OpenM.setFileMode(QFileDialog::ExistingFile);
    OpenM.setOption(QFileDialog::DontUseNativeDialog);
    // Only an accepted dialog with a selection changes the field, and the path is kept with the
    // platform's separators.
    if (OpenM.exec() == QDialog::Accepted && !OpenM.selectedFiles().isEmpty())
        edSoundFav->setText(QDir::toNativeSeparators(OpenM.selectedFiles().first()));
}

void TFOpcoes::cbPartilhadasClick()
{
    gbSize->setEnabled(cbPartilhadas->isChecked());
    gbCopyright->setEnabled(cbPartilhadas->isChecked());
}

} // namespace vevez
