#include "settings.h"

#include "durablefile.h"

#include <QFile>
#include <QMutex>
#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>
#include <optional>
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

// One line of the file as it was read: its bytes and its own line end are kept, so that
// a write changes only the lines it means to.
struct RawLine
{
    QByteArray bytes; // without the line end
    QByteArray end;   // "\r\n", "\n", "\r", or empty for a last line without one
    QString text;
};

using RawFile = std::vector<RawLine>;

// The encoding is decided line by line: a file written as UTF-8 by this program may hold
// a line typed on a Windows machine, and one such byte must not turn every accented
// folder name of the file into "Ã§". Windows-1252 is a superset of Latin-1 for every
// letter we care about.
QString decodeLine(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252(bytes);
    return QString::fromLatin1(bytes);
}

// CR, LF and CR LF all end a line (old Mac editors wrote CR alone).
RawFile splitLines(const QByteArray& bytes)
{
    RawFile lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        const qsizetype endLength =
            c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
        const QByteArray line = bytes.mid(start, i - start);
        lines.push_back({line, bytes.mid(i, endLength), decodeLine(line)});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < bytes.size()) {
        const QByteArray line = bytes.mid(start);
        lines.push_back({line, {}, decodeLine(line)});
    }
    return lines;
}

QByteArray joinLines(const RawFile& lines)
{
    QByteArray bytes;
    for (const RawLine& line : lines)
        bytes += line.bytes + line.end;
    return bytes;
}

// The line end new lines take: the one most lines of the file use (CR LF on a tie, and
// in a new file, as the program has always written).
QByteArray dominantEnd(const RawFile& lines)
{
    const QByteArray kinds[] = {"\r\n", "\n", "\r"};
    QByteArray best = kinds[0];
    qsizetype bestCount = 0;
    for (const QByteArray& kind : kinds) {
        const auto count = std::count_if(lines.begin(), lines.end(),
                                         [&](const RawLine& line) { return line.end == kind; });
        if (count > bestCount) {
            best = kind;
            bestCount = count;
        }
    }
    return best;
}

bool isSectionHeader(const QString& line)
{
    return line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']');
}

// Empty lines and the end-of-file mark hold nothing.
bool holdsNothing(const QString& line)
{
    return line.isEmpty() || line == QString(kEndOfFileMark);
}

// The lines of the first section of that name, header included: [first, end).
struct SectionRange
{
    size_t first = 0;
    size_t end = 0;
    bool found = false;
};

SectionRange findSection(const RawFile& lines, const QString& name)
{
    SectionRange range;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!isSectionHeader(lines[i].text))
            continue;
        if (range.found) {
            range.end = i;
            return range;
        }
        if (QStringView(lines[i].text)
                .mid(1, lines[i].text.size() - 2)
                .compare(name, Qt::CaseInsensitive) == 0) {
            range = {i, lines.size(), true};
        }
    }
    return range;
}

// The first line of the range whose text before its first "=" is the key.
std::optional<size_t> findKey(const RawFile& lines, const SectionRange& range, const QString& key)
{
    for (size_t i = range.first + 1; i < range.end; ++i) {
        const qsizetype eq = lines[i].text.indexOf(u'=');
        if (eq >= 0 && QStringView(lines[i].text).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

// Inserts new lines (UTF-8, with the file's usual line end) before position; the line
// before them gets a line end if it was the file's last line without one.
void insertLines(RawFile& lines, size_t position, const QStringList& texts)
{
    const QByteArray end = dominantEnd(lines);
    if (position > 0 && lines[position - 1].end.isEmpty())
        lines[position - 1].end = end;
    RawFile added;
    for (const QString& text : texts)
        added.push_back({text.toUtf8(), end, text});
    lines.insert(lines.begin() + qsizetype(position), added.begin(), added.end());
}

// Parses the lines into sections, the way documents read them; lines before the first
// section, empty lines and the end-of-file mark are dropped.
IniFile sectionsOf(const RawFile& lines)
{
    IniFile ini;
    for (const RawLine& raw : lines) {
        if (holdsNothing(raw.text))
            continue;
        if (isSectionHeader(raw.text)) {
            ini.push_back({raw.text.mid(1, raw.text.size() - 2), {}});
            continue;
        }
        if (!ini.empty())
            ini.back().lines.append(raw.text);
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
bool load(const QString& fileName, RawFile* lines, QString* error)
{
    lines->clear();
    QFile file(fileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("o ficheiro não pôde ser lido (%1).").arg(file.errorString());
        return false;
    }
    *lines = splitLines(file.readAll());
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

bool saveBytes(const QString& fileName, const QByteArray& bytes, QString* error)
{
    QString why;
    return WriteFileDurably(fileName, bytes, &why) || reportFailure(fileName, why, error);
}

bool save(const QString& fileName, const IniFile& ini, QString* error)
{
    return saveBytes(fileName, serialise(ini), error);
}

} // namespace

QString ReadSetting(const QString& file, const QString& section, const QString& key)
{
    RawFile lines;
    if (!load(file, &lines, nullptr))
        return {};
    const SectionRange range = findSection(lines, section);
    if (!range.found)
        return {};
    const std::optional<size_t> row = findKey(lines, range, key);
    if (!row)
        return {};
    const QString& line = lines[*row].text;
    return decodeValue(line.mid(line.indexOf(u'=') + 1));
}

bool WriteSetting(const QString& file, const QString& section, const QString& key,
                  const QString& value, QString* error)
{
    if (!validName(section, key, error))
        return false;
    RawFile lines;
    QString why;
    if (!load(file, &lines, &why))
        return reportFailure(file, why, error);
    const QString text = key + u'=' + encodeValue(value);
    const SectionRange range = findSection(lines, section);
    if (!range.found) {
        // A new section at the end (before a closing end-of-file mark), set apart by a
        // blank line as the program writes them.
        size_t position = lines.size();
        while (position > 0 && lines[position - 1].text == QString(kEndOfFileMark))
            --position;
        QStringList added;
        if (position > 0 && !lines[position - 1].text.isEmpty())
            added << QString();
        added << u'[' + section + u']' << text << QString();
        insertLines(lines, position, added);
    } else if (const std::optional<size_t> row = findKey(lines, range, key)) {
        if (lines[*row].text == text)
            return true;
        // Only this line changes; it keeps its own line end.
        lines[*row].text = text;
        lines[*row].bytes = text.toUtf8();
    } else {
        // After the section's last line that holds something, before its blank lines.
        size_t position = range.first + 1;
        for (size_t i = range.first + 1; i < range.end; ++i) {
            if (!holdsNothing(lines[i].text))
                position = i + 1;
        }
        insertLines(lines, position, {text});
    }
    return saveBytes(file, joinLines(lines), error);
}

bool ClearSettingsSection(const QString& file, const QString& section, QString* error)
{
    if (!validName(section, {}, error))
        return false;
    RawFile lines;
    QString why;
    if (!load(file, &lines, &why))
        return reportFailure(file, why, error);
    // Every section of the name goes, so that no later one of the same name shows its
    // keys in its place; an end-of-file mark inside stays where it was.
    bool changed = false;
    for (SectionRange range = findSection(lines, section); range.found;
         range = findSection(lines, section)) {
        RawFile kept(lines.begin(), lines.begin() + qsizetype(range.first));
        for (size_t i = range.first; i < range.end; ++i) {
            if (lines[i].text == QString(kEndOfFileMark))
                kept.push_back(lines[i]);
        }
        kept.insert(kept.end(), lines.begin() + qsizetype(range.end), lines.end());
        lines = std::move(kept);
        changed = true;
    }
    return !changed || saveBytes(file, joinLines(lines), error);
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
    RawFile lines;
    if (!vevez::load(file, &lines, error))
        return false;
    for (const auto& section : sectionsOf(lines)) {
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
