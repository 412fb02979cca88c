#include "settings.h"

#include "durablefile.h"

#include <QFile>
#include <QMutex>
#include <QStringConverter>
#include <QStringDecoder>

#include <vector>

namespace vevez {
namespace {

struct Section
{
    QString name;
    QStringList lines;
};

using IniFile = std::vector<Section>;

constexpr QChar kEndOfFileMark(26);

// A value must stay on its line, but Linux folder names may hold line breaks. Such a
// value is written as the mark "\u241B" (the symbol for escape, which no Windows-1252
// file can hold, so no file of the older program starts a value with it) followed by
// the value with "%", CR and LF written as %25, %0D and %0A. A value that itself starts
// with the mark is written the same way, so every written value reads back as it was.
// Anything else is written as is, so old files and hand edits keep their meaning.
constexpr QChar kEscapedValueMark(0x241B);

QString encodeValue(const QString& value)
{
    if (!value.contains(u'\n') && !value.contains(u'\r') && !value.startsWith(kEscapedValueMark))
        return value;
    QString out(kEscapedValueMark);
    for (const QChar c : value) {
        if (c == u'%')
            out += QLatin1String("%25");
        else if (c == u'\r')
            out += QLatin1String("%0D");
        else if (c == u'\n')
            out += QLatin1String("%0A");
        else
            out += c;
    }
    return out;
}

QString decodeValue(const QString& stored)
{
    if (!stored.startsWith(kEscapedValueMark))
        return stored;
    QString out;
    for (qsizetype i = 1; i < stored.size(); ++i) {
        if (stored[i] == u'%' && i + 2 < stored.size()) {
            const QStringView code = QStringView(stored).mid(i + 1, 2);
            if (code == u"25" || code == u"0D" || code == u"0A") {
                out += code == u"25" ? u'%' : code == u"0D" ? u'\r' : u'\n';
                i += 2;
                continue;
            }
        }
        out += stored[i];
    }
    return out;
}

// Keys and section names come from the program; one with a line break (or a key with
// "=") could not be read back, so it is refused rather than written.
bool validName(const QString& section, const QString& key, QString* error)
{
    const auto breaks = [](const QString& text) {
        return text.contains(u'\n') || text.contains(u'\r');
    };
    if (!breaks(section) && !breaks(key) && !key.contains(u'=') && !section.isEmpty())
        return true;
    if (error) {
        *error = QStringLiteral("o nome \"%1\" não pode ser guardado no ficheiro de "
                                "configuração.")
                     .arg(breaks(section) || section.isEmpty() ? section : key);
    }
    return false;
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: the file was written by an older program or by hand on a Windows
    // machine. Windows-1252 is a superset of Latin-1 for every letter we care about.
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252(bytes);
    return QString::fromLatin1(bytes);
}

bool isSectionHeader(const QString& line)
{
    return line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']');
}

// Parses the text into sections; lines before the first section are dropped.
IniFile parse(const QString& text)
{
    IniFile ini;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line == QString(kEndOfFileMark))
            continue;
        if (isSectionHeader(line)) {
            ini.push_back({line.mid(1, line.size() - 2), {}});
            continue;
        }
        if (!ini.empty())
            ini.back().lines.append(line);
    }
    return ini;
}

QByteArray serialise(const IniFile& ini)
{
    QString text;
    for (const Section& section : ini) {
        if (section.lines.isEmpty())
            continue;
        text += u'[' + section.name + u"]\r\n";
        for (const QString& line : section.lines)
            text += line + u"\r\n";
        text += u"\r\n";
    }
    return text.toUtf8();
}

// Reads the file; an absent file is an empty one. Returns false only when a file
// that exists cannot be read.
bool load(const QString& fileName, IniFile* ini, QString* error)
{
    ini->clear();
    QFile file(fileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("o ficheiro não pôde ser lido (%1).").arg(file.errorString());
        return false;
    }
    *ini = parse(decode(file.readAll()));
    return true;
}

QMutex gFailureMutex;
SettingsWriteFailureHandler gFailureHandler;

// Passes a failed write on to the handler (outside the lock: it may show a window).
bool reportFailure(const QString& file, const QString& why, QString* error)
{
    if (error)
        *error = why;
    SettingsWriteFailureHandler handler;
    {
        QMutexLocker lock(&gFailureMutex);
        handler = gFailureHandler;
    }
    if (handler)
        handler(file, why);
    return false;
}

bool save(const QString& fileName, const IniFile& ini, QString* error)
{
    QString why;
    return WriteFileDurably(fileName, serialise(ini), &why) || reportFailure(fileName, why, error);
}

Section* findSection(IniFile& ini, const QString& name)
{
    for (Section& section : ini) {
        if (section.name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    }
    return nullptr;
}

// Index of the first line whose text before its first "=" is the key, or -1.
qsizetype findKey(const QStringList& lines, const QString& key)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(lines[i]).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QString ReadSetting(const QString& file, const QString& section, const QString& key)
{
    IniFile ini;
    if (!load(file, &ini, nullptr))
        return {};
    const Section* found = findSection(ini, section);
    if (!found)
        return {};
    const qsizetype row = findKey(found->lines, key);
    if (row < 0)
        return {};
    const QString& line = found->lines[row];
    return decodeValue(line.mid(line.indexOf(u'=') + 1));
}

bool WriteSetting(const QString& file, const QString& section, const QString& key,
                  const QString& value, QString* error)
{
    if (!validName(section, key, error))
        return false;
    IniFile ini;
    QString why;
    if (!load(file, &ini, &why))
        return reportFailure(file, why, error);
    Section* target = findSection(ini, section);
    if (!target) {
        ini.push_back({section, {}});
        target = &ini.back();
    }
    const QString line = key + u'=' + encodeValue(value);
    const qsizetype row = findKey(target->lines, key);
    if (row >= 0) {
        if (target->lines[row] == line)
            return true;
        target->lines[row] = line;
    } else {
        target->lines.append(line);
    }
    return save(file, ini, error);
}

bool ClearSettingsSection(const QString& file, const QString& section, QString* error)
{
    if (!validName(section, {}, error))
        return false;
    IniFile ini;
    QString why;
    if (!load(file, &ini, &why))
        return reportFailure(file, why, error);
    if (Section* found = findSection(ini, section))
        found->lines.clear();
    else
        ini.push_back({section, {}});
    return save(file, ini, error);
}

void SetSettingsWriteFailureHandler(SettingsWriteFailureHandler handler)
{
    QMutexLocker lock(&gFailureMutex);
    gFailureHandler = std::move(handler);
}

int ReadSettingInt(const QString& file, const QString& section, const QString& key,
                   int defaultValue)
{
    bool ok = false;
    const int value = ReadSetting(file, section, key).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

bool ReadSettingFlag(const QString& file, const QString& section, const QString& key,
                     const QString& trueText)
{
    return ReadSetting(file, section, key).toUpper() == trueText;
}

namespace {
QString lookupKey(const QString& section, const QString& key)
{
    return section.toLower() + u'\n' + key.toLower();
}
} // namespace

bool IniDocument::load(const QString& file, QString* error)
{
    mSections.clear();
    mLookup.clear();
    IniFile ini;
    if (!vevez::load(file, &ini, error))
        return false;
    for (const auto& section : ini) {
        for (const QString& line : section.lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString key = lookupKey(section.name, line.left(eq));
            if (!mLookup.contains(key))
                mLookup.insert(key, decodeValue(line.mid(eq + 1)));
        }
        mSections.append({section.name, section.lines});
    }
    return true;
}

QString IniDocument::value(const QString& section, const QString& key) const
{
    return mLookup.value(lookupKey(section, key));
}

int IniDocument::intValue(const QString& section, const QString& key, int defaultValue) const
{
    bool ok = false;
    const int number = value(section, key).trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

QStringList IniDocument::keys(const QString& section) const
{
    QStringList result;
    for (const Section& s : mSections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString& line : s.lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq >= 0)
                result.append(line.left(eq));
        }
    }
    return result;
}

IniDocument::Section* IniDocument::find(const QString& section)
{
    for (Section& s : mSections) {
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

void IniDocument::append(const QString& section, const QString& key, const QString& value)
{
    Section* target = find(section);
    if (!target) {
        mSections.append({section, {}});
        target = &mSections.last();
    }
    target->lines.append(key + u'=' + encodeValue(value));
    const QString lookup = lookupKey(section, key);
    if (!mLookup.contains(lookup))
        mLookup.insert(lookup, value);
}

bool IniDocument::save(const QString& file, QString* error) const
{
    IniFile ini;
    ini.reserve(size_t(mSections.size()));
    for (const Section& s : mSections)
        ini.push_back({s.name, s.lines});
    return vevez::save(file, ini, error);
}

} // namespace vevez
