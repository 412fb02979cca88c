#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The bytes of one of the shared camera files (empty when it cannot be read).
inline QByteArray FixtureBytes(const char* name)
{
    QFile in(QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A temporary folder for one test, with small helpers to make and read files in it.
class TempDirTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return mDir.filePath(name); }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }

    static QByteArray read(const QString& file)
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        return in.readAll();
    }

    QTemporaryDir mDir;
};
