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

} // namespace vevez
