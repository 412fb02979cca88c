/*
 * Reads the Mail section of the settings file into MailSettings and finds a password for each
 * server that has a host. A password is sought in order: in the file (then moved to the keyring,
 * or to the per-run table, and blanked in the file), in the per-run table, in the keyring, and
 * last through the prompt the main window set. gMutex guards both the prompt and the per-run
 * table, which every caller shares.
 */
#include "sharing/mailsettings.h"

#include "core/settings.h"
#include "platform/keyring.h"

#include <QHash>
#include <QMutex>

namespace vevez {

namespace {

QMutex gMutex;
PasswordPrompt gPrompt;
// Keyed by the setting name, a tab and the account, e.g. "SMTPPassword\tu@h:25", so a changed
// user, host or port needs its own password.
QHash<QString, QString> gThisRun; // passwords typed while no keyring answers

QString Squeezed(const QString& text)
{
    QString s = text;
    s.remove(u' ');
    return s;
}

// Invalid when the trimmed text is not a number or lies outside 1..65535; " 0 " gives 0 with
// *valid false, and the number is returned either way.
int Port(const QString& text, bool* valid)
{
    const int port = text.trimmed().toInt(valid);
    *valid = *valid && port > 0 && port < 65536;
    return port;
}

QString Password(const QString& settingsFile, const QString& key, const MailServer& server,
                 bool mayAsk)
{
    const QString account = MailAccount(server);
    const QString inFile = ReadSetting(settingsFile, QStringLiteral("Mail"), key);
    QString error;
    if (!inFile.isEmpty()) {
        // Kept in clear by an older version: into the keyring (or, without one, kept for
        // this run only) and out of the file either way.
        RememberMailPassword(key, account, inFile);
        WriteSetting(settingsFile, QStringLiteral("Mail"), key, QString());
        return inFile;
    }
    {
        QMutexLocker lock(&gMutex);
        if (gThisRun.contains(key + u'\t' + account))
            return gThisRun.value(key + u'\t' + account);
    }
    QString password;
    bool found = false;
    if (LookupPassword(key, account, &password, &found, &error) && found)
        return password;
    // Copied out under the lock so that gMutex is not held while the user answers, and
    // RememberMailPassword can take it afterwards.
    PasswordPrompt prompt;
    {
        QMutexLocker lock(&gMutex);
        prompt = gPrompt;
    }
    // Empty when asking is not allowed, no prompt is set, or there is no user name to ask for.
    if (!mayAsk || !prompt || server.user.trimmed().isEmpty())
        return {};
    password = prompt(key, account);
    // An empty answer is a cancel and is not remembered, so the next read asks again.
    if (!password.isEmpty())
        RememberMailPassword(key, account, password);
    return password;
}

} // namespace

void SetPasswordPrompt(PasswordPrompt prompt)
{
    QMutexLocker lock(&gMutex);
    gPrompt = std::move(prompt);
}

QString MailAccount(const MailServer& server)
{
    return QStringLiteral("%1@%2:%3").arg(server.user, server.host).arg(server.port);
}

void RememberMailPassword(const QString& key, const QString& account, const QString& password)
{
    QString error;
    // Without a working keyring the password stays in memory for this run only and is never
    // written back to the file.
    if (StorePassword(key, account, password, &error))
        return;
    QMutexLocker lock(&gMutex);
    gThisRun.insert(key + u'\t' + account, password);
}

MailSettings ReadMailSettings(const QString& settingsFile, bool mayAsk)
{
    const QString mail = QStringLiteral("Mail");
    MailSettings s;
    s.fromAddress = ReadSetting(settingsFile, mail, QStringLiteral("SMTPMail")).trimmed();
    s.fromName = ReadSetting(settingsFile, mail, QStringLiteral("SMTPName"));
    s.smtp.host = ReadSetting(settingsFile, mail, QStringLiteral("SMTPServer")).trimmed();
    s.smtp.port =
        Port(ReadSetting(settingsFile, mail, QStringLiteral("SMTPPort")), &s.smtpPortValid);
    s.smtp.user = ReadSetting(settingsFile, mail, QStringLiteral("SMTPUsername")).trimmed();
    s.pop3.host = ReadSetting(settingsFile, mail, QStringLiteral("POP3Server")).trimmed();
    s.pop3.port =
        Port(ReadSetting(settingsFile, mail, QStringLiteral("POP3Port")), &s.pop3PortValid);
    s.pop3.user = ReadSetting(settingsFile, mail, QStringLiteral("POP3Username")).trimmed();
    // Only a server with a host gets a password, so an unset server never prompts.
    if (!s.smtp.host.isEmpty())
        s.smtp.password = Password(settingsFile, QStringLiteral("SMTPPassword"), s.smtp, mayAsk);
    if (!s.pop3.host.isEmpty())
        s.pop3.password = Password(settingsFile, QStringLiteral("POP3Password"), s.pop3, mayAsk);
    return s;
}

bool Pop3SettingsComplete(const QString& settingsFile)
{
    const QString mail = QStringLiteral("Mail");
    for (const char* key : {"POP3Server", "POP3Port", "POP3Username"}) {
        // A value holding nothing but spaces counts as missing.
        if (Squeezed(ReadSetting(settingsFile, mail, QLatin1String(key))).isEmpty())
            return false;
    }
    return true;
}

} // namespace vevez
