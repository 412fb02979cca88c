/*
 * Tests the reading and writing of slideshow documents: a title, ordered photo paths, one effect
 * record per photo and a music path, kept as sectioned key=value text with CRLF line ends. Each
 * test builds its files in a temporary directory through the fixture's path, write and read
 * helpers. Round trips go through WriteSlideDocument into a folder, then ReadSlideDocument back,
 * comparing either the exact text or the rebuilt fields. Other tests feed hand-made bytes to the
 * reader, and check SlideTitleProblem and IsSlideMusic on their own.
 */
#include "slideshow/slidedocument.h"

#include "support/tempdir.h"

#include <QDir>

using namespace vevez::slideshow;

namespace {

// folder() is not created beforehand, so the writer has to make it; photo() writes the bytes
// "jpeg" under fotos/, which is enough here because these tests depend on the file existing rather
// than on it being an image.
class SlideDocumentTest : public TempDirTest
{
protected:
    QString folder() const { return path(QStringLiteral("Slideshows")); }
    QString photo(const QString& name) { return write(QStringLiteral("fotos/") + name, "jpeg"); }
};

} // namespace

// A new slideshow from three photos whose second file went away before saving: Count
// still says three, the per-photo sections skip number 1, and reading it back gives
// three positions with the middle one empty and default values.
TEST_F(SlideDocumentTest, SavesInOrderSkippingVanishedPhotosAndReadsBack)
{
    SlideDocument doc;
    doc.title = QStringLiteral("Férias d'Agosto");
    doc.photos = {photo(QStringLiteral("praia.jpg")), photo(QStringLiteral("serra.jpg")),
                  photo(QStringLiteral("ção.jpg"))};
    // The fields run Efxtype, Efxspeed, Efxlum, EfxFit, as the expected text below shows: the
    // first record gives 0=2, 0=3, 0=1 and 0=Sim in those four sections.
    doc.effects = {{2, 3, 1, true}, {5, 1, 0, false}, {-1, 60, 0, false}};
    doc.music = write(QStringLiteral("musica/tema.mp3"), "ID3");
    // The file goes away after the list is built, so the writer must test existence at save time;
    // no section below has a "1=" key.
    QFile::remove(doc.photos[1]);

    QString file, error;
    ASSERT_TRUE(WriteSlideDocument(folder(), doc, &file, &error)) << error.toStdString();
    EXPECT_EQ(file, QDir(folder()).filePath(QStringLiteral("Férias d'Agosto.sls")));
    // Sections come in a fixed order, each closed by a blank line, EfxFit is written as Sim or
    // Não, and the bytes are compared as UTF-8.
    const QString expected = QStringLiteral("[Geral]\r\nTitulo=Férias d'Agosto\r\n\r\n"
                                            "[TotalFotos]\r\nCount=3\r\n\r\n"
                                            "[Fotos]\r\n0=%1\r\n2=%2\r\n\r\n"
                                            "[Efxtype]\r\n0=2\r\n2=-1\r\n\r\n"
                                            "[Efxspeed]\r\n0=3\r\n2=60\r\n\r\n"
                                            "[Efxlum]\r\n0=1\r\n2=0\r\n\r\n"
                                            "[EfxFit]\r\n0=Sim\r\n2=Não\r\n\r\n"
                                            "[Musica]\r\nFicheiro=%3\r\n\r\n")
                                 .arg(doc.photos[0], doc.photos[2], doc.music);
    EXPECT_EQ(QString::fromUtf8(read(file)), expected);

    SlideDocument back;
    ASSERT_TRUE(ReadSlideDocument(file, &back, &error));
    EXPECT_EQ(back.title, doc.title);
    // A position with no entry reads back as an empty path paired with DefaultReadEffect(), so
    // photos and effects keep the same length.
    EXPECT_EQ(back.photos, (QStringList{doc.photos[0], QString(), doc.photos[2]}));
    EXPECT_EQ(back.effects,
              (QList<SlideEffect>{doc.effects[0], DefaultReadEffect(), doc.effects[2]}));
    EXPECT_EQ(back.music, doc.music);

    // Saving again under the same title replaces the document as a whole.
    doc.photos = {doc.photos[0]};
    doc.effects = {doc.effects[0]};
    // The second save has one photo; no "2=" key may survive and the folder holds a single file,
    // so the old document is replaced rather than merged.
    ASSERT_TRUE(WriteSlideDocument(folder(), doc, &file, &error));
    ASSERT_TRUE(ReadSlideDocument(file, &back, &error));
    EXPECT_EQ(back.photos, QStringList{doc.photos[0]});
    EXPECT_FALSE(QString::fromUtf8(read(file)).contains(QStringLiteral("2=")));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1);
}

// Linux folder names may hold line breaks; such a path stays one value of the document.
TEST_F(SlideDocumentTest, PathsWithLineBreaksReadBackWhole)
{
    SlideDocument doc;
    doc.title = QStringLiteral("Linhas");
    doc.photos = {photo(QStringLiteral("duas\nlinhas.jpg")), photo(QStringLiteral("b.jpg"))};
    doc.effects = {NewSlideEffect(), NewSlideEffect()};
    QString file, error;
    ASSERT_TRUE(WriteSlideDocument(folder(), doc, &file, &error)) << error.toStdString();
    SlideDocument back;
    ASSERT_TRUE(ReadSlideDocument(file, &back, &error));
    EXPECT_EQ(back.photos, doc.photos);
}

// A document written on Windows in its ANSI code page opens with its accents; EfxFit
// is true for "SIM" in any case only.
TEST_F(SlideDocumentTest, ReadsWindowsDocuments)
{
    // Single-byte accented letters, no blank lines between sections, and no Efxtype, Efxspeed or
    // Efxlum sections at all.
    const QByteArray bytes = "[Geral]\r\nTitulo=F\xe9rias na Ma\xe7\xe3 \r\n"
                             "[TotalFotos]\r\nCount=2\r\n"
                             "[Fotos]\r\n0=C:\\Fotos\\p\xe1tio.jpg\r\n1=C:\\Fotos\\b.jpg\r\n"
                             "[EfxFit]\r\n0=sim\r\n1=N\xe3o\r\n"
                             "[Musica]\r\nFicheiro=C:\\M\xfasica\\a.mp3\r\n";
    SlideDocument doc;
    QString error;
    ASSERT_TRUE(ReadSlideDocument(write(QStringLiteral("win.sls"), bytes), &doc, &error));
    // The trailing space of the title is kept.
    EXPECT_EQ(doc.title, QStringLiteral("Férias na Maçã "));
    EXPECT_EQ(doc.photos[0], QStringLiteral("C:\\Fotos\\pátio.jpg"));
    EXPECT_TRUE(doc.effects[0].EfxFit);
    EXPECT_FALSE(doc.effects[1].EfxFit);
    // With the numeric sections absent, position 1 gets type 1, speed 1, brightness 0; "Não" gives
    // false.
    EXPECT_EQ(doc.effects[1], (SlideEffect{1, 1, 0, false}));
    EXPECT_EQ(doc.music, QStringLiteral("C:\\Música\\a.mp3"));
}

// Damaged documents open without losing what is readable; what was mended is said.
TEST_F(SlideDocumentTest, DamagedValuesAreMended)
{
    struct Case
    {
        const char* name;
        QByteArray content;
        int positions;
        SlideEffect first;
        bool noted;
    };
    // Worked outcomes: a missing, non-numeric or negative Count gives zero positions and no note;
    // Count 2000000000 with two photo entries ends with 2 positions and a note; non-numeric effect
    // values fall back to {1, 1, 0, false} silently, while 164, -3 and 7 fall back the same way
    // with a note; a speed of 999 is brought down to 60 with a note, and type -1 is kept.
    const Case cases[] = {
        {"garbage lines",
         "nonsense\r\n[TotalFotos]\r\n=\r\nCount=1\r\n\x01\x02garbage\r\n"
         "[Fotos]\r\n0=a.jpg\r\n[[[\r\n",
         1,
         {1, 1, 0, false},
         false},
        {"no count", "[Fotos]\r\n0=a.jpg\r\n", 0, {}, false},
        {"count not a number", "[TotalFotos]\r\nCount=três\r\n", 0, {}, false},
        {"negative count", "[TotalFotos]\r\nCount=-5\r\n", 0, {}, false},
        {"huge count",
         "[TotalFotos]\r\nCount=2000000000\r\n[Fotos]\r\n0=a.jpg\r\n1=b.jpg\r\n",
         2,
         {1, 1, 0, false},
         true},
        {"values not numbers",
         "[TotalFotos]\r\nCount=1\r\n[Efxtype]\r\n0=x\r\n[Efxspeed]\r\n0=\r\n[Efxlum]\r\n0=1.5\r\n",
         1,
         {1, 1, 0, false},
         false},
        {"values out of range",
         "[TotalFotos]\r\nCount=1\r\n[Efxtype]\r\n0=164\r\n[Efxspeed]\r\n0=-3\r\n"
         "[Efxlum]\r\n0=7\r\n",
         1,
         {1, 1, 0, false},
         true},
        {"long duration",
         "[TotalFotos]\r\nCount=1\r\n[Efxspeed]\r\n0=999\r\n[Efxtype]\r\n0=-1\r\n",
         1,
         {-1, 60, 0, false},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlideDocument doc;
        QString error;
        QStringList notes;
        // The reader still succeeds on damaged input; the fourth argument collects what it mended.
        ASSERT_TRUE(
            ReadSlideDocument(write(QStringLiteral("d.sls"), c.content), &doc, &error, &notes));
        ASSERT_EQ(doc.photos.size(), c.positions);
        ASSERT_EQ(doc.effects.size(), c.positions);
        if (c.positions > 0)
            EXPECT_EQ(doc.effects[0], c.first);
        EXPECT_EQ(!notes.isEmpty(), c.noted) << notes.join(u'|').toStdString();
    }
}

TEST_F(SlideDocumentTest, TitlesThatCannotNameAFileAreRefusedAndNothingIsWritten)
{
    // Refused: empty or blank, either slash, a leading dot, "..", an embedded NUL, a line break,
    // and 300 characters.
    for (const QString& bad :
         {QString(), QStringLiteral("   "), QStringLiteral("a/b"), QStringLiteral("../fora"),
          QStringLiteral(".."), QStringLiteral(".escondido"), QStringLiteral("a\\b"),
          QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")),
          QStringLiteral("linha\nnova"), QString(300, u'x')}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(SlideTitleProblem(bad).isEmpty());
        SlideDocument doc;
        doc.title = bad;
        QString file, error;
        EXPECT_FALSE(WriteSlideDocument(folder(), doc, &file, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // Not even a hidden entry may appear in the temporary directory, so the title is checked
    // before any folder is made.
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{});
    // A colon, an apostrophe and an inner ".." are accepted.
    for (const QString& good :
         {QStringLiteral("Férias 2024"), QStringLiteral("O'Neil: fotos"), QStringLiteral("a..b")})
        EXPECT_TRUE(SlideTitleProblem(good).isEmpty()) << good.toStdString();
}

// Music is kept only when the file exists and its path says mp3 or wav in lower case.
TEST_F(SlideDocumentTest, MusicRule)
{
    EXPECT_TRUE(IsSlideMusic(write(QStringLiteral("a.mp3"), "x")));
    // Passes although the file ends in .ogg, because "wav" appears in its folder name; the match
    // is on the path text, not on the suffix.
    EXPECT_TRUE(IsSlideMusic(write(QStringLiteral("wav/a.ogg"), "x")));
    EXPECT_FALSE(IsSlideMusic(write(QStringLiteral("B.MP3"), "x")));
    EXPECT_FALSE(IsSlideMusic(path(QStringLiteral("missing.mp3"))));
    EXPECT_FALSE(IsSlideMusic(QString()));
}

TEST_F(SlideDocumentTest, FolderThatCannotBeMadeIsReported)
{
    // A plain file stands where a folder is needed, so creating blocker/Slideshows cannot succeed.
    const QString blocker = write(QStringLiteral("ficheiro"), "x");
    SlideDocument doc;
    doc.title = QStringLiteral("t");
    QString file, error;
    EXPECT_FALSE(WriteSlideDocument(blocker + QStringLiteral("/Slideshows"), doc, &file, &error));
    EXPECT_EQ(error,
              QStringLiteral("Não foi possivel criar a pasta \"%1/Slideshows\"").arg(blocker));
}
