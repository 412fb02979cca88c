/*
 * Unit tests for the text, date, number, path, size and file helpers and for the ordering of file
 * names, each pairing a literal input with the exact output expected. Most tests call the helpers
 * directly. The file test uses the TempDirTest fixture, whose write, read and path helpers work
 * inside a scratch folder. The name-order test compares SortNames with a hand-made order, checks
 * that names tied by the collator come out the same whatever order they arrive in, and probes
 * NameLess in both directions.
 */
#include "core/nameorder.h"
#include "core/utils.h"

#include "support/tempdir.h"

using namespace vevez;

TEST(Utils, TextHelpers)
{
    // An empty path gets no separator, and a path that already ends in one is left alone, so
    // applying the helper twice never doubles it.
    EXPECT_EQ(WithTrailingBackslash(""), "");
    EXPECT_EQ(WithTrailingBackslash("/a/b"), "/a/b/");
    EXPECT_EQ(WithTrailingBackslash("/a/b/"), "/a/b/");
    // Every occurrence of the character is removed, not only those at the ends.
    EXPECT_EQ(StripChar(" a b ", ' '), "ab");
    EXPECT_EQ(ReplaceChar("a,b,c", ',', '.'), "a.b.c");
    // Each character listed in the second argument gets a backslash in front of it, here both the
    // apostrophe and the slash.
    EXPECT_EQ(EscapeChars("it's a/b", "/'"), "it\\'s a\\/b");
    // Text shorter than the width is padded on the left with zeros; text already at the width
    // comes back unchanged.
    EXPECT_EQ(PadZeros(2, "5"), "05");
    EXPECT_EQ(PadZeros(4, "2006"), "2006");
    EXPECT_EQ(TextInBrackets("[VEVEZ]", "x [VEVEZ] from [ana@x.pt] 3"), "ana@x.pt");
    // No bracket after the tag, an unclosed bracket, or a tag that is absent all give an empty
    // result.
    EXPECT_EQ(TextInBrackets("TAG", "TAG no brackets"), "");
    EXPECT_EQ(TextInBrackets("TAG", "TAG [unclosed"), "");
    EXPECT_EQ(TextInBrackets("MISSING", "[a]"), "");
}

TEST(Utils, DateConversions)
{
    // One input is checked against both conversions; an empty expected string means that
    // conversion rejects the input.
    struct Case
    {
        const char* in;
        const char* ymd;
        const char* dmy;
    };
    const Case cases[] = {
        {"17-05-2006", "2006-05-17", ""}, // positions only: "17-0" is no year
        {"2006:05:17", "", "17-05-2006"}, // EXIF date
        {"2006-05-17", "", "17-05-2006"},
        {"2006:xx:17", "", ""}, // a month that is not a
                                // number
        {"1-5-2006", "2006-05-01", "01-05-2006"},
        {"", "", ""},
        {"nonsense", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DmyToYmd(c.in), QString(c.ymd)) << c.in;
        EXPECT_EQ(YmdToDmy(c.in), QString(c.dmy)) << c.in;
    }
    // An EXIF date-time is trimmed to its first 10 characters by the caller before conversion.
    EXPECT_EQ(YmdToDmy(QStringLiteral("2006:05:17 10:20:30").left(10)), "17-05-2006");
}

TEST(Utils, DaysInMonthAndRounding)
{
    // Leap years follow the Gregorian rule: 1900 is divisible by 100 but not by 400, so it has 28
    // days; 2000 is divisible by 400 and 2024 by 4, so both have 29.
    EXPECT_EQ(DaysInMonth(2, 1900), 28);
    EXPECT_EQ(DaysInMonth(2, 2000), 29);
    EXPECT_EQ(DaysInMonth(2, 2024), 29);
    EXPECT_EQ(DaysInMonth(2, 2023), 28);
    EXPECT_EQ(DaysInMonth(4, 2023), 30);
    EXPECT_EQ(DaysInMonth(12, 2023), 31);
    // Halves round up in magnitude, as 2.5 becoming 3.0 and 0.125 becoming 0.13 show.
    EXPECT_DOUBLE_EQ(RoundDecimals(1, -2.35), -2.4);
    EXPECT_DOUBLE_EQ(RoundDecimals(1, 2.34), 2.3);
    EXPECT_DOUBLE_EQ(RoundDecimals(0, 2.5), 3.0);
    EXPECT_DOUBLE_EQ(RoundDecimals(2, 0.125), 0.13);
    EXPECT_DOUBLE_EQ(RoundDecimals(4, 1.00005), 1.0001);
}

TEST(Utils, PathAndSizeTexts)
{
    // Paths of up to 55 characters are returned as they are. From 56 characters on, the result is
    // "(...)" followed by at most the last 57 characters. A 56-character path therefore comes back
    // 61 characters long, because nothing is dropped.
    const QString shortPath(55, 'a');
    EXPECT_EQ(ShortenPath(shortPath), shortPath);
    const QString longPath = QString(20, 'x') + QString(57, 'y');
    EXPECT_EQ(ShortenPath(longPath), "(...)" + QString(57, 'y'));
    EXPECT_EQ(ShortenPath(QString(56, 'z')), "(...)" + QString(56, 'z'));

    // Below 1 MiB the size is shown in Kb, with one decimal only when there is a fraction and with
    // a thousands separator: 1536 bytes is 1.5 Kb, and 1023 * 1024 is "1,023 Kb".
    EXPECT_EQ(SizeText(0), "0 Kb");
    EXPECT_EQ(SizeText(1536), "1.5 Kb");
    EXPECT_EQ(SizeText(1023 * 1024), "1,023 Kb");
    EXPECT_EQ(SizeText(3 * 1024 * 1024 + 512 * 1024), "3.5 Mb");
}

TEST(Utils, NormalFolderPathGivesOneSpellingPerFolder)
{
    // Trailing and doubled separators, "." and ".." are resolved. The root stays "/", an empty
    // path stays empty, and blanks inside names are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/Fotos", "/home/u/Fotos"},
        {"/home/u/Fotos/", "/home/u/Fotos"},
        {"/home/u/Fotos//", "/home/u/Fotos"},
        {"/home/u//Fotos", "/home/u/Fotos"},
        {"/home/u/./Fotos/.", "/home/u/Fotos"},
        {"/home/u/x/../Fotos", "/home/u/Fotos"},
        {"/", "/"},
        {"//", "/"},
        {"", ""},
        {"/home/u/Fotos antigas/", "/home/u/Fotos antigas"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(NormalFolderPath(QString::fromUtf8(given)), QString::fromUtf8(expected)) << given;
}

class FileUtilsTest : public TempDirTest
{
};

TEST_F(FileUtilsTest, CopySizeDelete)
{
    // The source name has an accent, a blank and an apostrophe. The target already exists with
    // longer contents, so the exact 3000-byte comparison shows it is fully replaced and no old
    // tail is left.
    const QString source = write("fé rias's.jpg", QByteArray(3000, 'x'));
    const QString target = path("copy.jpg");
    write("copy.jpg", "old contents that are longer than nothing");
    QString error;
    ASSERT_TRUE(CopyFileTo(source, target, &error)) << error.toStdString();
    EXPECT_EQ(read(target), QByteArray(3000, 'x'));
    EXPECT_EQ(FileSizeOf(target), 3000);
    // A missing file reports size 0 rather than an error.
    EXPECT_EQ(FileSizeOf(path("missing")), 0);
    EXPECT_FALSE(CopyFileTo(path("missing"), target, &error));
    EXPECT_FALSE(error.isEmpty());
    DeleteFileQuietly(target);
    DeleteFileQuietly(target); // a second time is quiet too
    EXPECT_FALSE(QFile::exists(target));
}

// The expected order ignores case and accents at first and compares digit runs as numbers. "ção"
// comes before "casa" because ç counts as c and ã as a, and then o comes before s. "zebra" comes
// before "Zoo" because e comes before o. "IMG_2" comes before "IMG_10" as the numbers 2 and 10.
TEST(NameOrder, PortugueseLettersAndNumbersAsNumbers)
{
    // Shuffled as a directory read may return them; the expected order is a person's.
    QStringList names{QStringLiteral("IMG_10.jpg"), QStringLiteral("zebra.jpg"),
                      QStringLiteral("IMG_2.jpg"),  QStringLiteral("Árvore.jpg"),
                      QStringLiteral("img_1.JPG"),  QStringLiteral("casa.jpg"),
                      QStringLiteral("ção.jpg"),    QStringLiteral("IMG_100.jpg"),
                      QStringLiteral("arvore.jpg"), QStringLiteral("Zoo.jpg")};
    const QStringList expected{QStringLiteral("arvore.jpg"), QStringLiteral("Árvore.jpg"),
                               QStringLiteral("ção.jpg"),    QStringLiteral("casa.jpg"),
                               QStringLiteral("img_1.JPG"),  QStringLiteral("IMG_2.jpg"),
                               QStringLiteral("IMG_10.jpg"), QStringLiteral("IMG_100.jpg"),
                               QStringLiteral("zebra.jpg"),  QStringLiteral("Zoo.jpg")};
    vevez::SortNames(names);
    EXPECT_EQ(names, expected);

    // Names the collator holds equal keep one fixed order, whatever order they came in.
    QStringList twins{QStringLiteral("a.jpg"), QStringLiteral("A.jpg")};
    QStringList reversed{QStringLiteral("A.jpg"), QStringLiteral("a.jpg")};
    // Sorting both orders of a tied pair and comparing the results shows that SortNames breaks
    // ties the same way each time.
    vevez::SortNames(twins);
    vevez::SortNames(reversed);
    EXPECT_EQ(twins, reversed);

    const QCollator collator = vevez::NameCollator();
    // Both directions are checked, so 9 sorts before 10 numerically and NameLess stays strict.
    EXPECT_TRUE(vevez::NameLess(collator, QStringLiteral("IMG_9"), QStringLiteral("IMG_10")));
    EXPECT_FALSE(vevez::NameLess(collator, QStringLiteral("IMG_10"), QStringLiteral("IMG_9")));
}
