#pragma once

// What ExifTool (libimage-exiftool-perl) reads in a file: the independent judge of what
// the program's writes changed.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <string>

using ExifToolTagMap = std::map<std::string, std::string>;

// "[Group] Tag" -> value, for every tag ExifTool finds in every group (duplicates
// numbered "#2", "#3"...).
inline ExifToolTagMap ExifToolTags(const QString& file)
{
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
                   {QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s"),
                    QStringLiteral("-charset"), QStringLiteral("UTF8"), file});
    EXPECT_TRUE(exiftool.waitForFinished(60000)) << "exiftool (libimage-exiftool-perl) runs";
    static const QRegularExpression line(QStringLiteral("^\\[([^\\]]+)\\]\\s+(\\S+)\\s*: (.*)$"));
    ExifToolTagMap tags;
    const QStringList lines = QString::fromUtf8(exiftool.readAllStandardOutput()).split(u'\n');
    for (const QString& text : lines) {
        const auto match = line.match(text);
        if (!match.hasMatch())
            continue;
        std::string key =
            "[" + match.captured(1).toStdString() + "] " + match.captured(2).toStdString();
        for (int n = 2; tags.count(key); ++n)
            key = key.substr(0, key.find('#')) + "#" + std::to_string(n);
        tags[key] = match.captured(3).toStdString();
    }
    return tags;
}
