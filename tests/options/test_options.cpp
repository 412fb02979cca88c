// The options dialog on real settings files: what it shows, what it writes and in which
// words, what it refuses, and the passwords kept in the keyring.

#include "apptest.h"
#include "core/settings.h"
#include "options/optionsvalues.h"
#include "options/tfopcoes.h"
#include "sharing/mailsettings.h"
#include "slideshow/effects.h"
#include "support/tempdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

using namespace vevez;

// Each test gets a settings file named VEVEZ.INI through path(). That file is absent unless the
// test write()s it first. open() makes a new dialog on it, so every opening reads whatever is on
// disk at that moment.
class OptionsDialogTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        // Called before open() can build any widget.
        EnsureApplication();
        mIni = path(QStringLiteral("VEVEZ.INI"));
    }

    // The dialog as the main window opens it, with its messages noted.
    TFOpcoes& open()
    {
        // Assigning to mDialog destroys the dialog from an earlier open(). The reference a test
        // held from that call must not be used after it.
        mDialog = std::make_unique<TFOpcoes>(slideshow::EffectNames());
        // The name is set before show(). The tests read loaded values right after open(), so
        // loading has to see it by then.
        mDialog->IniFileName = mIni;
        // Refusals and other messages land in mShown instead of a box. The tests compare it with
        // the exact expected texts.
        mDialog->message = [this](const QString& text) { mShown << text; };
        mDialog->show();
        return *mDialog;
    }

    // Presses "&Ok"; true when the dialog closed confirmed.
    bool ok()
    {
        // A refused value leaves the dialog up and not accepted. Both checks are needed to tell a
        // real confirmation from a refusal.
        mDialog->btOK->click();
        return mDialog->result() == QDialog::Accepted && !mDialog->isVisible();
    }

    QString value(const char* section, const char* key) const
    {
        // The tests read ShowHIST and ShowHist as one key, and SMTPUsername for SMTPUserName. So a
        // lookup is expected to ignore the letter case of the key.
        return ReadSetting(mIni, QLatin1String(section), QLatin1String(key));
    }

    QString mIni;
    QStringList mShown;
    std::unique_ptr<TFOpcoes> mDialog;
};

// With no file at all, opening already writes both metadata flags and both check intervals.
// Confirming then writes each dialog key once, in the exact spelling of its value.
TEST_F(OptionsDialogTest, FirstRunShowsBothMetadataFlagsAndWritesEveryKeyInItsWords)
{
    TFOpcoes& d = open();
    // The dialog opens on the general tab.
    EXPECT_EQ(d.PageC->currentWidget(), d.TSGeral);
    EXPECT_TRUE(d.cbEXIF->isChecked());
    EXPECT_TRUE(d.cbHist->isChecked());
    EXPECT_EQ(value("EXIF", "ShowEXIF"), "True");
    EXPECT_EQ(value("EXIF", "ShowHIST"), "True");
    // The designed values of an empty file.
    EXPECT_EQ(d.edLargMax->text(), "800");
    EXPECT_EQ(d.edAltMax->text(), "600");
    EXPECT_EQ(d.edDPI->text(), "72");
    EXPECT_EQ(d.edJPEG->text(), "80");
    EXPECT_EQ(d.Slides_Transicao->value(), 5);
    EXPECT_EQ(d.Slides_TransicaoEFX->value(), 1);
    // The transition list has one entry per effect and shows up to 25 before scrolling.
    EXPECT_EQ(d.cbTransitions->count(), slideshow::kEffectCount);
    EXPECT_EQ(d.cbTransitions->maxVisibleItems(), 25);
    // The trailing space is part of the item text. Index 13 is the last filter name checked here.
    EXPECT_EQ(d.cbCompThumb->currentText(), "Nenhum ");
    EXPECT_EQ(d.cbCompThumb->itemText(13), "ProjectWB");
    EXPECT_EQ(value("FavNet", "Timer"), "0");
    EXPECT_EQ(value("CheckMail", "Timer"), "0");
    // The histogram box is enabled exactly when the EXIF box is checked.
    EXPECT_FALSE(d.cbHist->isEnabled() != d.cbEXIF->isChecked());

    d.cbViewFastRAW->setChecked(true);
    d.cb_SlidesStop->setChecked(true);
    // An empty seconds box is refused, so each confirming test puts a number in it first.
    d.edAutoZoom->setText(QStringLiteral("0"));
    ASSERT_TRUE(ok()) << mShown.join(u'\n').toStdString();
    // The spelling differs by key. Some are True/False and others TRUE/FALSE, filters carry the rf
    // prefix, and the SMTP password is written empty because passwords go to the keyring.
    const std::pair<std::pair<const char*, const char*>, const char*> kWritten[] = {
        {{"EXIF", "ShowEXIF"}, "True"},          {{"EXIF", "ShowHist"}, "True"},
        {{"Sizes", "ViewFastRAW"}, "TRUE"},      {{"ZoomCompress", "Thumb"}, "rfNone"},
        {{"ZoomCompress", "Viewer"}, "rfNone"},  {{"FavNet", "SendResampled"}, "False"},
        {{"FavNet", "SendMaxWidth"}, "800"},     {{"FavNet", "SendJPEGQuality"}, "80"},
        {{"FavNet", "SendCopyrightColor"}, "0"}, {{"FavNet", "SoundChanged"}, ""},
        {{"MusicChat", "RunOnStart"}, "False"},  {{"Thumbnails", "AutoZoom"}, "False"},
        {{"Thumbnails", "AutoZoomSec"}, "0"},    {{"SlideShow", "Transicao"}, "5"},
        {{"SlideShow", "TransicaoEFX"}, "1"},    {{"SlideShow", "StopEnd"}, "TRUE"},
        {{"SlideShow", "Aleatorio"}, "FALSE"},   {{"SlideShow", "IdxTransicaoEFX"}, "0"},
        {{"Mail", "SMTPPassword"}, ""},          {{"Mail", "POP3Port"}, ""},
    };
    for (const auto& [key, expected] : kWritten)
        EXPECT_EQ(value(key.first, key.second), QString::fromUtf8(expected))
            << key.first << "/" << key.second;
    // Only the keys of the dialog, each once.
    const QString text = QString::fromUtf8(read(mIni));
    EXPECT_EQ(text.count(QStringLiteral("ShowEXIF=")), 1);
    // ShowHIST written at loading and ShowHist written on Ok must end up as one line, not two.
    EXPECT_EQ(text.count(QStringLiteral("ShowHist"), Qt::CaseInsensitive), 1);
}

TEST_F(OptionsDialogTest, SavedValuesComeBackTheNextTime)
{
    const QString editor = write(QStringLiteral("bin/editor"), "#!/bin/sh\n");
    // A name with a space and non-ASCII letters checks that the path is kept as typed.
    const QString sound = write(QStringLiteral("som ção.wav"), "RIFF");
    {
        TFOpcoes& d = open();
        d.edJPEG->setText(QStringLiteral("90"));
        // click() turns the shared-photos box on. Reopening shows that gbSize follows it.
        d.cbPartilhadas->click();
        d.edTextoCopyright->setText(QStringLiteral("(c) Zé d'Avó"));
        // Colour index 12 must come back as 12. Filter indices 11 and 5 are saved as rfBicubic and
        // rfLanczos3.
        d.edTextoCopyrightCor->setCurrentIndex(12);
        d.cbCompThumb->setCurrentIndex(11);
        d.cbCompVisu->setCurrentIndex(5);
        d.dcPS->setText(editor);
        d.cbTransitions->setCurrentIndex(7);
        d.Slides_Transicao->setValue(12);
        // The sound box has to be switched on first; otherwise the sound path would not be taken.
        d.cbUsarSomFav->click();
        d.edSoundFav->setText(sound);
        d.edSMTPServer->setText(QStringLiteral("smtp.example.org"));
        d.edSMTPUsername->setText(QStringLiteral("ana"));
        d.cbAutoZoom->setChecked(true);
        d.edAutoZoom->setText(QStringLiteral("3"));
        ASSERT_TRUE(ok()) << mShown.join(u'\n').toStdString();
    }
    EXPECT_EQ(value("FavNet", "SendJPEGQuality"), "90");
    EXPECT_EQ(value("ZoomCompress", "Thumb"), "rfBicubic");
    EXPECT_EQ(value("ZoomCompress", "Viewer"), "rfLanczos3");
    EXPECT_EQ(value("ExternalProg", "PS"), editor);
    EXPECT_EQ(value("FavNet", "SoundChanged"), sound);
    EXPECT_EQ(value("Mail", "SMTPUsername"), "ana"); // written as SMTPUserName
    EXPECT_EQ(value("Thumbnails", "AutoZoom"), "True");

    // A fresh dialog re-reads the file, so these checks see only what was saved.
    TFOpcoes& d = open();
    EXPECT_EQ(d.edJPEG->text(), "90");
    EXPECT_TRUE(d.cbPartilhadas->isChecked());
    EXPECT_TRUE(d.gbSize->isEnabled());
    EXPECT_EQ(d.edTextoCopyright->text(), "(c) Zé d'Avó");
    EXPECT_EQ(d.edTextoCopyrightCor->currentIndex(), 12);
    EXPECT_EQ(d.cbCompThumb->currentText(), "Bicubic ");
    EXPECT_EQ(d.cbTransitions->currentIndex(), 7);
    EXPECT_EQ(d.Slides_Transicao->value(), 12);
    EXPECT_TRUE(d.cbUsarSomFav->isChecked());
    EXPECT_TRUE(d.btSoundFav->isEnabled());
    EXPECT_EQ(d.edSMTPServer->text(), "smtp.example.org");
    EXPECT_EQ(d.edAutoZoom->text(), "3");

    // The sound file gone: the box is clear, and confirming empties the key.
    QFile::remove(sound);
    TFOpcoes& again = open();
    EXPECT_FALSE(again.cbUsarSomFav->isChecked());
    EXPECT_FALSE(again.edSoundFav->isEnabled());
    ASSERT_TRUE(ok());
    EXPECT_EQ(value("FavNet", "SoundChanged"), "");
}

TEST_F(OptionsDialogTest, ABadValueShowsItsMessageAndWritesNothing)
{
    // Both timers are present, so loading has nothing to fill in and the file must stay byte for
    // byte the same after a refusal.
    write(QStringLiteral("VEVEZ.INI"),
          "[EXIF]\nShowEXIF=True\nShowHIST=False\n[FavNet]\nTimer=3\n[CheckMail]\nTimer=2\n");
    const QByteArray before = read(mIni);
    const QString sizes =
        QStringLiteral("Erro na indicação dos valores máximos para as fotos Partilhadas!");
    const QString dpi = QStringLiteral("Erro na indicação dos valores DPI/JPEG!");
    const QString zoom = QStringLiteral("Erro na indicação dos segundos para o Zoom automático!");
    // The messages are shared. Height and width give one text, DPI and JPEG another, and the zoom
    // seconds a third.
    struct Case
    {
        const char* field;
        const char* text;
        QString message; // empty: accepted
    };
    // The cases show the rules. Non-digits, an empty box, a leading space and a decimal point are
    // refused. A sign is accepted for sizes and JPEG, but -1 is refused for the zoom seconds.
    const Case kCases[] = {
        {"edAltMax", "abc", sizes},  {"edLargMax", "", sizes}, {"edLargMax", " 800", sizes},
        {"edDPI", "7.5", dpi},       {"edJPEG", "x", dpi},     {"edAutoZoom", "-1", zoom},
        {"edAutoZoom", "abc", zoom}, {"edAutoZoom", "", zoom}, {"edAltMax", "-600", {}},
        {"edJPEG", "+90", {}},       {"edAutoZoom", "0", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.field) + " = \"" + c.text + "\"");
        // Accepted cases write the file, so each case starts again from the same contents.
        write(QStringLiteral("VEVEZ.INI"), before);
        mShown.clear();
        TFOpcoes& d = open();
        // Zero makes the zoom box pass, so only the field under test can cause a refusal, unless
        // that field is the zoom box itself.
        d.edAutoZoom->setText(QStringLiteral("0"));
        d.dcMonitFavNet->setCurrentIndex(9); // a change on another tab, also not written
        // The line edits are found by object name, so those names are part of what the test relies
        // on.
        d.findChild<QLineEdit*>(QLatin1String(c.field))->setText(QLatin1String(c.text));
        const bool closed = ok();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(closed);
            EXPECT_TRUE(mShown.isEmpty());
            EXPECT_EQ(value("FavNet", "Timer"), "9"); // the position, not a time
            continue;
        }
        // Exactly one message, the one belonging to that field.
        EXPECT_EQ(mShown, QStringList{c.message});
        EXPECT_FALSE(closed);
        EXPECT_TRUE(d.isVisible());
        // Only the loading's own writes (none here: both intervals were set).
        EXPECT_EQ(read(mIni), before);
    }
}

TEST_F(OptionsDialogTest, ListsAndPathsFollowTheirRules)
{
    const QString editor = write(QStringLiteral("editor"), "#!/bin/sh\n");
    // The file holds a lowercase filter name, a blank value, out-of-range and non-numeric numbers,
    // a colour given as a word, and a free-text last check.
    write(QStringLiteral("VEVEZ.INI"),
          QStringLiteral("[ZoomCompress]\nThumb=rfbicubic\nViewer=  \n[ExternalProg]\nPS=%1\n"
                         "Nero=/nada/NeroCmd.exe\n[SlideShow]\nTransicao=99\nTransicaoEFX=abc\n"
                         "IdxTransicaoEFX=500\n[FavNet]\nTimer=x\nSendCopyrightColor=red\n"
                         "LastCheck=domingo, 2026-12-13 às 10:00:00\n")
              .arg(editor)
              .toUtf8());
    TFOpcoes& d = open();
    EXPECT_EQ(d.cbCompThumb->currentText(), "Nenhum "); // letter case counts
    // A blank value falls back to the first entry, like an unknown one.
    EXPECT_EQ(d.cbCompVisu->currentIndex(), 0);
    // 99 shows as 60, the box's top, and is saved back as 60.
    EXPECT_EQ(d.Slides_Transicao->value(), 60);
    // A non-numeric value gives the default of 1.
    EXPECT_EQ(d.Slides_TransicaoEFX->value(), 1);
    // Index 500 is beyond the effect list and falls back to the first effect.
    EXPECT_EQ(d.cbTransitions->currentIndex(), 0);
    EXPECT_EQ(d.dcMonitFavNet->currentIndex(), 0);
    EXPECT_EQ(d.edTextoCopyrightCor->currentIndex(), 0);
    // The last-check text is shown after two leading spaces.
    EXPECT_EQ(d.edUltima->text(), "  domingo, 2026-12-13 às 10:00:00");
    EXPECT_EQ(d.dcPS->text(), editor);

    d.dcPS->clear();                                        // cleared: kept
    d.dcNero->setText(path(QStringLiteral("NeroCmd.exe"))); // names no file: kept
    d.dcMonitMail->setCurrentIndex(4);
    d.edAutoZoom->setText(QStringLiteral("2"));
    ASSERT_TRUE(ok()) << mShown.join(u'\n').toStdString();
    // The name that did not match is replaced by rfNone on saving.
    EXPECT_EQ(value("ZoomCompress", "Thumb"), "rfNone");
    EXPECT_EQ(value("ExternalProg", "PS"), editor);
    EXPECT_EQ(value("ExternalProg", "Nero"), "/nada/NeroCmd.exe");
    EXPECT_EQ(value("CheckMail", "Timer"), "4");
    EXPECT_EQ(value("SlideShow", "Transicao"), "60");
}

TEST_F(OptionsDialogTest, CancelLeavesTheFileUntouched)
{
    write(QStringLiteral("VEVEZ.INI"),
          "[EXIF]\nShowEXIF=False\n[FavNet]\nTimer=1\n[CheckMail]\nTimer=0\n");
    const QByteArray before = read(mIni);
    TFOpcoes& d = open();
    // ShowEXIF=False leaves the histogram box disabled from the start.
    EXPECT_FALSE(d.cbHist->isEnabled());
    d.cbEXIF->click();
    EXPECT_TRUE(d.cbHist->isEnabled());
    d.edJPEG->setText(QStringLiteral("50"));
    // A typed password must not reach the keyring when the dialog is cancelled.
    d.edSMTPPassword->setText(QStringLiteral("segredo"));
    d.btCancela->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(read(mIni), before);
    QString stored;
    // The result is not checked. Only the stored text matters here, and it must be empty.
    ReadSecret(mIni, QStringLiteral("SMTPPassword"), &stored);
    EXPECT_TRUE(stored.isEmpty());
}

TEST_F(OptionsDialogTest, PasswordsGoToTheKeyringMaskedAndNeverToTheFile)
{
    // An older file with a password in clear: it is offered, then moved.
    write(QStringLiteral("VEVEZ.INI"),
          "[Mail]\nSMTPServer=smtp.exemplo.pt\nSMTPPort=587\nSMTPUsername=ana\n"
          "SMTPPassword=antiga\nPOP3Server=pop.exemplo.pt\nPOP3Port=995\nPOP3Username=ana\n"
          "POP3Password=\n");
    TFOpcoes& d = open();
    // A password found in clear in the file is offered in the box.
    EXPECT_EQ(d.edSMTPPassword->text(), "antiga");
    EXPECT_EQ(StoredMailPassword(mIni, QStringLiteral("SMTPPassword")), "antiga"); // from the file
    // The box starts masked. The show button toggles between normal and masked on each click.
    EXPECT_EQ(d.edSMTPPassword->echoMode(), QLineEdit::Password);
    d.btShowSMTPPassword->click();
    EXPECT_EQ(d.edSMTPPassword->echoMode(), QLineEdit::Normal);
    d.btShowSMTPPassword->click();
    EXPECT_EQ(d.edSMTPPassword->echoMode(), QLineEdit::Password);
    // A quote and non-ASCII letters check that the secret is stored and read back unchanged.
    d.edPOP3Password->setText(QStringLiteral("p0p'ção"));
    d.edAutoZoom->setText(QStringLiteral("0"));
    ASSERT_TRUE(ok()) << mShown.join(u'\n').toStdString();

    // After Ok neither password appears anywhere in the file.
    EXPECT_FALSE(read(mIni).contains("antiga"));
    EXPECT_FALSE(read(mIni).contains("p0p"));
    // StoredMailPassword still gives the SMTP password after the file no longer holds it.
    EXPECT_EQ(StoredMailPassword(mIni, QStringLiteral("SMTPPassword")), "antiga");
    QString smtp, pop3;
    // ReadSecret returns true when the lookup itself succeeds, found or not. It is keyed by the
    // settings file and the key name.
    ASSERT_TRUE(ReadSecret(mIni, QStringLiteral("SMTPPassword"), &smtp));
    ASSERT_TRUE(ReadSecret(mIni, QStringLiteral("POP3Password"), &pop3));
    EXPECT_EQ(smtp, "antiga");
    EXPECT_EQ(pop3, "p0p'ção");
    // The mail code finds them for the same accounts.
    const MailSettings mail = ReadMailSettings(mIni, false);
    EXPECT_EQ(mail.smtp.password, "antiga");
    EXPECT_EQ(mail.pop3.password, "p0p'ção");
    // Another account, in another home folder, has none.
    write(QStringLiteral("outra/VEVEZ.INI"),
          "[Mail]\nPOP3Server=pop.exemplo.pt\nPOP3Port=995\nPOP3Username=rui\n");
    QString other;
    ASSERT_TRUE(ReadSecret(path(QStringLiteral("outra/VEVEZ.INI")), QStringLiteral("POP3Password"),
                           &other));
    EXPECT_TRUE(other.isEmpty());

    // Shown again from the keyring; emptied, it is removed from it.
    TFOpcoes& again = open();
    EXPECT_EQ(again.edPOP3Password->text(), "p0p'ção");
    again.edPOP3Password->clear();
    // Confirming an empty box removes that one secret. The SMTP one is left as it was.
    ASSERT_TRUE(ok());
    ASSERT_TRUE(ReadSecret(mIni, QStringLiteral("POP3Password"), &pop3));
    EXPECT_TRUE(pop3.isEmpty());
    ASSERT_TRUE(ReadSecret(mIni, QStringLiteral("SMTPPassword"), &smtp));
    EXPECT_EQ(smtp, "antiga");
}
