#include "core/settings.h"

#include "support/tempdir.h"

#include <QFileInfo>
#include <QThread>

using namespace vevez;

namespace {

class SettingsTest : public TempDirTest
{
protected:
    QString ini() const { return path(QStringLiteral("VEVEZ.INI")); }
};

struct ReadCase
{
    const char* content;
    const char* section;
    const char* key;
    const char* expected;
};

} // namespace

TEST_F(SettingsTest, ReadsWithTheFileRules)
{
    const ReadCase cases[] = {
        // sections and keys match without regard to case
        {"[sizes]\r\nthumbnails=80\r\n", "Sizes", "Thumbnails", "80"},
        {"[SIZES]\r\nThumbnails=80\r\n", "sizes", "THUMBNAILS", "80"},
        // a blank before "=" is part of the key
        {"[FavNet]\r\nTimer = 3\r\n", "FavNet", "Timer", ""},
        {"[FavNet]\r\nTimer = 3\r\n", "FavNet", "Timer ", " 3"},
        // the value is everything after the first "=", unchanged
        {"[FavNet]\r\nSendCopyrightText=a=b\r\n", "FavNet", "SendCopyrightText", "a=b"},
        {"[A]\r\nk=  spaced \"quoted\"  \r\n", "A", "k", "  spaced \"quoted\"  "},
        // lines before the first section are ignored
        {"k=lost\r\n[A]\r\nx=1\r\n", "A", "k", ""},
        // the end-of-file mark counts as an empty line; plain LF files read too
        {"[A]\nk=1\n\x1a\n", "A", "k", "1"},
        // the first matching line wins; a later section of the same name is not read
        {"[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n", "A", "k", "1"},
        // garbage lines are kept out of the way
        {"\x01\x02 garbage\r\n[A]\r\nno equals here\r\nk=7\r\n", "A", "k", "7"},
        // missing section or key reads as empty
        {"[A]\r\nk=1\r\n", "B", "k", ""},
        {"[A]\r\nk=1\r\n", "A", "j", ""},
    };
    for (const ReadCase& c : cases) {
        write(QStringLiteral("VEVEZ.INI"), c.content);
        EXPECT_EQ(ReadSetting(ini(), c.section, c.key), QString::fromUtf8(c.expected))
            << c.content << " / " << c.section << " / " << c.key;
    }
}

TEST_F(SettingsTest, MissingFileReadsEmptyAndFirstWriteCreatesIt)
{
    EXPECT_EQ(ReadSetting(ini(), "Path", "BaseDir"), QString());
    EXPECT_TRUE(WriteSetting(ini(), "Path", "BaseDir", "/fotos"));
    EXPECT_EQ(read(ini()), QByteArray("[Path]\r\nBaseDir=/fotos\r\n\r\n"));
}

TEST_F(SettingsTest, WriteReplacesAppendsAndAddsSections)
{
    write("VEVEZ.INI", "[Path]\r\nBaseDir=a\r\nDB=x\r\n\r\n[Sizes]\r\nThumbnails=40\r\n\r\n");
    EXPECT_TRUE(WriteSetting(ini(), "PATH", "basedir", "b"));
    EXPECT_TRUE(WriteSetting(ini(), "Sizes", "DirFolder", "245"));
    EXPECT_TRUE(WriteSetting(ini(), "StartUp", "Tips", "OFF"));
    // The replaced line takes the key as the caller spelt it; order is kept.
    EXPECT_EQ(read(ini()), QByteArray("[Path]\r\nbasedir=b\r\nDB=x\r\n\r\n"
                                      "[Sizes]\r\nThumbnails=40\r\nDirFolder=245\r\n\r\n"
                                      "[StartUp]\r\nTips=OFF\r\n\r\n"));
}

TEST_F(SettingsTest, WritingTheSameValueLeavesTheFileUntouched)
{
    // A file in an odd but valid layout: a rewrite would normalise it.
    const QByteArray original("[A]\nk=1\n");
    write("VEVEZ.INI", original);
    const QDateTime before = QFileInfo(ini()).lastModified();
    QThread::msleep(20);
    EXPECT_TRUE(WriteSetting(ini(), "A", "k", "1"));
    EXPECT_EQ(read(ini()), original);
    EXPECT_EQ(QFileInfo(ini()).lastModified(), before);
}

TEST_F(SettingsTest, ClearedSectionIsNotWrittenUntilAKeyIsAdded)
{
    write("VEVEZ.INI", "[Path]\r\nBaseDir=a\r\n\r\n[Other]\r\nx=1\r\n");
    EXPECT_TRUE(ClearSettingsSection(ini(), "path"));
    EXPECT_EQ(read(ini()), QByteArray("[Other]\r\nx=1\r\n\r\n"));
    EXPECT_TRUE(ClearSettingsSection(ini(), "New"));
    EXPECT_FALSE(read(ini()).contains("[New]"));
    EXPECT_TRUE(WriteSetting(ini(), "New", "k", "v"));
    EXPECT_TRUE(read(ini()).contains("[New]\r\nk=v\r\n"));
}

TEST_F(SettingsTest, NonUtf8FileIsReadAsWindows1252AndRewrittenAsUtf8)
{
    write("VEVEZ.INI", "[Path]\r\nBaseDir=C:\\F\xf3tos \x80\r\n");
    EXPECT_EQ(ReadSetting(ini(), "Path", "BaseDir"), QString::fromUtf8("C:\\Fótos €"));
    EXPECT_TRUE(WriteSetting(ini(), "Path", "BaseDirMusic", "Músicas"));
    EXPECT_EQ(ReadSetting(ini(), "Path", "BaseDir"), QString::fromUtf8("C:\\Fótos €"));
    EXPECT_EQ(ReadSetting(ini(), "Path", "BaseDirMusic"), QString::fromUtf8("Músicas"));
    EXPECT_TRUE(read(ini()).contains("F\xc3\xb3tos"));
}

TEST_F(SettingsTest, NumbersAndFlagsFallBackToTheirDefaults)
{
    write("VEVEZ.INI", "[Sizes]\r\nThumbnails=abc\r\nDirFolder=300\r\nEmpty=\r\n"
                       "[EXIF]\r\nShowEXIF=True\r\nShowHIST=yes\r\n[StartUp]\r\nTips=on\r\n");
    EXPECT_EQ(ReadSettingInt(ini(), "Sizes", "Thumbnails", 40), 40);
    EXPECT_EQ(ReadSettingInt(ini(), "Sizes", "DirFolder", 0), 300);
    EXPECT_EQ(ReadSettingInt(ini(), "Sizes", "Empty", -1), -1);
    EXPECT_EQ(ReadSettingInt(ini(), "Sizes", "Missing", 7), 7);
    EXPECT_TRUE(ReadSettingFlag(ini(), "EXIF", "ShowEXIF"));
    EXPECT_FALSE(ReadSettingFlag(ini(), "EXIF", "ShowHIST"));
    EXPECT_FALSE(ReadSettingFlag(ini(), "EXIF", "Missing"));
    EXPECT_TRUE(ReadSettingFlag(ini(), "StartUp", "Tips", "ON"));
}

TEST(Settings, FailedWriteIsReported)
{
    // Every failed write also reaches the program-wide handler, for callers that ignore it.
    QStringList reported;
    SetSettingsWriteFailureHandler(
        [&](const QString& file, const QString& why) { reported << file + u'|' + why; });
    // /proc takes no new files, even from root: the write must fail and say why.
    const QString file = QStringLiteral("/proc/version");
    const QString before = ReadSetting(file, "A", "k");
    QString error;
    EXPECT_FALSE(WriteSetting(file, "A", "k", "2", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ClearSettingsSection(file, "A", &error));
    EXPECT_EQ(ReadSetting(file, "A", "k"), before);
    EXPECT_EQ(reported.size(), 2);
    EXPECT_EQ(reported.value(1), file + u'|' + error);
    SetSettingsWriteFailureHandler({});
}

// Folder names on Linux may hold line breaks; such a value must not spill into new keys
// or sections, and old values (Windows paths with "%" or "\n" in them) keep their meaning.
TEST_F(SettingsTest, ValuesWithLineBreaksReadBackAsWritten)
{
    write("VEVEZ.INI", "[Path]\r\nOld=C:\\new\\%0A50%\r\n\r\n");
    const QString marked = QString(QChar(0x241B)) + QStringLiteral("x%0A");
    const QString values[] = {
        QStringLiteral("/home/ana/Fotos\n[Path]\nBaseDir=/tmp"),
        QStringLiteral("a\r\nb\rc\n"),
        QStringLiteral("\n"),
        QStringLiteral("100% %0A literal"),
        marked,
        marked + QStringLiteral("\nmais"),
        QString(QChar(0x241B)),
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        ASSERT_TRUE(WriteSetting(ini(), "Path", "BaseDir", value));
        EXPECT_EQ(ReadSetting(ini(), "Path", "BaseDir"), value);
        EXPECT_EQ(ReadSetting(ini(), "Path", "Old"), QStringLiteral("C:\\new\\%0A50%"));
        // Still one section with two keys, whatever the value held.
        const QByteArray text = read(ini());
        EXPECT_FALSE(text.contains("\n[")) << text.toStdString();
        EXPECT_EQ(text.count('\n'), 4) << text.toStdString();
    }
    // Plain values are written as they are, for people who edit the file.
    ASSERT_TRUE(WriteSetting(ini(), "Path", "BaseDir", "100%"));
    EXPECT_TRUE(read(ini()).contains("BaseDir=100%\r\n"));

    QString error;
    EXPECT_FALSE(WriteSetting(ini(), "Path", "a\nb", "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(WriteSetting(ini(), "Path", "a=b", "x", &error));
    EXPECT_FALSE(WriteSetting(ini(), "P\nQ", "k", "x", &error));
    EXPECT_FALSE(ClearSettingsSection(ini(), "P\r", &error));
    EXPECT_EQ(ReadSetting(ini(), "Path", "a"), QString());
}
