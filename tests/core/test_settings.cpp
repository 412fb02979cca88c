#include "core/settings.h"

#include "support/tempdir.h"

#include <QFileInfo>
#include <QTemporaryDir>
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
    EXPECT_EQ(read(ini()), QByteArray("[Other]\r\nx=1\r\n"));
    EXPECT_TRUE(ClearSettingsSection(ini(), "New"));
    EXPECT_FALSE(read(ini()).contains("[New]"));
    EXPECT_TRUE(WriteSetting(ini(), "New", "k", "v"));
    EXPECT_TRUE(read(ini()).contains("[New]\r\nk=v\r\n"));
}

TEST_F(SettingsTest, NonUtf8LineIsReadAsWindows1252AndWrittenBackAsUtf8OnceChanged)
{
    write("VEVEZ.INI", "[Path]\r\nBaseDir=C:\\F\xf3tos \x80\r\n");
    EXPECT_EQ(ReadSetting(ini(), "Path", "BaseDir"), QString::fromUtf8("C:\\Fótos €"));
    EXPECT_TRUE(WriteSetting(ini(), "Path", "BaseDirMusic", "Músicas"));
    EXPECT_EQ(ReadSetting(ini(), "Path", "BaseDir"), QString::fromUtf8("C:\\Fótos €"));
    EXPECT_EQ(ReadSetting(ini(), "Path", "BaseDirMusic"), QString::fromUtf8("Músicas"));
    EXPECT_TRUE(WriteSetting(ini(), "Path", "BaseDir", "D:\\Fótos"));
    EXPECT_EQ(read(ini()), QByteArray("[Path]\r\nBaseDir=D:\\F\xc3\xb3tos\r\n"
                                      "BaseDirMusic=M\xc3\xbasicas\r\n"));
}

// Files as other editors and older programs leave them: every line end is a line end,
// each line is read in its own encoding, and a write changes the one line it sets,
// leaving every other byte as it was.
TEST_F(SettingsTest, LineEndsAndEncodingsAreReadPerLineAndKeptByteForByte)
{
    struct Case
    {
        const char* what;
        QByteArray content;
        QList<std::array<const char*, 3>> reads; // section, key, value (UTF-8)
        // BaseDir set to "/novas" and Sizes/Thumbnails=80 added, in that order.
        QByteArray afterBaseDir;
        QByteArray afterNewSection;
    };
    const Case cases[] = {
        {"CR only",
         "[Path]\rBaseDir=/fotos\rBaseDirMusic=/musica\r[StartUp]\rTips=OFF\r"
         "[Desconhecida]\rChave=1\r",
         {{"Path", "BaseDirMusic", "/musica"},
          {"StartUp", "Tips", "OFF"},
          {"Desconhecida", "Chave", "1"}},
         "[Path]\rBaseDir=/novas\rBaseDirMusic=/musica\r[StartUp]\rTips=OFF\r"
         "[Desconhecida]\rChave=1\r",
         "[Path]\rBaseDir=/novas\rBaseDirMusic=/musica\r[StartUp]\rTips=OFF\r"
         "[Desconhecida]\rChave=1\r\r[Sizes]\rThumbnails=80\r\r"},
        {"LF",
         "[Path]\nBaseDir=/fotos\n\n[StartUp]\nTips=OFF\n",
         {{"StartUp", "Tips", "OFF"}},
         "[Path]\nBaseDir=/novas\n\n[StartUp]\nTips=OFF\n",
         "[Path]\nBaseDir=/novas\n\n[StartUp]\nTips=OFF\n\n[Sizes]\nThumbnails=80\n\n"},
        {"CR LF, no line end at the close",
         "[Path]\r\nBaseDir=/fotos\r\nDB=x",
         {{"Path", "DB", "x"}},
         "[Path]\r\nBaseDir=/novas\r\nDB=x",
         "[Path]\r\nBaseDir=/novas\r\nDB=x\r\n\r\n[Sizes]\r\nThumbnails=80\r\n\r\n"},
        {"mixed: LF lines outnumber the others",
         "[Path]\r\nBaseDir=/fotos\n[StartUp]\rTips=OFF\nLast=1\n",
         {{"StartUp", "Tips", "OFF"}, {"StartUp", "Last", "1"}},
         "[Path]\r\nBaseDir=/novas\n[StartUp]\rTips=OFF\nLast=1\n",
         "[Path]\r\nBaseDir=/novas\n[StartUp]\rTips=OFF\nLast=1\n\n[Sizes]\nThumbnails=80\n\n"},
        {"UTF-8 with one Windows-1252 byte on another line",
         "[Path]\r\nBaseDir=/fotos_a\xc3\xa7\xc3\xa3o\r\n[Notas]\r\nTexto=caf\xe9\r\n",
         {{"Path", "BaseDir", "/fotos_ação"}, {"Notas", "Texto", "café"}},
         "[Path]\r\nBaseDir=/novas\r\n[Notas]\r\nTexto=caf\xe9\r\n",
         "[Path]\r\nBaseDir=/novas\r\n[Notas]\r\nTexto=caf\xe9\r\n\r\n"
         "[Sizes]\r\nThumbnails=80\r\n\r\n"},
        {"Windows-1252 throughout, unknown keys, a comment and text before the sections",
         "; feito \xe0 m\xe3o\r\n[Path]\r\nBaseDirMusic=C:\\M\xfasica\r\nBaseDir=C:\\F\xf3tos\r\n"
         "Futura=\x80\r\n\r\n[Sizes]\r\nDirFolder=245\r\n\r\n\x1a",
         {{"Path", "BaseDirMusic", "C:\\Música"},
          {"Path", "BaseDir", "C:\\Fótos"},
          {"Path", "Futura", "€"},
          {"Sizes", "DirFolder", "245"}},
         "; feito \xe0 m\xe3o\r\n[Path]\r\nBaseDirMusic=C:\\M\xfasica\r\nBaseDir=/novas\r\n"
         "Futura=\x80\r\n\r\n[Sizes]\r\nDirFolder=245\r\n\r\n\x1a",
         "; feito \xe0 m\xe3o\r\n[Path]\r\nBaseDirMusic=C:\\M\xfasica\r\nBaseDir=/novas\r\n"
         "Futura=\x80\r\n\r\n[Sizes]\r\nDirFolder=245\r\nThumbnails=80\r\n\r\n\x1a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("VEVEZ.INI", c.content);
        for (const auto& [section, key, value] : c.reads)
            EXPECT_EQ(ReadSetting(ini(), section, key), QString::fromUtf8(value)) << key;
        ASSERT_TRUE(WriteSetting(ini(), "Path", "BaseDir", "/novas"));
        EXPECT_EQ(read(ini()), c.afterBaseDir);
        ASSERT_TRUE(WriteSetting(ini(), "Sizes", "Thumbnails", "80"));
        EXPECT_EQ(read(ini()), c.afterNewSection);
        EXPECT_EQ(ReadSetting(ini(), "Path", "BaseDir"), QStringLiteral("/novas"));
        for (const auto& [section, key, value] : c.reads) {
            if (QByteArray(key) != "BaseDir")
                EXPECT_EQ(ReadSetting(ini(), section, key), QString::fromUtf8(value)) << key;
        }
    }
}

// Clearing a section takes out its lines only, and no later section of the same name
// takes its place.
TEST_F(SettingsTest, ClearingASectionKeepsTheRestOfTheFileByteForByte)
{
    write("VEVEZ.INI", "[Path]\nBaseDir=/f\n[Lista]\r0=a\r1=b\r[Outra]\nx=\xe9\n[lista]\n2=c\n");
    ASSERT_TRUE(ClearSettingsSection(ini(), "LISTA"));
    EXPECT_EQ(read(ini()), QByteArray("[Path]\nBaseDir=/f\n[Outra]\nx=\xe9\n"));
    EXPECT_EQ(ReadSetting(ini(), "Lista", "2"), QString());
    ASSERT_TRUE(WriteSetting(ini(), "Lista", "0", "z"));
    EXPECT_EQ(read(ini()), QByteArray("[Path]\nBaseDir=/f\n[Outra]\nx=\xe9\n\n[Lista]\n0=z\n\n"));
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
    EXPECT_EQ(ReadSetting(file, "A", "k"), before);
    // A folder where the file should be cannot even be read.
    QTemporaryDir folder;
    QString clearError;
    EXPECT_FALSE(ClearSettingsSection(folder.path(), "A", &clearError));
    EXPECT_FALSE(clearError.isEmpty());
    EXPECT_EQ(reported, QStringList({file + u'|' + error, folder.path() + u'|' + clearError}));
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
