#pragma once

#include <QString>

// Passwords live in the desktop's keyring (the Secret Service), never in the settings
// file. Each secret belongs to one settings file and one key of it, so two home folders
// of the program keep their own accounts.

namespace vevez {

// The stored secret in *value (empty when none is stored). False, with a message for
// the user in *error, when the keyring cannot be reached.
bool ReadSecret(const QString& settingsFile, const QString& key, QString* value,
                QString* error = nullptr);

// Stores the secret; an empty value removes it. False, with a message in *error, when
// the keyring cannot be reached or refuses.
bool StoreSecret(const QString& settingsFile, const QString& key, const QString& value,
                 QString* error = nullptr);

} // namespace vevez
