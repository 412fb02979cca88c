#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// VEVEZ.INI and the other files of the same INI kind (slideshow documents, the disk
// EXIF search parameters). The file is never held open: every call reads the whole
// file, and a write rewrites it at once, so a value written anywhere is seen by the
// next read and nothing is lost if the program ends abruptly.
//
// Sections and keys are matched without regard to case; a value is everything after
// the first "=" of its line, unchanged, except that a value holding a line break is
// stored escaped on its one line (see settings.cpp) and reads back as written. A key or
// section name that could not be read back (a line break, "=" in a key) is refused.
//
// Lines may end in CR LF, LF or CR alone (files from old Mac editors). Each line is read
// as UTF-8 when it is valid UTF-8 and as Windows-1252 otherwise (older files, hand edits
// on Windows), so one stray byte does not change how the other lines read. A write
// changes only the line it sets, or adds lines: every other line (unknown keys,
// comments, blank lines, even text before the first section) keeps its bytes and its
// own line end. A changed or added line is written in UTF-8 and ends as most lines of
// the file do (CR LF in a new file, or on a tie).

namespace vevez {

// The value, or the empty text when the file, the section or the key is missing.
QString ReadSetting(const QString& file, const QString& section, const QString& key);

// Sets the key's value, creating the file, the section and the key as needed. The file
// is rewritten only when something changed, through a temporary file and a rename, so
// a failed write never leaves a half-written file. Returns false (with a message in
// *error) when the file cannot be read or written.
bool WriteSetting(const QString& file, const QString& section, const QString& key,
                  const QString& value, QString* error = nullptr);

// Removes the section, its header and every line in it (every section of that name, so
// none shows its keys in its place); its header appears again once a key is added. A
// file without the section is not touched.
bool ClearSettingsSection(const QString& file, const QString& section, QString* error = nullptr);

// Called whenever WriteSetting or ClearSettingsSection fails, with the file and the
// reason, on the thread that wrote. Many callers cannot do anything useful with a failed
// write (a window position, a check mark), but the user must still learn that settings
// are not being kept: the main window installs a handler that says so. Empty: none.
using SettingsWriteFailureHandler = std::function<void(const QString& file, const QString& why)>;
void SetSettingsWriteFailureHandler(SettingsWriteFailureHandler handler);

// Readers with the conventions of the settings tables.
// A number: the default when the key is missing or its value is not a whole number.
int ReadSettingInt(const QString& file, const QString& section, const QString& key,
                   int defaultValue);
// A flag: true only when the upper-cased value equals trueText ("TRUE", or "ON").
bool ReadSettingFlag(const QString& file, const QString& section, const QString& key,
                     const QString& trueText = QStringLiteral("TRUE"));

// A whole file of the same INI kind read or written in one go, for documents with many
// keys (slideshows): the same file rules as above, without reading the file again for
// every key. Nothing touches the disk except load and save.
class IniDocument
{
public:
    // Reads the file; an absent file is an empty document. False (with *error) only when
    // a file that exists cannot be read.
    bool load(const QString& file, QString* error = nullptr);
    // The value, or the empty text when the section or key is missing (first one wins).
    QString value(const QString& section, const QString& key) const;
    // A whole number: the default when missing or not a whole number (blanks around it
    // are allowed, as in ReadSettingInt).
    int intValue(const QString& section, const QString& key, int defaultValue) const;
    // The keys of a section in file order (empty when the section is missing).
    QStringList keys(const QString& section) const;

    // Adds "key=value" at the end of the section, which is created at the end of the
    // document when missing. Keys are not checked for repeats: the writer decides.
    void append(const QString& section, const QString& key, const QString& value);
    // Writes the whole document through a temporary file and a rename, as UTF-8 with
    // CR LF line ends (a document is always written whole).
    bool save(const QString& file, QString* error = nullptr) const;

private:
    struct Section
    {
        QString name;
        QStringList lines;
    };
    Section* find(const QString& section);
    QList<Section> mSections;
    QHash<QString, QString> mLookup; // lower-case "section\nkey" -> first value
};

} // namespace vevez
