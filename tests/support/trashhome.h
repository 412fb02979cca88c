#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// The surroundings a recycle depends on, set for one test and put back afterwards:
// HOME, XDG_DATA_HOME and the working folder (where Qt's own trash used to drop files
// when the account had no ~/.local/share).
class TrashSurroundings
{
public:
    TrashSurroundings() : mWorkingFolder(QDir::currentPath())
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            mSaved.emplace_back(name, qEnvironmentVariableIsSet(name)
                                          ? std::optional<QByteArray>(qgetenv(name))
                                          : std::nullopt);
        }
    }
    ~TrashSurroundings()
    {
        QDir::setCurrent(mWorkingFolder);
        for (const auto& [name, value] : mSaved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    TrashSurroundings(const TrashSurroundings&) = delete;
    TrashSurroundings& operator=(const TrashSurroundings&) = delete;

    // A new account: a home folder without .local/share, XDG_DATA_HOME unset, and the
    // program started from another folder.
    void newAccount(const QString& home, const QString& workingFolder) const
    {
        QDir().mkpath(home);
        QDir().mkpath(workingFolder);
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_DATA_HOME");
        QDir::setCurrent(workingFolder);
    }

    static void setDataHome(const QString& folder)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
    }

private:
    QString mWorkingFolder;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> mSaved;
};

// Everything inside the folder (hidden entries too), as relative paths.
inline QStringList EntriesBelow(const QString& folder)
{
    QStringList found;
    const QDir root(folder);
    for (const QFileInfo& info : root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot)) {
        found << info.fileName();
        if (info.isDir() && !info.isSymLink()) {
            for (const QString& inner : EntriesBelow(info.filePath()))
                found << info.fileName() + u'/' + inner;
        }
    }
    return found;
}

// Checks the trash entry of a recycled item: its info file names the original place
// (recorded as given: absolute, or relative to a disk's top folder) and a deletion time
// of the form 2024-05-01T10:20:30.
inline void ExpectTrashInfo(const QString& trash, const QString& entry, const QString& recorded)
{
    QFile info(
        QDir(trash).filePath(QStringLiteral("info/") + entry + QStringLiteral(".trashinfo")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly)) << info.fileName().toStdString();
    const QList<QByteArray> lines = info.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QByteArray("[Trash Info]"));
    ASSERT_TRUE(lines[1].startsWith("Path="));
    EXPECT_EQ(QUrl::fromPercentEncoding(lines[1].mid(5)), recorded);
    // Only URL-safe characters are left unescaped.
    for (const char c : lines[1].mid(5)) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        EXPECT_TRUE(plain || QByteArray("%/-._~").contains(c)) << lines[1].toStdString();
    }
    ASSERT_TRUE(lines[2].startsWith("DeletionDate="));
    const QDateTime when =
        QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), Qt::ISODate);
    EXPECT_TRUE(when.isValid()) << lines[2].toStdString();
    EXPECT_EQ(lines[2].size(), qsizetype(13 + 19)) << lines[2].toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(trash).filePath(QStringLiteral("files/") + entry)));
}
