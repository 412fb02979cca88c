#pragma once

#include "platform/mailtransport.h"

#include <QString>

#include <functional>

// The Mail section of VEVEZ.INI for sending and reading mail. Passwords live in the
// desktop keyring: one found in the file (older versions kept it there) is moved into the
// keyring and blanked in the file. Without a keyring the user is asked once per run.

namespace vevez {

struct MailSettings
{
    MailServer smtp;
    MailServer pop3;
    QString fromAddress; // SMTPMail
    QString fromName;    // SMTPName
    bool smtpPortValid = false;
    bool pop3PortValid = false;
};

// Asks the user for the password of an account ("SMTPPassword" or "POP3Password"); an
// empty answer is a cancel. Set by the main window; tests answer themselves.
using PasswordPrompt = std::function<QString(const QString& key, const QString& account)>;
void SetPasswordPrompt(PasswordPrompt prompt);

// The settings with both passwords, from the keyring (or the prompt, when mayAsk).
MailSettings ReadMailSettings(const QString& settingsFile, bool mayAsk = true);

// The four POP3 values are all there (each with its spaces removed).
bool Pop3SettingsComplete(const QString& settingsFile);

// Keeps a password for the account in the keyring (or, without one, for this run).
void RememberMailPassword(const QString& key, const QString& account, const QString& password);

// "user@host:port": the account a password belongs to.
QString MailAccount(const MailServer& server);

} // namespace vevez
