/*
 * Tests the music code: ID3v1 decoding, tag reading from MP3 and WAV files built byte by byte with
 * musicfixtures.h, folder listing, the list model, the player's button, time, hint and seek rules,
 * and music favourites kept in the catalogue. Most checks are tables of cases run in a loop under
 * SCOPED_TRACE, so a failure names its case. Test files are written into the fixture's temporary
 * directory by write(), which returns their path. The favourite tests each open a new catalogue
 * and go only through the public functions: add, list, rename, delete and trash.
 */
#include "catalogue/catalogue.h"
#include "music/musicfavourites.h"
#include "music/musiclist.h"
#include "music/musicplayer.h"
#include "music/musictags.h"

#include "musicfixtures.h"
#include "support/tempdir.h"

#include <QSqlQuery>

using namespace vevez;

namespace {

// Adds nothing to TempDirTest; it only gives the file-based tests their own fixture name.
class MusicTest : public TempDirTest
{
};

} // namespace

TEST(MusicTags, Id3v1FieldsAreCutAtTheFirstZeroKeepTheirSpacesAndNameTheGenre)
{
    struct Case
    {
        const char* what;
        QByteArray block;
        QString artist, album, year, comment, genre;
    };
    // The cases check these rules: fields end at the first zero byte but keep trailing spaces, and
    // bytes above 127 read as Windows-1252. Genre 147 still has a name while 148 and 255 come back
    // as digits. In the ID3v1.1 layout, the zero byte and track byte at the end of the comment
    // stay out of it.
    const Case cases[] = {
        {"plain, trailing space kept", Id3v1Block("T", "Zeca ", "Album", "1984", "ok", 17), "Zeca ",
         "Album", "1984", "ok", "Rock"},
        {"title only, artist all zero", Id3v1Block("Só título", "", "", "", "", 0), "", "", "", "",
         "Blues"},
        {"Windows-1252 letters and the euro sign",
         Id3v1Block("t", "Jo\xE3o", "\x80uro \x93x\x94", "2001", "c\xE7", 147),
         QString::fromUtf8("João"), QString::fromUtf8("€uro “x”"), "2001", QString::fromUtf8("cç"),
         "Synthpop"},
        {"genre past the list", Id3v1Block("t", "a", "b", "1", "c", 255), "a", "b", "1", "c",
         "255"},
        {"genre 148", Id3v1Block("t", "a", "b", "1", "c", 148), "a", "b", "1", "c", "148"},
        {"ID3v1.1 track byte stays out of the comment",
         Id3v1Block("t", "a", "b", "1", QByteArray("note") + QByteArray(24, '\0') + '\0' + '\x07',
                    146),
         "a", "b", "1", "note", "Jpop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Checks the fixture itself: every built block must be exactly kId3v1Size bytes long.
        ASSERT_EQ(c.block.size(), kId3v1Size);
        const MusicTag tag = DecodeId3v1(c.block);
        EXPECT_TRUE(tag.found);
        EXPECT_EQ(tag.artist, c.artist);
        EXPECT_EQ(tag.album, c.album);
        EXPECT_EQ(tag.year, c.year);
        EXPECT_EQ(tag.comment, c.comment);
        EXPECT_EQ(tag.genre, c.genre);
    }
    // A block that does not start with "TAG", or one that is too short, is not a tag.
    EXPECT_FALSE(DecodeId3v1(QByteArray(128, 'x')).found);
    EXPECT_FALSE(DecodeId3v1(QByteArray("TAG")).found);
}

TEST_F(MusicTest, TagsComeFromId3v1FirstThenFromOtherTagsAndBadFilesGiveEmptyColumns)
{
    // The ID3v2 genre "(17)" is expected to be named Rock, just as the ID3v1 genre byte 17 is.
    const QByteArray v2 = Id3v2Tag({{"TPE1", "Ana Moura"},
                                    {"TALB", "Desfado"},
                                    {"TYER", "2012"},
                                    {"TCON", "(17)"},
                                    {"COMM", "fado"}});
    const QByteArray v1 = Id3v1Block("Título", "Artista v1", "Album v1", "1999", "v1", 8);
    struct Case
    {
        const char* what;
        QString file;
        bool found;
        QString artist, album, year, genre, comment;
    };
    // In an MP3 the ID3v1 block wins over ID3v2 when both exist. A tag whose size runs past the
    // file still shows what it holds, but a frame longer than its tag yields nothing. In a WAV an
    // "id3 " chunk wins over INFO, and ICRD "2003-05-01" shows as "2003". Short, non-audio or
    // missing files give found false.
    const Case cases[] = {
        {"ID3v1 only", write("v1.mp3", MpegFrame() + MpegFrame() + v1), true, "Artista v1",
         "Album v1", "1999", "Jazz", "v1"},
        {"ID3v2 only", write("v2.mp3", v2 + MpegFrame() + MpegFrame()), true, "Ana Moura",
         "Desfado", "2012", "Rock", "fado"},
        {"both: ID3v1 wins", write("both.mp3", v2 + MpegFrame() + v1), true, "Artista v1",
         "Album v1", "1999", "Jazz", "v1"},
        {"real file with both tags", QStringLiteral(VEVEZ_FIXTURES_DIR "/MP3.mp3"), true, "Artist",
         "Album", "2003", "Hip-Hop", "Comment"},
        // What the damaged tag does hold is shown; nothing is read past the file's end.
        {"ID3v2 claiming 256 MB",
         write("huge.mp3", Id3v2Tag({{"TPE1", "x"}}, 0x0FFFFFFF) + MpegFrame()), true, "x", "", "",
         "", ""},
        {"ID3v2 frame longer than the tag",
         write("frame.mp3", QByteArray("ID3\x03\x00\x00\x00\x00\x00\x20", 10) + "TPE1" +
                                QByteArray("\x7f\xff\xff\xff\x00\x00\x00"
                                           "abc",
                                           10) +
                                QByteArray(20, '\0') + MpegFrame()),
         false, "", "", "", "", ""},
        // WAV: the RIFF INFO list, in UTF-8 or in the Windows code page, unless an "id3 "
        // chunk says something.
        {"WAV with a RIFF INFO list", write("info.wav", WavFile(20, 8000, FullInfoList())), true,
         "Mariza", "Fado Curvo", "2003", "Fado", "ao vivo"},
        {"WAV INFO in Windows-1252, upper-case name",
         write("ANTIGA.WAV",
               WavFile(20, 8000, RiffInfoList({{"IART", "Jo\xE3o"}, {"ICMT", "\x80 ok"}}))),
         true, QString::fromUtf8("João"), "", "", "", QString::fromUtf8("€ ok")},
        {"WAV with an id3 chunk and INFO: ID3 first",
         write("ambos.wav", WavFile(20, 8000,
                                    RiffInfoList({{"IART", "Info"}}) +
                                        RiffChunk("id3 ", Id3v2Tag({{"TPE1", "Id3"}})))),
         true, "Id3", "", "", "", ""},
        {"WAV INFO field longer than the list",
         write("partida.wav", WavFile(20, 8000,
                                      RiffChunk("LIST", QByteArray("INFOIART\xff\xff\x00\x00"
                                                                   "abc",
                                                                   15)))),
         false, "", "", "", "", ""},
        {"no tag at all", write("none.mp3", MpegFrame() + MpegFrame()), false, "", "", "", "", ""},
        {"shorter than a tag", write("short.mp3", "TAG"), false, "", "", "", "", ""},
        {"not audio", write("text.mp3", QByteArray(600, 'a')), false, "", "", "", "", ""},
        {"missing", path("gone.mp3"), false, "", "", "", "", ""},
    };
    // Every column is compared even when found is false, so a failed read must leave all columns
    // empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MusicTag tag = ReadMusicTag(c.file);
        EXPECT_EQ(tag.found, c.found);
        EXPECT_EQ(tag.artist, c.artist);
        EXPECT_EQ(tag.album, c.album);
        EXPECT_EQ(tag.year, c.year);
        EXPECT_EQ(tag.genre, c.genre);
        EXPECT_EQ(tag.comment, c.comment);
    }
}

TEST_F(MusicTest, ListingKeepsNamesContainingMp3OrWavInNameOrderWithTagsAndSizes)
{
    // Names with "9" and "10" check that numbers sort by value: "faixa 9.mp3" is expected before
    // "faixa 10.mp3".
    write("music/faixa 10.mp3", MpegFrame());
    write("music/faixa 9.mp3", MpegFrame() + Id3v1Block("t", "Rui", "", "", "", 17));
    write("music/CANTO.WAV", WavFile(50));
    // "demo.mp3.txt" is expected in the list, so a name only has to contain mp3 or wav, while
    // capa.jpg and notas.txt stay out.
    write("music/demo.mp3.txt", "not really");
    write("music/capa.jpg", "jpeg");
    write("music/notas.txt", "text");
    // 3 × 1024 × 1024 + 200 × 1024 = 3,350,528 bytes, which is about 3.195 Mb and is shown as "3.2
    // Mb".
    write("music/grande.wav", QByteArray(3 * 1024 * 1024 + 200 * 1024, '\0'));
    // A directory whose name contains "mp3" is not listed.
    QDir().mkpath(path("music/sub.mp3.d"));

    const QList<MusicRow> rows = ListMusicFolder(path("music"));
    QStringList names;
    for (const MusicRow& r : rows)
        names << r.name;
    EXPECT_EQ(names, QStringList({"CANTO.WAV", "demo.mp3.txt", "faixa 9.mp3", "faixa 10.mp3",
                                  "grande.wav"}));
    ASSERT_EQ(rows.size(), 5);
    // rows[2] is "faixa 9.mp3" with its ID3v1 artist and genre; rows[3], "faixa 10.mp3", has no
    // tag, so its artist is empty.
    EXPECT_EQ(rows[2].tag.artist, "Rui");
    EXPECT_EQ(rows[2].tag.genre, "Rock");
    EXPECT_EQ(rows[3].tag.artist, "");
    EXPECT_EQ(rows[2].fullPath(), QDir::toNativeSeparators(path("music/faixa 9.mp3")));
    EXPECT_EQ(rows[4].sizeText, "3.2 Mb");
    // A folder that does not exist and an empty path both give an empty list.
    EXPECT_TRUE(ListMusicFolder(path("nowhere")).isEmpty());
    EXPECT_TRUE(ListMusicFolder(QString()).isEmpty());
}

TEST(MusicList, SizeColumnAndModelCells)
{
    // Below 1024 × 1024 bytes the size is shown in whole Kb with grouping, so 1536 bytes, which is
    // 1.5 Kb, shows as "2 Kb". From 1 Mb up it is shown in Mb with one decimal, so 1536 × 1024 ×
    // 1024 bytes shows as "1,536.0 Mb".
    const QPair<qint64, QString> sizes[] = {{0, "0 Kb"},
                                            {1536, "2 Kb"},
                                            {1023 * 1024, "1,023 Kb"},
                                            {1024 * 1024, "1.0 Mb"},
                                            {qint64(1536) * 1024 * 1024, "1,536.0 Mb"}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(MusicSizeText(bytes), text) << bytes;

    MusicListModel model;
    MusicRow row;
    row.name = "a.mp3";
    row.tag.artist = "Zé";
    row.sizeText = "3 Kb";
    MusicRow gone = row;
    gone.missing = true;
    model.setRows({row, gone});
    // The model has seven columns. Header and cell texts start with a space, and an empty field
    // shows as a single space.
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), " Título");
    EXPECT_EQ(model.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), " Tamanho");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), " a.mp3");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), " Zé");
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), " ");
    EXPECT_EQ(model.data(model.index(0, 6), Qt::DisplayRole).toString(), " 3 Kb");
    // A normal row is black and a missing row grey. A playing row is red even when it is missing,
    // and the other rows keep their colour.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(model.data(model.index(1, 3), Qt::ForegroundRole).value<QColor>(),
              QColor(128, 128, 128));
    model.setPlayingRow(1);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
}

TEST(MusicPlayerRules, ButtonsTimeTextHintAndSeekTarget)
{
    struct ButtonCase
    {
        int count, row;
        unsigned expected;
    };
    // Pause and stop are on whenever the list has rows. Next is on unless the row is last,
    // previous unless it is first, and an empty list enables nothing.
    const ButtonCase buttons[] = {
        {1, 0, kBtnPause | kBtnStop},
        {3, 0, kBtnPause | kBtnStop | kBtnNext},
        {3, 2, kBtnPause | kBtnStop | kBtnPrev},
        {3, 1, kBtnPause | kBtnStop | kBtnNext | kBtnPrev},
        {0, 0, 0},
    };
    for (const ButtonCase& c : buttons)
        EXPECT_EQ(PlayingButtons(c.count, c.row), c.expected) << c.count << " " << c.row;

    // Times read as mm:ss with seconds cut, not rounded: 61500 ms shows as 01:01, and 61500 − 1000
    // = 60500 ms remaining shows as 01:00. Minutes go past 59 (3605 s gives 60:05), and a position
    // beyond the length gives 00:00 remaining.
    EXPECT_EQ(MusicTimeText(false, 61500, 61500), " Decorrido: 01:01 ");
    EXPECT_EQ(MusicTimeText(true, 61500, 61500), " Restante: 00:00 ");
    EXPECT_EQ(MusicTimeText(true, 1000, 61500), " Restante: 01:00 ");
    EXPECT_EQ(MusicTimeText(false, 0, 0), " Decorrido: 00:00 ");
    EXPECT_EQ(MusicTimeText(false, 3600000 + 5000, 0), " Decorrido: 60:05 ");
    EXPECT_EQ(MusicTimeText(true, 500, 100), " Restante: 00:00 ");

    // The hint keeps the file name up to its first dot and adds the trimmed artist in brackets; a
    // blank artist leaves just the name.
    EXPECT_EQ(MusicTrayHint("Fado.da.sorte.mp3", " Amália "), " Fado [Amália]");
    EXPECT_EQ(MusicTrayHint("canto.wav", "  "), " canto");

    // The result is the first value over the second, times the third: 200 of 400 across 240000 is
    // about 120000. Past the end it clamps to 240000, and a zero second value gives 0.
    EXPECT_NEAR(double(SeekTarget(200, 400, 240000)), 120000.0, 1000.0);
    EXPECT_EQ(SeekTarget(500, 400, 240000), 240000);
    EXPECT_EQ(SeekTarget(10, 0, 240000), 0);
}

TEST_F(MusicTest, FavouriteFoldersAndEntriesInTheCatalogue)
{
    Catalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.open(path("vevez.db"), &error)) << error.toStdString();
    const QSqlDatabase db = catalogue.database();
    const QString diskA = path("disco/d'Ana");
    const QString diskB = path("disco/outra/");
    write("disco/d'Ana/fado.mp3", MpegFrame() + Id3v1Block("t", "Ana", "", "", "", 0));
    write("disco/outra/fado.mp3", MpegFrame());

    // A blank name is refused with -1 and an error text. A repeated name gets a new number.
    EXPECT_EQ(AddMusicFavouriteFolder(db, "   ", &error), -1);
    EXPECT_FALSE(error.isEmpty());
    const int praia = AddMusicFavouriteFolder(db, "Praia");
    const int noite = AddMusicFavouriteFolder(db, QString(40, u'N'));
    const int praia2 = AddMusicFavouriteFolder(db, "Praia");
    ASSERT_GT(praia, 0);
    const QList<FavouriteFolder> folders = ListMusicFavouriteFolders(db);
    ASSERT_EQ(folders.size(), 3);
    // The 40-character name comes back cut to 30 characters and sorts before "Praia".
    EXPECT_EQ(folders[0].name, QString(30, u'N'));
    EXPECT_EQ(folders[1].starNumber, praia);
    EXPECT_EQ(folders[2].starNumber, praia2);
    EXPECT_EQ(CountMusicFavouriteFolders(db), 3);

    // The same file twice gives one entry; the same name from another folder a second.
    EXPECT_EQ(AddMusicFavourites(db, praia, diskA, {{"fado.mp3", " 1 Kb"}, {"fado.mp3", "1 Kb"}}),
              1);
    // The first call stored one entry even though its two size texts differed. Adding the same
    // file again inserts nothing and returns 0.
    EXPECT_EQ(AddMusicFavourites(db, praia, diskA, {{"fado.mp3", "1 Kb"}}), 0);
    // The same name from another folder makes a new entry, and files that do not exist or are not
    // music are still stored: 3 in all.
    EXPECT_EQ(
        AddMusicFavourites(db, praia, diskB,
                           {{"fado.mp3", "1 Kb"}, {"gone.wav", "9 Kb"}, {"capa.jpg", "2 Kb"}}),
        3);
    EXPECT_EQ(AddMusicFavourites(db, noite, diskA, {{"fado.mp3", "1 Kb"}}), 1);

    // capa.jpg is stored but never listed. gone.wav is listed and marked missing.
    const QList<MusicRow> rows = ListMusicFavourites(db, praia);
    ASSERT_EQ(rows.size(), 3); // capa.jpg is never listed
    EXPECT_EQ(rows[0].folder, QDir::toNativeSeparators(diskA));
    EXPECT_EQ(rows[0].tag.artist, "Ana");
    EXPECT_EQ(rows[0].sizeText, "1 Kb");
    EXPECT_FALSE(rows[0].missing);
    // diskB was given with a trailing slash, but the folder comes back without it, in native
    // separators.
    EXPECT_EQ(rows[1].folder, QDir::toNativeSeparators(path("disco/outra")));
    EXPECT_EQ(rows[2].name, "gone.wav");
    EXPECT_TRUE(rows[2].missing);
    EXPECT_TRUE(ListMusicFavourites(db, 999).isEmpty());

    // Removal goes by folder number and name: both "fado.mp3" entries go.
    ASSERT_TRUE(DeleteMusicFavourites(db, praia, {" fado.mp3 "}));
    EXPECT_EQ(ListMusicFavourites(db, praia).size(), 1);
    EXPECT_EQ(ListMusicFavourites(db, noite).size(), 1);

    ASSERT_TRUE(RenameMusicFavouriteFolder(db, noite, "Noite"));
    // Deleting a folder also removes its entries, as the count query below confirms.
    ASSERT_TRUE(DeleteMusicFavouriteFolder(db, noite));
    EXPECT_EQ(CountMusicFavouriteFolders(db), 2);
    QSqlQuery left = RunQuery(db, "SELECT count(*) FROM FavoritasMusic WHERE stars = ?", {noite});
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 0);
}

TEST_F(MusicTest, TrashingMusicTakesItsFavouriteEntriesAlong)
{
    // Points the freedesktop trash under the temporary home, so trashed files land there.
    qputenv("XDG_DATA_HOME", path("home/.local/share").toUtf8());
    QDir().mkpath(path("home/.local/share"));
    Catalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.open(path("vevez.db"), &error)) << error.toStdString();
    const QSqlDatabase db = catalogue.database();
    const QString a = write("disco/a.mp3", MpegFrame());
    const QString b = write("disco/b.mp3", MpegFrame());
    const int star = AddMusicFavouriteFolder(db, "Praia");
    ASSERT_EQ(AddMusicFavourites(db, star, path("disco"), {{"a.mp3", "1 Kb"}, {"b.mp3", "1 Kb"}}),
              2);
    // never.mp3 does not exist; it is not counted as trashed and adds no error. Only a.mp3 is
    // trashed, and only its favourite entry is removed.
    const MusicTrashReport report = TrashMusicFiles(db, {a, path("disco/never.mp3")});
    EXPECT_TRUE(report.errors.isEmpty()) << report.errors.join(", ").toStdString();
    EXPECT_EQ(report.trashed, 1);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(b));
    const QList<MusicRow> rows = ListMusicFavourites(db, star);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, "b.mp3");
}
