#include "core/formats.h"

#include "support/tempdir.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using namespace vevez;

TEST(SupportedExtensionTable, HasTheSlotsFilledEmptiedAndRepeatedAsTheLibraryLists)
{
    const auto& table = SupportedExtensionTable();
    ASSERT_EQ(table.size(), 231u);

    QList<int> empty;
    QStringList distinct;
    QSet<QString> seen;
    for (int i = 0; i < int(table.size()); ++i) {
        const QString& slot = table[i];
        if (slot.isEmpty()) {
            empty << i;
            continue;
        }
        EXPECT_TRUE(slot.startsWith(u'.')) << slot.toStdString();
        EXPECT_LE(slot.size(), 10) << slot.toStdString();
        EXPECT_EQ(slot, slot.toUpper()) << slot.toStdString();
        if (!seen.contains(slot)) {
            seen.insert(slot);
            distinct << slot;
        }
    }
    EXPECT_EQ(empty, (QList<int>{114, 196, 227, 228, 229, 230}));
    EXPECT_EQ(231 - empty.size(), 225);
    ASSERT_EQ(distinct.size(), 208);
    EXPECT_EQ(distinct.first(), ".APX");
    EXPECT_EQ(distinct.last(), ".PCC");
    // A few entries in their listed order, including the long Paint Shop Pro names.
    const QStringList inOrder{".CR2",     ".CRW",     ".DNG", ".RAF", ".JPG", ".JPEG", ".NEF",
                              ".PSPBRUS", ".PSPIMAG", ".PNG", ".RAW", ".TIF", ".TIFF", ".PCX"};
    qsizetype previous = -1;
    for (const QString& entry : inOrder) {
        const qsizetype at = distinct.indexOf(entry);
        EXPECT_GT(at, previous) << entry.toStdString();
        previous = at;
    }
}

TEST(IsSupportedImage, TakesTheExtensionAsASubstringOfAnySlot)
{
    const struct
    {
        const char* name;
        bool supported;
    } cases[] = {
        {"foto.jpg", true},
        {"FOTO.JPEG", true},
        {"foto.jp", true}, // inside ".JPG"
        {"foto.ti", true}, // inside ".TIF"
        {"foto.ps", true}, // a slot of its own and inside ".PSD"
        {"foto.j", true},
        {"IMG_0001.CR2", true},
        {"IMG_0001.THM", false}, // no slot holds ".THM"
        {"LEIA-ME", false},      // no extension
        {"notas.", false},       // a bare dot is no extension
        {"a.tar.gz", false},
        {"musica.mp3", false},
        {"arquivo.jpg.txt", false}, // only the last extension counts
        {"pasta.jpg/semextensao", false},
        {"férias d'verão.Jpg", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSupportedImage(QString::fromUtf8(c.name)), c.supported) << c.name;
}

TEST(FileKinds, AreToldByTheirNames)
{
    EXPECT_TRUE(IsCanonRaw("IMG_0001.CR2"));
    EXPECT_TRUE(IsCanonRaw("img_0001.crw"));
    EXPECT_FALSE(IsCanonRaw("foto.cr2.jpg"));
    EXPECT_FALSE(IsCanonRaw("CRW_0001.JPG"));

    EXPECT_TRUE(IsJpegOrTiff("a.JPG"));
    EXPECT_TRUE(IsJpegOrTiff("a.tiff"));
    EXPECT_FALSE(IsJpegOrTiff("a.jpeg")); // ".JPG" is not inside ".JPEG"
    EXPECT_FALSE(IsJpegOrTiff("a.png"));

    EXPECT_TRUE(IsMusicFile("faixa.MP3"));
    EXPECT_TRUE(IsMusicFile("faixa.wav"));
    EXPECT_FALSE(IsMusicFile("faixa.ogg"));

    EXPECT_TRUE(IsCameraRaw("a.nef"));
    EXPECT_TRUE(IsCameraRaw("a.SR2"));
    EXPECT_FALSE(IsCameraRaw("a.jpg"));
    EXPECT_FALSE(IsCameraRaw("a.ne")); // equality here, not the table's substring rule

    EXPECT_TRUE(IsPhotoByFixedList("a.jp2"));     // fixed list only
    EXPECT_TRUE(IsPhotoByFixedList("a.sgi"));     // table only
    EXPECT_TRUE(IsPhotoByFixedList("x.JPG.bak")); // substring of the whole name
    EXPECT_FALSE(IsPhotoByFixedList("a.doc"));
}

TEST(IsListedEntry, TakesPicturesOfQtOrTheTableAndMp3Names)
{
    EXPECT_TRUE(IsListedEntry("a.webp")); // Qt reads it, the table does not list it
    EXPECT_FALSE(IsSupportedImage("a.webp"));
    EXPECT_TRUE(IsListedEntry("a.PSD"));
    EXPECT_TRUE(IsListedEntry("a.mp3"));
    EXPECT_FALSE(IsListedEntry("a.wav"));
    EXPECT_FALSE(IsListedEntry("a.txt"));
    EXPECT_FALSE(IsListedEntry("LEIA-ME"));
}

class CompanionThm : public TempDirTest
{
};

TEST_F(CompanionThm, IsTheNameUpToItsFirstDotPlusThmInAnyCase)
{
    write("a.b.jpg", "x");
    EXPECT_TRUE(CompanionThmPath(path("a.b.jpg")).isEmpty());
    write("a.THM", "x");
    EXPECT_EQ(CompanionThmPath(path("a.b.jpg")), path("a.THM"));

    write("CRW_0001.CRW", "x");
    write("CRW_0001.Thm", "x");
    EXPECT_EQ(CompanionThmPath(path("CRW_0001.CRW")), path("CRW_0001.Thm"));

    // Wildcard characters in the name are taken literally.
    write("[x]*.crw", "x");
    write("zx*.thm", "x");
    EXPECT_TRUE(CompanionThmPath(path("[x]*.crw")).isEmpty());
    write("[x]*.tHm", "x");
    EXPECT_EQ(CompanionThmPath(path("[x]*.crw")), path("[x]*.tHm"));
}

} // namespace
