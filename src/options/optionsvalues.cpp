/*
 * Reads, checks and writes the options held in the settings file, section by section. LoadOptions
 * turns the stored texts into an OptionsValues, replacing malformed or out-of-range numbers and
 * list positions with defaults, and writes a few keys on a first run. ValidateOptions checks the
 * free-text number fields before SaveOptions writes each value back in a fixed order, stopping at
 * the first failed write. Mail passwords go to the keyring: SaveOptions writes the password keys
 * empty, while ReadSecret, StoreSecret and MailKeyAccount locate a password by key and by an
 * account built from the user, server and port in the Mail section.
 */
#include "optionsvalues.h"

#include "core/settings.h"
#include "platform/keyring.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace vevez {
namespace {

const QString kExif = QStringLiteral("EXIF");
const QString kSizes = QStringLiteral("Sizes");
const QString kThumbnails = QStringLiteral("Thumbnails");
const QString kZoom = QStringLiteral("ZoomCompress");
const QString kExternal = QStringLiteral("ExternalProg");
const QString kMusic = QStringLiteral("MusicChat");
const QString kSlides = QStringLiteral("SlideShow");
const QString kFavNet = QStringLiteral("FavNet");
const QString kCheckMail = QStringLiteral("CheckMail");
const QString kMail = QStringLiteral("Mail");

// Case-insensitive: "True", "TRUE" and "true" are all on; an empty or any other text is off.
bool Flag(const QString& file, const QString& section, const QString& key)
{
    return ReadSetting(file, section, key).toUpper() == u"TRUE";
}

// A whole number read from the file (blanks around it allowed), or the fallback.
int Number(const QString& text, int fallback)
{
    // A value that does not fit an int makes toInt fail, so "99999999999" gives the fallback; " 12
    // " gives 12, and "0x10" or "12a" give the fallback.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && IsWholeNumber(text.trimmed()) ? value : fallback;
}

bool Blank(const QString& text)
{
    // Only spaces count as blank; a tab or other whitespace makes the text non-blank.
    return QString(text).remove(u' ').isEmpty();
}

// Maps a stored filter name to its list position: "rfLanczos3" gives 5, while "rflanczos3", an
// unknown name or a blank text give 0, the "rfNone" entry.
int FilterPosition(const QString& value)
{
    if (Blank(value))
        return 0;
    const qsizetype at = FilterValues().indexOf(value); // exact, letter case included
    return at < 0 ? 0 : int(at);
}

} // namespace

// Shown texts, paired by position with FilterValues(); the two lists must keep the same order and
// length.
QStringList FilterTexts()
{
    return {QStringLiteral("Nenhum "),     QStringLiteral("Triangle "), QStringLiteral("Hermite "),
            QStringLiteral("Bell "),       QStringLiteral("BSpline "),  QStringLiteral("Lanczos3 "),
            QStringLiteral("Mitchell "),   QStringLiteral("Nearest "),  QStringLiteral("Linear "),
            QStringLiteral("FastLinear "), QStringLiteral("Bilinear "), QStringLiteral("Bicubic "),
            QStringLiteral("ProjectBW "),  QStringLiteral("ProjectWB")};
}

QStringList FilterValues()
{
    return {
        QStringLiteral("rfNone"),       QStringLiteral("rfTriangle"), QStringLiteral("rfHermite"),
        QStringLiteral("rfBell"),       QStringLiteral("rfBSpline"),  QStringLiteral("rfLanczos3"),
        QStringLiteral("rfMitchell"),   QStringLiteral("rfNearest"),  QStringLiteral("rfLinear"),
        QStringLiteral("rfFastLinear"), QStringLiteral("rfBilinear"), QStringLiteral("rfBicubic"),
        QStringLiteral("rfProjectBW"),  QStringLiteral("rfProjectWB")};
}

// Positions 0 to 9 are what the FavNet Timer key stores.
QStringList FavCheckIntervalTexts()
{
    return {QStringLiteral("  Não verificar automaticamente"),
            QStringLiteral("  Apenas ao iniciar o programa"),
            QStringLiteral("  30 segundos"),
            QStringLiteral("  1 minuto"),
            QStringLiteral("  5 minutos"),
            QStringLiteral("  10 minutos"),
            QStringLiteral("  30 minutos"),
            QStringLiteral("  1 hora"),
            QStringLiteral("  2 horas"),
            QStringLiteral("  5 horas")};
}

// Positions 0 to 8 are what the CheckMail Timer key stores; the list differs from the favourites
// list from position 2 on, so a position means a different interval in each.
QStringList MailCheckIntervalTexts()
{
    return {QStringLiteral("  Não verificar automaticamente"),
            QStringLiteral("  Apenas ao iniciar o programa"),
            QStringLiteral("  5 minutos"),
            QStringLiteral("  10 minutos"),
            QStringLiteral("  20 minutos"),
            QStringLiteral("  30 minutos"),
            QStringLiteral("  1 hora"),
            QStringLiteral("  2 horas"),
            QStringLiteral("  5 horas")};
}

QStringList CopyrightColourNames()
{
    return {
        QStringLiteral("Preto"),         QStringLiteral("Castanho"),     QStringLiteral("Verde"),
        QStringLiteral("Azeitona"),      QStringLiteral("Azul-marinho"), QStringLiteral("Púrpura"),
        QStringLiteral("Azul-petróleo"), QStringLiteral("Cinzento"),     QStringLiteral("Prateado"),
        QStringLiteral("Vermelho"),      QStringLiteral("Lima"),         QStringLiteral("Amarelo"),
        QStringLiteral("Azul"),          QStringLiteral("Fúcsia"),       QStringLiteral("Água"),
        QStringLiteral("Branco")};
}

QList<unsigned> CopyrightColourRgbs()
{
    return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
            0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
}

bool IsWholeNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    return number.match(text).hasMatch();
}

OptionsValues LoadOptions(const QString& file, int effectCount)
{
    OptionsValues v;
    // A settings file that does not exist yet gets an EXIF section with both flags on before
    // anything is read, so a first run shows EXIF and the histogram.
    if (!QFileInfo::exists(file)) {
        ClearSettingsSection(file, kExif);
        WriteSetting(file, kExif, QStringLiteral("ShowEXIF"), QStringLiteral("True"));
        WriteSetting(file, kExif, QStringLiteral("ShowHIST"), QStringLiteral("True"));
    }
    v.showExif = Flag(file, kExif, QStringLiteral("ShowEXIF"));
    v.showHist = Flag(file, kExif, QStringLiteral("ShowHIST"));
    v.fastRaw = Flag(file, kSizes, QStringLiteral("ViewFastRAW"));

    // The spin boxes bring values outside 1 ... 60 to the nearer limit.
    v.transition =
        std::clamp(Number(ReadSetting(file, kSlides, QStringLiteral("Transicao")), 5), 1, 60);
    v.effectSpeed =
        std::clamp(Number(ReadSetting(file, kSlides, QStringLiteral("TransicaoEFX")), 1), 1, 60);
    v.stopAtEnd = Flag(file, kSlides, QStringLiteral("StopEnd"));
    v.randomEffect = Flag(file, kSlides, QStringLiteral("Aleatorio"));
    // An index outside the effect list falls back to 0: with effectCount 10, a stored 12 gives 0,
    // as does -1.
    const int effect = Number(ReadSetting(file, kSlides, QStringLiteral("IdxTransicaoEFX")), 0);
    v.effectPosition = effect >= 0 && effect < effectCount ? effect : 0;

    v.editor = ReadSetting(file, kExternal, QStringLiteral("PS"));
    v.burner = ReadSetting(file, kExternal, QStringLiteral("Nero"));

    // An empty Timer key is given "0" in the file, and the position used is then 0; a stored 12 is
    // past either list's end and also gives 0.
    const auto interval = [&file](const QString& section, int count) {
        const QString key = QStringLiteral("Timer");
        const QString stored = ReadSetting(file, section, key);
        if (stored.isEmpty())
            WriteSetting(file, section, key, QStringLiteral("0"));
        const int position = Number(stored, 0);
        return position >= 0 && position < count ? position : 0;
    };
    v.favTimer = interval(kFavNet, int(FavCheckIntervalTexts().size()));
    v.mailTimer = interval(kCheckMail, int(MailCheckIntervalTexts().size()));

    v.filterThumb = FilterPosition(ReadSetting(file, kZoom, QStringLiteral("Thumb")));
    v.filterViewer = FilterPosition(ReadSetting(file, kZoom, QStringLiteral("Viewer")));

    v.sound = ReadSetting(file, kFavNet, QStringLiteral("SoundChanged"));
    // The sound is on only when the path is non-empty and names an existing regular file.
    v.useSound = !v.sound.isEmpty() && QFileInfo(v.sound).isFile();
    // The last check time is shown with two leading spaces, as the interval texts have.
    v.lastCheck = QStringLiteral("  ") + ReadSetting(file, kFavNet, QStringLiteral("LastCheck"));

    v.resizeShared = Flag(file, kFavNet, QStringLiteral("SendResampled"));
    v.copyright = Flag(file, kFavNet, QStringLiteral("SendCopyright"));
    v.sendOriginal = Flag(file, kFavNet, QStringLiteral("SendOriginal"));
    // A blank size, DPI or quality takes its default, so "  " for the height becomes "600".
    const auto orDefault = [](const QString& text, const char* fallback) {
        return Blank(text) ? QString::fromLatin1(fallback) : text;
    };
    v.maxHeight = orDefault(ReadSetting(file, kFavNet, QStringLiteral("SendMaxHeight")), "600");
    v.maxWidth = orDefault(ReadSetting(file, kFavNet, QStringLiteral("SendMaxWidth")), "800");
    v.dpi = orDefault(ReadSetting(file, kFavNet, QStringLiteral("SendDPI")), "72");
    v.jpegQuality = orDefault(ReadSetting(file, kFavNet, QStringLiteral("SendJPEGQuality")), "80");
    v.copyrightText = ReadSetting(file, kFavNet, QStringLiteral("SendCopyrightText"));
    const int colour = Number(ReadSetting(file, kFavNet, QStringLiteral("SendCopyrightColor")), 0);
    // With 16 colours, positions 0 to 15 are kept and anything else becomes 0, black.
    v.copyrightColour = colour >= 0 && colour < int(CopyrightColourRgbs().size()) ? colour : 0;

    const auto mail = [&file](const char* key) {
        return ReadSetting(file, kMail, QString::fromLatin1(key));
    };
    v.smtpServer = mail("SMTPServer");
    v.smtpPort = mail("SMTPPort");
    v.smtpUsername = mail("SMTPUsername");
    v.smtpPassword = mail("SMTPPassword");
    v.smtpMail = mail("SMTPMail");
    v.smtpName = mail("SMTPName");
    v.pop3Server = mail("POP3Server");
    v.pop3Port = mail("POP3Port");
    v.pop3Username = mail("POP3Username");
    v.pop3Password = mail("POP3Password");

    v.startMusic = Flag(file, kMusic, QStringLiteral("RunOnStart"));
    v.autoZoom = Flag(file, kThumbnails, QStringLiteral("AutoZoom"));
    // A file that never had the seconds shows the field's own "0": the stored text
    // alone would be empty, and the dialog could then never be confirmed untouched.
    v.autoZoomSec = ReadSetting(file, kThumbnails, QStringLiteral("AutoZoomSec"));
    if (Blank(v.autoZoomSec))
        v.autoZoomSec = QStringLiteral("0");
    return v;
}

// Checks run in order, and only the first failure's message is returned: bad sizes hide a bad DPI.
// "-3" seconds passes the whole-number test but is refused by the sign check.
QString ValidateOptions(const OptionsValues& v)
{
    if (!IsWholeNumber(v.maxHeight) || !IsWholeNumber(v.maxWidth))
        return QStringLiteral("Erro na indicação dos valores máximos para as fotos Partilhadas!");
    if (!IsWholeNumber(v.dpi) || !IsWholeNumber(v.jpegQuality))
        return QStringLiteral("Erro na indicação dos valores DPI/JPEG!");
    if (!IsWholeNumber(v.autoZoomSec) || v.autoZoomSec.toLongLong() < 0)
        return QStringLiteral("Erro na indicação dos segundos para o Zoom automático!");
    return {};
}

bool SaveOptions(const QString& file, const OptionsValues& v, QString* error)
{
    bool ok = true;
    // Once a write fails, later puts are skipped, so *error holds the first failure's reason and
    // the file keeps its older values from that key on.
    const auto put = [&](const QString& section, const char* key, const QString& value) {
        if (ok)
            ok = WriteSetting(file, section, QString::fromLatin1(key), value, error);
    };
    const auto trueFalse = [](bool on) {
        return on ? QStringLiteral("True") : QStringLiteral("False");
    };
    const auto upper = [](bool on) {
        return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    };

    put(kExif, "ShowEXIF", trueFalse(v.showExif));
    put(kExif, "ShowHist", trueFalse(v.showHist));
    // Flag() reads case-insensitively, so these mixed spellings all read back as the same flag.
    put(kSizes, "ViewFastRAW", v.fastRaw ? QStringLiteral("TRUE") : QStringLiteral("False"));
    // A position outside the list writes "rfNone" rather than failing.
    put(kZoom, "Thumb", FilterValues().value(v.filterThumb, QStringLiteral("rfNone")));
    put(kZoom, "Viewer", FilterValues().value(v.filterViewer, QStringLiteral("rfNone")));
    // A path that names no file keeps the program that was set before.
    if (!v.editor.isEmpty() && QFileInfo(v.editor).isFile())
        put(kExternal, "PS", v.editor);
    if (!v.burner.isEmpty() && QFileInfo(v.burner).isFile())
        put(kExternal, "Nero", v.burner);
    put(kFavNet, "Timer", QString::number(v.favTimer));
    put(kCheckMail, "Timer", QString::number(v.mailTimer));
    put(kFavNet, "SoundChanged", v.useSound ? v.sound : QString());
    put(kFavNet, "SendResampled", trueFalse(v.resizeShared));
    put(kFavNet, "SendMaxHeight", v.maxHeight);
    put(kFavNet, "SendMaxWidth", v.maxWidth);
    put(kFavNet, "SendDPI", v.dpi);
    put(kFavNet, "SendJPEGQuality", v.jpegQuality);
    put(kFavNet, "SendCopyright", trueFalse(v.copyright));
    put(kFavNet, "SendCopyrightText", v.copyrightText);
    put(kFavNet, "SendCopyrightColor", QString::number(v.copyrightColour));
    put(kFavNet, "SendOriginal", trueFalse(v.sendOriginal));
    put(kMail, "SMTPServer", v.smtpServer);
    put(kMail, "SMTPPort", v.smtpPort);
    put(kMail, "SMTPUserName", v.smtpUsername);
    put(kMail, "SMTPPassword", QString()); // kept in the keyring
    put(kMail, "SMTPMail", v.smtpMail);
    put(kMail, "SMTPName", v.smtpName);
    put(kMail, "POP3Server", v.pop3Server);
    put(kMail, "POP3Port", v.pop3Port);
    put(kMail, "POP3UserName", v.pop3Username);
    put(kMail, "POP3Password", QString());
    put(kMusic, "RunOnStart", trueFalse(v.startMusic));
    put(kThumbnails, "AutoZoom", trueFalse(v.autoZoom));
    put(kThumbnails, "AutoZoomSec", v.autoZoomSec);
    put(kSlides, "Transicao", QString::number(v.transition));
    put(kSlides, "TransicaoEFX", QString::number(v.effectSpeed));
    put(kSlides, "StopEnd", upper(v.stopAtEnd));
    put(kSlides, "Aleatorio", upper(v.randomEffect));
    put(kSlides, "IdxTransicaoEFX", QString::number(v.effectPosition));
    return ok;
}

// Prefers the keyring; when the keyring lookup fails or holds nothing for the account, the clear
// text still under the key in the Mail section is used.
QString StoredMailPassword(const QString& file, const QString& key)
{
    QString stored;
    if (ReadSecret(file, key, &stored) && !stored.isEmpty())
        return stored;
    return ReadSetting(file, kMail, key);
}

bool ReadSecret(const QString& file, const QString& key, QString* value, QString* error)
{
    // Only the account fields are read from the file, so the account matches what MailKeyAccount
    // builds from the saved values.
    OptionsValues named;
    named.smtpServer = ReadSetting(file, kMail, QStringLiteral("SMTPServer"));
    named.smtpPort = ReadSetting(file, kMail, QStringLiteral("SMTPPort"));
    named.smtpUsername = ReadSetting(file, kMail, QStringLiteral("SMTPUsername"));
    named.pop3Server = ReadSetting(file, kMail, QStringLiteral("POP3Server"));
    named.pop3Port = ReadSetting(file, kMail, QStringLiteral("POP3Port"));
    named.pop3Username = ReadSetting(file, kMail, QStringLiteral("POP3Username"));
    // Cleared first, so *value is empty whenever nothing is found or the lookup fails.
    value->clear();
    bool found = false;
    QString why;
    if (LookupPassword(key, MailKeyAccount(named, key), value, &found, &why))
        return true;
    if (error)
        *error = why;
    return false;
}

QString MailKeyAccount(const OptionsValues& v, const QString& key)
{
    // Any key starting with "POP3" in any letter case uses the POP3 account; every other key uses
    // the SMTP one.
    if (key.startsWith(QLatin1String("POP3"), Qt::CaseInsensitive))
        return MailPasswordAccount(v.pop3Username, v.pop3Server, v.pop3Port);
    return MailPasswordAccount(v.smtpUsername, v.smtpServer, v.smtpPort);
}

bool StoreSecret(const QString& key, const QString& account, const QString& value, QString* error)
{
    // An empty value removes the stored password and always reports success.
    if (value.isEmpty()) {
        ForgetPassword(key, account);
        return true;
    }
    QString why;
    if (StorePassword(key, account, value, &why))
        return true;
    if (error)
        *error = why;
    return false;
}

} // namespace vevez
