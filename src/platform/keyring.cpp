// libsecret first: its GLib headers use "signals" as a name, which Qt defines as a macro.
#include <libsecret/secret.h>

#include "platform/keyring.h"

namespace vevez {

namespace {

// Static, so the pointer handed to every libsecret call stays valid; each password is matched on
// two string attributes, "key" and "account", and the entry with a null name ends the attribute
// list.
const SecretSchema* Schema()
{
    static const SecretSchema schema = {"org.vevez.Password",
                                        SECRET_SCHEMA_NONE,
                                        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Takes ownership of error: its message is copied into the text and then freed, so callers must
// not free it again; a null error shows "?".
QString Why(GError* error)
{
    const QString text =
        QStringLiteral("O porta-chaves do ambiente de trabalho não está disponível (%1).")
            .arg(QString::fromUtf8(error ? error->message : "?"));
    if (error)
        g_error_free(error);
    return text;
}

} // namespace

bool StorePassword(const QString& key, const QString& account, const QString& password,
                   QString* error)
{
    GError* failure = nullptr;
    const QByteArray k = key.toUtf8();
    const QByteArray a = account.toUtf8();
    // The label the keyring shows for the item, e.g. key "smtp" and account "u@mail:25" give
    // "Vevez smtp u@mail:25".
    const QByteArray label = ("Vevez " + key + " " + account).toUtf8();
    const QByteArray secret = password.toUtf8();
    const gboolean ok = secret_password_store_sync(
        Schema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(), nullptr,
        &failure, "key", k.constData(), "account", a.constData(), nullptr);
    if (!ok) {
        *error = Why(failure);
        return false;
    }
    return true;
}

bool LookupPassword(const QString& key, const QString& account, QString* password, bool* found,
                    QString* error)
{
    GError* failure = nullptr;
    const QByteArray k = key.toUtf8();
    const QByteArray a = account.toUtf8();
    // A null result with failure still null means no item matched; a set failure means the keyring
    // could not be asked.
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &failure, "key", k.constData(),
                                                "account", a.constData(), nullptr);
    if (failure) {
        *error = Why(failure);
        return false;
    }
    *found = secret != nullptr;
    *password = secret ? QString::fromUtf8(secret) : QString();
    // The secret was allocated by libsecret, so it goes back through libsecret's own free.
    if (secret)
        secret_password_free(secret);
    return true;
}

bool ForgetPassword(const QString& key, const QString& account)
{
    const QByteArray k = key.toUtf8();
    const QByteArray a = account.toUtf8();
    // Its GError is not collected, so false covers both "nothing stored" and "no keyring".
    return secret_password_clear_sync(Schema(), nullptr, nullptr, "key", k.constData(), "account",
                                      a.constData(), nullptr);
}

QString MailPasswordAccount(const QString& user, const QString& host, const QString& port)
{
    // The first arg fills %1 and %2 and the second fills %3, so " u ", " mail " and "x" give
    // "u@mail:0".
    return QStringLiteral("%1@%2:%3")
        .arg(user.trimmed(), host.trimmed())
        .arg(port.trimmed().toInt());
}

} // namespace vevez
