// libsecret first: its GLib headers use "signals" as a name, which Qt defines as a macro.
#include <libsecret/secret.h>

#include "keyring.h"

#include <QFileInfo>

#include <memory>

namespace vevez {
namespace {

const SecretSchema* Schema()
{
    static const SecretSchema schema = {"org.vevez.Password",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"settings", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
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

// The same settings file reached by another spelling of its path keeps its secrets.
QByteArray SettingsAttribute(const QString& settingsFile)
{
    const QFileInfo info(settingsFile);
    const QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toUtf8();
}

QByteArray KeyAttribute(const QString& key)
{
    return key.toLower().toUtf8(); // keys are matched without regard to case
}

void Fail(GError* error, QString* out)
{
    if (out) {
        const QString detail = error ? QString::fromUtf8(error->message) : QString();
        *out = QStringLiteral("O porta-chaves do ambiente de trabalho não está disponível");
        if (!detail.isEmpty())
            *out += QStringLiteral(" (%1)").arg(detail);
        *out += u'.';
    }
    if (error)
        g_error_free(error);
}

} // namespace

bool ReadSecret(const QString& settingsFile, const QString& key, QString* value, QString* error)
{
    value->clear();
    const QByteArray settings = SettingsAttribute(settingsFile);
    const QByteArray name = KeyAttribute(key);
    GError* failure = nullptr;
    gchar* secret =
        secret_password_lookup_sync(Schema(), nullptr, &failure, "settings", settings.constData(),
                                    "key", name.constData(), nullptr);
    if (failure) {
        Fail(failure, error);
        return false;
    }
    if (secret) {
        *value = QString::fromUtf8(secret);
        secret_password_free(secret);
    }
    return true;
}

bool StoreSecret(const QString& settingsFile, const QString& key, const QString& value,
                 QString* error)
{
    const QByteArray settings = SettingsAttribute(settingsFile);
    const QByteArray name = KeyAttribute(key);
    GError* failure = nullptr;
    if (value.isEmpty()) {
        secret_password_clear_sync(Schema(), nullptr, &failure, "settings", settings.constData(),
                                   "key", name.constData(), nullptr);
    } else {
        const QByteArray label = QStringLiteral("Vevez: %1").arg(key).toUtf8();
        const QByteArray secret = value.toUtf8();
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                   secret.constData(), nullptr, &failure, "settings",
                                   settings.constData(), "key", name.constData(), nullptr);
    }
    if (failure) {
        Fail(failure, error);
        return false;
    }
    return true;
}

} // namespace vevez
