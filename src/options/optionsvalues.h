#pragma once

#include <QString>
#include <QStringList>

// What the options dialog shows and writes, apart from the window: the values read from
// the settings file, the checks made before anything is written, and the writing itself
// in its fixed order with its fixed texts.

namespace vevez {

struct OptionsValues
{
    // "Gerais".
    bool showExif = false;
    bool showHist = false;
    bool fastRaw = false;
    bool autoZoom = false;
    QString autoZoomSec;
    int filterThumb = 0; // position in FilterTexts()
    int filterViewer = 0;
    QString editor; // ExternalProg/PS
    QString burner; // ExternalProg/Nero
    bool startMusic = false;
    // "Apresentação de Slides".
    int transition = 5;     // seconds, 1 ... 60
    int effectSpeed = 1;    // seconds, 1 ... 60
    int effectPosition = 0; // position in the effect list
    bool stopAtEnd = false;
    bool randomEffect = false;
    // "Monitorização, Partilha "Online"".
    int favTimer = 0;
    bool useSound = false;
    QString sound;
    QString lastCheck;
    bool resizeShared = false;
    QString maxWidth, maxHeight, dpi, jpegQuality;
    bool copyright = false;
    QString copyrightText;
    int copyrightColour = 0;
    bool sendOriginal = false;
    // "Parâmetros de E-Mail". The passwords are kept in the desktop's keyring.
    QString smtpServer, smtpPort, smtpUsername, smtpPassword, smtpMail, smtpName;
    QString pop3Server, pop3Port, pop3Username, pop3Password;
    int mailTimer = 0;
};

// The lists of the dialog, by position.
QStringList FilterTexts();  // "Nenhum " ... "ProjectWB"
QStringList FilterValues(); // "rfNone" ... "rfProjectWB"
QStringList FavCheckIntervalTexts();
QStringList MailCheckIntervalTexts();
QStringList CopyrightColourNames(); // Portuguese names of the 16 colours
QList<unsigned> CopyrightColourRgbs();

// Decimal digits with an optional sign, nothing else.
bool IsWholeNumber(const QString& text);

// Reads every value (the dialog's load). Writes what loading writes: on a first run the
// section EXIF with both flags on, and "0" into an empty interval key. The passwords are
// those the file still holds from older versions (the dialog asks the keyring first).
// effectCount: the number of entries of the effect list.
OptionsValues LoadOptions(const QString& settingsFile, int effectCount);

// The first failed check's message, in the dialog's order; empty when all pass.
QString ValidateOptions(const OptionsValues& values);

// Writes every value in the dialog's order. The editor and the burner are written only
// when their file exists. The password keys are written empty: the caller has put the
// passwords into the keyring. False, with the reason, when the file cannot be written.
bool SaveOptions(const QString& settingsFile, const OptionsValues& values, QString* error);

// The password of the mail key ("SMTPPassword", "POP3Password") for the mail code: the
// keyring's, or what a file of an older version still holds in clear until the options
// are next confirmed.
QString StoredMailPassword(const QString& settingsFile, const QString& key);

// The password of a mail key ("SMTPPassword", "POP3Password") kept in the desktop's keyring
// for the account the Mail section of the settings file names now (the same account the
// mail code asks for). *value is empty when none is kept. False, with a message for the
// user in *error, when the keyring cannot be reached.
bool ReadSecret(const QString& settingsFile, const QString& key, QString* value,
                QString* error = nullptr);
// The account of a mail key in the values of the dialog ("user@host:port").
QString MailKeyAccount(const OptionsValues& values, const QString& key);
// Keeps the password for the account; an empty value removes it.
bool StoreSecret(const QString& key, const QString& account, const QString& value,
                 QString* error = nullptr);

} // namespace vevez
