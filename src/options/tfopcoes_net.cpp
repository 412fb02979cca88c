// The "Internet" pages of the options dialog: the internet-favourites watch, the photos
// sent to contacts, and the mail accounts.

#include "tfopcoes.h"
#include "tfopcoes_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez {

using namespace options_parts;

// Builds the page for the internet-favourites watch and for the photos sent to contacts, and
// stores its input widgets in the dialog's members. The page is parented to the dialog, and the
// caller places it.
QWidget* TFOpcoes::BuildMonitor()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);

    QGroupBox* watch = Group(QStringLiteral(" Monitorização de Favoritas na Internet "), page);
    auto* watchLayout = new QVBoxLayout(watch);
    // Named sets the object name and hands back the same widget, so one line both creates and
    // stores each member.
    dcMonitFavNet = Named(new QComboBox(watch), "dcMonitFavNet");
    // The entries come in the order FavCheckIntervalTexts gives them, so a stored index means
    // whatever that list holds at that position.
    dcMonitFavNet->addItems(FavCheckIntervalTexts());
    watchLayout->addLayout(
        Row({new QLabel(QStringLiteral("Intervalo de tempo para verificação."), watch),
             dcMonitFavNet}));
    cbUsarSomFav =
        Named(new QCheckBox(QStringLiteral("Usar Som ao mostrar Aviso."), watch), "cbUsarSomFav");
    edSoundFav = Field("edSoundFav", watch);
    // Read-only, so the sound path cannot be typed in by hand.
    edSoundFav->setReadOnly(true);
    btSoundFav = Named(new QPushButton(QStringLiteral("..."), watch), "btSoundFav");
    btSoundFav->setToolTip(QStringLiteral("Escolher o som"));
    auto* sound = new QHBoxLayout;
    sound->addWidget(cbUsarSomFav);
    // The stretch factor of 1 gives all spare width to the path, which keeps the check box and the
    // "..." button at their natural sizes.
    sound->addWidget(edSoundFav, 1);
    sound->addWidget(btSoundFav);
    watchLayout->addLayout(sound);
    edUltima = Field("edUltima", watch);
    // Read-only: the field only shows when the last check took place.
    edUltima->setReadOnly(true);
    watchLayout->addWidget(new QLabel(QStringLiteral("Ultima verificação efectuada em..."), watch));
    watchLayout->addWidget(edUltima);
    column->addWidget(watch);

    QGroupBox* shared = Group(QStringLiteral(" Envio de fotos Partilhadas (JPEG) "), page);
    auto* sharedLayout = new QVBoxLayout(shared);
    cbPartilhadas = Named(new QCheckBox(QStringLiteral("Redimensionar fotos Partilhadas"), shared),
                          "cbPartilhadas");
    sharedLayout->addWidget(cbPartilhadas);

    // The size group gets an object name and is kept in a member, unlike the resolution group
    // beside it, which stays local.
    gbSize = Group(QStringLiteral(" Tamanhos máximos (pixels) "), shared, "gbSize");
    auto* sizeForm = new QFormLayout(gbSize);
    // A width of 6 makes each field six digit-advances wide plus 12 pixels of frame; see Field.
    edLargMax = Field("edLargMax", gbSize, 6);
    edAltMax = Field("edAltMax", gbSize, 6);
    // These starting values (800 by 600 pixels) stay in the fields only until other code writes
    // into them.
    edLargMax->setText(QStringLiteral("800"));
    edAltMax->setText(QStringLiteral("600"));
    sizeForm->addRow(QStringLiteral("Largura"), edLargMax);
    sizeForm->addRow(QStringLiteral("Altura"), edAltMax);
    QGroupBox* resolution = Group(QStringLiteral(" Resolução "), shared, "gbResolucao");
    auto* resolutionForm = new QFormLayout(resolution);
    edDPI = Field("edDPI", resolution, 6);
    edJPEG = Field("edJPEG", resolution, 6);
    // Starting values of 72 DPI and 80 for the JPEG quality; the "%" label beside the field gives
    // the unit.
    edDPI->setText(QStringLiteral("72"));
    edJPEG->setText(QStringLiteral("80"));
    resolutionForm->addRow(QStringLiteral("DPI"), edDPI);
    // The trailing stretch keeps the quality field and its "%" together at the left instead of
    // spreading them over the row.
    auto* quality = new QHBoxLayout;
    quality->addWidget(edJPEG);
    quality->addWidget(new QLabel(QStringLiteral("%"), resolution));
    quality->addStretch(1);
    resolutionForm->addRow(QStringLiteral("Qualidade JPEG"), quality);
    // A group is as wide as its fields; its title must still show whole.
    for (QGroupBox* group : {gbSize, resolution})
        group->setMinimumWidth(group->fontMetrics().horizontalAdvance(group->title()) + 24);
    // Row adds a trailing stretch by default, so the two groups sit side by side at the left of
    // the page.
    sharedLayout->addLayout(Row({gbSize, resolution}));

    gbCopyright = Group(QString(), shared, "gbCopyright");
    auto* copyrightForm = new QFormLayout(gbCopyright);
    cbCopyright =
        Named(new QCheckBox(QStringLiteral("Incluir Copyright"), gbCopyright), "cbCopyright");
    copyrightForm->addRow(cbCopyright);
    edTextoCopyright = Field("edTextoCopyright", gbCopyright);
    edTextoCopyright->setText(QStringLiteral("(c)"));
    copyrightForm->addRow(QStringLiteral("Texto"), edTextoCopyright);
    edTextoCopyrightCor = Named(new QComboBox(gbCopyright), "edTextoCopyrightCor");
    // Names and colours are paired by index, and the loop counts only names, so the colour list
    // must be at least as long as the name list.
    const QStringList names = CopyrightColourNames();
    const QList<unsigned> rgbs = CopyrightColourRgbs();
    for (int i = 0; i < names.size(); ++i)
        edTextoCopyrightCor->addItem(Swatch(rgbs[i]), names[i]);
    copyrightForm->addRow(QStringLiteral("Cor do texto"), edTextoCopyrightCor);
    sharedLayout->addWidget(gbCopyright);

    cbSendOriginal =
        Named(new QCheckBox(QStringLiteral("Permite o envio das fotos originais."), shared),
              "cbSendOriginal");
    sharedLayout->addWidget(cbSendOriginal);
    auto* warning = Named(new QLabel(QStringLiteral("Atenção!"), shared), "lbAtencao");
    // The heading is dark red and bold, and the note below it is the same red without bold.
    warning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    auto* warningText =
        Named(new QLabel(QStringLiteral(
                             "Note que as fotos originais podem ser ficheiros bastante grandes, "
                             "sobretudo se forem\nem formato RAW ou TIFF, pelo que é aconselhável "
                             "o envio de fotos redimensionadas!\nAs fotos redimensionadas são "
                             "gravadas em JPEG que é um fomato comprimido."),
                         shared),
              "lbNotaOriginal");
    warningText->setStyleSheet(QStringLiteral("color: #c00000;"));
    sharedLayout->addWidget(warning);
    sharedLayout->addWidget(warningText);
    column->addWidget(shared);
    // The closing stretch takes up any spare height, so both groups stay at the top of the page.
    column->addStretch(1);
    return page;
}

// Builds the mail-accounts page: a sending (SMTP) block with server, authentication and sender
// groups, and a receiving (POP3) block with server and authentication groups plus the
// automatic-check interval.
QWidget* TFOpcoes::BuildMail()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    // A small helper that installs a form layout on a group and returns it. The single pointer f
    // is then reused for each group in turn.
    const auto form = [](QGroupBox* group) { return new QFormLayout(group); };

    QGroupBox* smtp = Group(QStringLiteral(" Envio (SMTP) "), page);
    auto* smtpLayout = new QVBoxLayout(smtp);
    QGroupBox* smtpServer = Group(QStringLiteral(" Servidor "), smtp);
    QFormLayout* f = form(smtpServer);
    edSMTPServer = Field("edSMTPServer", smtpServer);
    edSMTPPort = Field("edSMTPPort", smtpServer, 6);
    // 25 and, below, 110 are the standard SMTP and POP3 ports. They are set as starting text only.
    edSMTPPort->setText(QStringLiteral("25"));
    f->addRow(QStringLiteral("Nome do Servidor (SMTP)"), edSMTPServer);
    f->addRow(QStringLiteral("Port"), edSMTPPort);
    QGroupBox* smtpAuth = Group(QStringLiteral(" Autenticação "), smtp);
    f = form(smtpAuth);
    edSMTPUsername = Field("edSMTPUsername", smtpAuth);
    f->addRow(QStringLiteral("Username"), edSMTPUsername);
    // PasswordBox writes the new field and its show button into the members through the pointers
    // it is given, and returns the row widget for the form.
    f->addRow(QStringLiteral("Password"),
              PasswordBox(&edSMTPPassword, &btShowSMTPPassword, "edSMTPPassword",
                          "btShowSMTPPassword", smtpAuth));
    QGroupBox* smtpUser = Group(QStringLiteral(" Usuário "), smtp);
    f = form(smtpUser);
    edSMTPMail = Field("edSMTPMail", smtpUser);
    edSMTPName = Field("edSMTPName", smtpUser);
    f->addRow(QStringLiteral("E-mail"), edSMTPMail);
    f->addRow(QStringLiteral("Nome"), edSMTPName);
    smtpLayout->addWidget(smtpServer);
    smtpLayout->addWidget(smtpAuth);
    smtpLayout->addWidget(smtpUser);
    column->addWidget(smtp);

    QGroupBox* pop3 = Group(QStringLiteral(" Recepção (POP3) "), page);
    auto* pop3Layout = new QVBoxLayout(pop3);
    QGroupBox* pop3Server = Group(QStringLiteral(" Servidor "), pop3);
    f = form(pop3Server);
    edPOP3Server = Field("edPOP3Server", pop3Server);
    edPOP3Port = Field("edPOP3Port", pop3Server, 6);
    edPOP3Port->setText(QStringLiteral("110"));
    f->addRow(QStringLiteral("Nome do Servidor (POP3)"), edPOP3Server);
    f->addRow(QStringLiteral("Port"), edPOP3Port);
    QGroupBox* pop3Auth = Group(QStringLiteral(" Autenticação "), pop3);
    f = form(pop3Auth);
    edPOP3Username = Field("edPOP3Username", pop3Auth);
    f->addRow(QStringLiteral("Username"), edPOP3Username);
    f->addRow(QStringLiteral("Password"),
              PasswordBox(&edPOP3Password, &btShowPOP3Password, "edPOP3Password",
                          "btShowPOP3Password", pop3Auth));
    pop3Layout->addWidget(pop3Server);
    pop3Layout->addWidget(pop3Auth);
    dcMonitMail = Named(new QComboBox(pop3), "dcMonitMail");
    // As with the favourites watch, an index here is only meaningful in terms of
    // MailCheckIntervalTexts' order.
    dcMonitMail->addItems(MailCheckIntervalTexts());
    pop3Layout->addLayout(
        Row({new QLabel(QStringLiteral("Intervalo de tempo para verificação automática"), pop3),
             dcMonitMail}));
    column->addWidget(pop3);
    column->addStretch(1);
    return page;
}

} // namespace vevez
