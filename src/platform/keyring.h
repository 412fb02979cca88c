#pragma once

#include <QString>

// Passwords in the desktop keyring (Secret Service, through libsecret), never in a file
// of ours. Each password is found by its setting name and the account it belongs to
// ("user@server:port"). Calls block briefly on D-Bus.

namespace vevez {

// False (with the reason) when there is no keyring to keep it in.
bool StorePassword(const QString& key, const QString& account, const QString& password,
                   QString* error);
// True when the keyring answered: *found tells whether it held a password.
bool LookupPassword(const QString& key, const QString& account, QString* password, bool* found,
                    QString* error);
bool ForgetPassword(const QString& key, const QString& account);

// "user@host:port": the account of a mail password, from the texts of its settings (user
// and host trimmed, a port that is not a number as 0).
QString MailPasswordAccount(const QString& user, const QString& host, const QString& port);

} // namespace vevez
