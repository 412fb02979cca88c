// The list file of the burn window, how vevez-burn reads it, the commands it runs, and a
// data disc written by vevez-burn into an image file and read back.

#include "devices/burnlist.h"
#include "support/tempdir.h"

#include <QDir>
#include <QProcess>

using namespace vevez::devices;

namespace {

// Builds the choices two of the tests start from. The title has an accented letter and one path
// holds a space, so quoting and UTF-8 handling both show in the list lines. Flags not set here
// keep whatever BurnChoices declares.
BurnChoices ThreePhotos()
{
    BurnChoices c;
    c.drive = QStringLiteral("/dev/sr0");
    c.speed = QStringLiteral("8");
    c.underrunProtection = true;
    c.title = QStringLiteral("Férias 2006");
    c.files = {QStringLiteral("/f/a.jpg"), QStringLiteral("/f/b c.jpg"),
               QStringLiteral("/f/d.jpg")};
    return c;
}

// Runs a program to its end; its output in *out.
int RunProgram(const QString& program, const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess process;
    // Merged channels put error text into *out as well, which the tests search for option names
    // and file names.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Two minutes at most. A timeout gives -1, the same value as a crash, and leaves *out
    // untouched.
    if (!process.waitForFinished(120000))
        return -1;
    if (out)
        *out = process.readAll();
    // After a crash the exit code means nothing, so -1 is returned instead.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The names in the root folder of the image's Joliet tree (its supplementary volume
// descriptor with a UCS-2 escape sequence), read from the bytes as Windows would.
QStringList JolietRootNames(const QByteArray& image)
{
    // An ISO 9660 logical sector is 2048 bytes.
    constexpr int kSector = 2048;
    // Reads a little-endian 32-bit value. ISO 9660 both-endian fields store the little-endian half
    // first, so reading at the field's start is enough.
    const auto u32 = [&](qsizetype at) {
        return quint32(quint8(image[at])) | quint32(quint8(image[at + 1])) << 8 |
               quint32(quint8(image[at + 2])) << 16 | quint32(quint8(image[at + 3])) << 24;
    };
    // Volume descriptors start at sector 16. The bound stops the loop before it reads a sector
    // that is not wholly in the image.
    for (int sector = 16; (sector + 1) * kSector <= image.size(); ++sector) {
        const qsizetype at = qsizetype(sector) * kSector;
        const quint8 type = quint8(image[at]);
        // Type 255 ends the volume descriptor set, so no Joliet tree exists past it.
        if (type == 255)
            break;
        // Type 2 is a supplementary descriptor. Its escape sequences start at offset 88, and
        // checking only "%/" accepts any of the Joliet levels.
        if (type != 2 || image.mid(at + 88, 2) != "%/")
            continue;
        // The root directory record sits at offset 156 of the descriptor.
        const qsizetype root = at + 156;
        // The root's extent location is a sector number at record offset 2, and its data length is
        // in bytes at offset 10.
        const qsizetype extent = qsizetype(u32(root + 2)) * kSector;
        const qsizetype size = u32(root + 10);
        QStringList names;
        // The walk is bounded both by the directory's length and by the image, so a truncated
        // image cannot make it read past its end.
        for (qsizetype p = extent; p < extent + size && p < image.size();) {
            const int length = quint8(image[p]);
            if (length == 0) { // records do not cross sectors
                // A zero length pads the rest of a sector, so the walk jumps to the next sector
                // start. For example, p = 4100 gives 4100/2048 = 2, plus 1, which is sector 3 at
                // byte 6144.
                p = (p / kSector + 1) * kSector;
                continue;
            }
            const int nameLength = quint8(image[p + 32]);
            const QByteArray raw = image.mid(p + 33, nameLength);
            // One-byte identifiers are the entries for the folder itself and its parent, which are
            // not names.
            if (nameLength > 1) {
                QString name;
                for (int i = 0; i + 1 < raw.size(); i += 2)
                    name += QChar(char16_t(quint8(raw[i]) << 8 | quint8(raw[i + 1])));
                // Drops the version suffix, so "x.jpg;1" becomes "x.jpg".
                names << name.section(u';', 0, 0);
            }
            p += length;
        }
        // Only the first Joliet descriptor's root folder is read. Subfolders are not listed.
        return names;
    }
    return {};
}

} // namespace

TEST(BurnList, LinesOfTheListFile)
{
    // A fixed day makes the title built for a blank title predictable.
    const QDate day(2006, 5, 14);
    BurnChoices c = ThreePhotos();
    // Files share one line, each quoted and followed by a space, after the option lines. --real
    // appears because simulation is off.
    EXPECT_EQ(
        BurnListLines(c, day),
        (QStringList{"--write", "--drivename /dev/sr0", "--speed 8", "--underrun_prot", "--real",
                     "--iso \"Férias 2006\"", "\"/f/a.jpg\" \"/f/b c.jpg\" \"/f/d.jpg\" "}));
    // Quotes inside the title are dropped, so the result is "Dia D".
    c.title = QStringLiteral("Dia \"D\"");
    // Simulation removes --real. Closing the session and DVD add lines after the file line.
    c.simulate = true;
    c.closeSession = true;
    c.dvd = true;
    c.speed.clear(); // a stored position past the list
    EXPECT_EQ(BurnListLines(c, day),
              (QStringList{"--write", "--drivename /dev/sr0", "--speed ", "--underrun_prot",
                           "--iso \"Dia D\"", "\"/f/a.jpg\" \"/f/b c.jpg\" \"/f/d.jpg\" ",
                           "--close_session", "--dvd"}));
    // A blank title becomes Vevez_ plus the day as yyyyMMdd, here Vevez_20060514.
    c.title = QStringLiteral("   ");
    EXPECT_TRUE(BurnListLines(c, day).contains(QStringLiteral("--iso \"Vevez_20060514\"")));
    c.audio = true; // "Fechar sessão" is shown checked but never written
    c.dvd = false;
    // For audio, --audio prefixes the file line, and neither --iso nor --close_session is written.
    EXPECT_EQ(BurnListLines(c, day),
              (QStringList{"--write", "--drivename /dev/sr0", "--speed ", "--underrun_prot",
                           "--audio \"/f/a.jpg\" \"/f/b c.jpg\" \"/f/d.jpg\" "}));
    // Unlike the list line, the drive here is a separate argument from --drivename.
    EXPECT_EQ(EraseArguments(true, QStringLiteral("/dev/sr1")),
              (QStringList{"--erase", "--entire", "--drivename", "/dev/sr1"}));
}

TEST(BurnList, TheBurnerReadsTheListAndBuildsItsCommands)
{
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("nc.clk"));
    QFile out(list);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    BurnChoices c = ThreePhotos();
    c.audio = true;
    // One line each, with a trailing newline, encoded as UTF-8.
    out.write((BurnListLines(c, QDate(2006, 5, 14)).join(u'\n') + u'\n').toUtf8());
    out.close();
    BurnRequest request;
    QString error;
    // The '@' prefix makes the parser read its arguments from the file.
    ASSERT_TRUE(ParseBurnArguments({u'@' + list}, &request, &error)) << error.toStdString();
    EXPECT_TRUE(request.write && request.audio && request.real && request.underrunProtection);
    EXPECT_EQ(request.drive, QStringLiteral("/dev/sr0"));
    EXPECT_EQ(request.files, c.files);
    QList<BurnCommand> commands;
    // "/w" is the work folder the decoded tracks go to.
    ASSERT_TRUE(BurnCommands(request, QStringLiteral("/w"), &commands, &error));
    ASSERT_EQ(commands.size(), 4); // three decodes, then the CD
    EXPECT_EQ(commands[1].program, QStringLiteral("ffmpeg"));
    // The path with a space stays a single argument.
    EXPECT_TRUE(commands[1].arguments.contains(QStringLiteral("/f/b c.jpg")));
    EXPECT_EQ(commands[3].program, QStringLiteral("cdrskin"));
    // Burnfree comes from underrun protection. Tracks are named faixaNN.wav from 01, in list
    // order.
    EXPECT_EQ(commands[3].arguments,
              (QStringList{"-v", "dev=/dev/sr0", "speed=8", "driveropts=burnfree", "-sao", "-audio",
                           "-pad", "/w/faixa01.wav", "/w/faixa02.wav", "/w/faixa03.wav"}));

    // The same through the program, which prints instead of burning; simulation adds
    // -dummy; an unknown option is refused.
    QByteArray printed;
    ASSERT_EQ(
        RunProgram(QStringLiteral(VEVEZ_BURN), {u'@' + list, QStringLiteral("--print")}, &printed),
        0);
    // --print writes the program, then each argument on its own line indented by two spaces.
    EXPECT_TRUE(printed.contains("cdrskin\n  -v\n  dev=/dev/sr0\n  speed=8\n")) << printed.data();
    EXPECT_EQ(RunProgram(QStringLiteral(VEVEZ_BURN),
                         {QStringLiteral("--write"), QStringLiteral("--bogus")}, &printed),
              1);
    // The refused option is named in the output.
    EXPECT_TRUE(printed.contains("--bogus"));

    BurnRequest erase;
    ASSERT_TRUE(
        ParseBurnArguments(EraseArguments(false, QStringLiteral("/dev/sr0")), &erase, &error));
    commands.clear();
    ASSERT_TRUE(BurnCommands(erase, {}, &commands, &error));
    // Erasing a disc without --entire blanks it fast. No work folder is needed since nothing is
    // decoded.
    EXPECT_EQ(commands[0].arguments, (QStringList{"-outdev", "/dev/sr0", "-blank", "fast"}));
}

TEST(BurnList, AudioLayoutAndDataChecks)
{
    // Three tracks of 12 minutes in all pass.
    EXPECT_TRUE(CheckAudioLayout({180, 240, 300}).isEmpty());
    EXPECT_FALSE(CheckAudioLayout(QList<double>(20, 250.0)).isEmpty()); // 83 minutes
    EXPECT_FALSE(CheckAudioLayout(QList<double>(100, 20.0)).isEmpty()); // 100 tracks
    // A single short track is enough to fail.
    EXPECT_FALSE(CheckAudioLayout({180, 2}).isEmpty());                 // under 4 s
    EXPECT_FALSE(CheckAudioLayout({}).isEmpty());

    QTemporaryDir dir;
    const QString longName = dir.filePath(QString(104, u'n') + QStringLiteral(".jpg"));
    // The file is created empty, so only its name can be reported.
    QFile(longName).open(QIODevice::WriteOnly);
    // The report for the long name mentions "103".
    EXPECT_TRUE(CheckDataFiles({longName}).contains(QStringLiteral("103")));
    EXPECT_TRUE(CheckDataFiles({dir.filePath(QStringLiteral("none.jpg"))})
                    .contains(QStringLiteral("não existe")));

    // Recorders come from /sys/block; none is said as none.
    QTemporaryDir sys;
    EXPECT_TRUE(ListRecorders(sys.path()).isEmpty());
    // Made out of order: sr2 is listed before sr10, so the sort is numeric, not by text.
    QDir(sys.path()).mkpath(QStringLiteral("sr0/device"));
    QDir(sys.path()).mkpath(QStringLiteral("sr10/device"));
    QDir(sys.path()).mkpath(QStringLiteral("sr2/device"));
    QFile model(sys.filePath(QStringLiteral("sr0/device/model")));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    // Runs of spaces collapse and the ends are trimmed. Devices without a model file get a generic
    // label.
    model.write("DVD-RW  GH24NSD1   \n");
    model.close();
    EXPECT_EQ(ListRecorders(sys.path()),
              (QStringList{"/dev/sr0: DVD-RW GH24NSD1", "/dev/sr2: Gravador de CD/DVD",
                           "/dev/sr10: Gravador de CD/DVD"}));
}

// Gives the write, read and path helpers used below, all working inside a temporary folder.
class DataDiscTest : public TempDirTest
{
};

TEST_F(DataDiscTest, ADataDiscHoldsEveryFileWithItsNameAndTheTitle)
{
    // The name runs past 64 characters and has accented letters, and the Joliet check below
    // expects it whole.
    const QString longName = QStringLiteral("Um nome comprido de fotografia com acentos "
                                            "ção é à ü e mais texto para passar 64.jpg");
    const QStringList names{QStringLiteral("Férias.jpg"), longName, QStringLiteral("x.jpg")};
    QStringList files;
    QList<QByteArray> contents;
    for (int i = 0; i < names.size(); ++i) {
        // Sizes of 5000, 12000 and 19000 bytes, filled with 'a', 'b' and 'c', so swapped or cut
        // contents would show.
        QByteArray bytes(5000 + i * 7000, char('a' + i));
        files << write(QStringLiteral("fotos/") + names[i], bytes);
        contents << bytes;
    }
    // Two photos of the same name from different folders both go on the disc.
    files << write(QStringLiteral("outra/x.jpg"), "the other x");
    BurnChoices c;
    c.drive = QStringLiteral("/dev/sr0");
    c.speed = QStringLiteral("8");
    c.title = QStringLiteral("Férias 2006");
    c.files = files;
    // Written without a trailing newline, unlike the list in the earlier test.
    const QString list = write(QStringLiteral("nc.clk"),
                               (BurnListLines(c, QDate::currentDate()).join(u'\n')).toUtf8());
    const QString image = path(QStringLiteral("disc.iso"));
    QByteArray output;
    ASSERT_EQ(RunProgram(QStringLiteral(VEVEZ_BURN),
                         {u'@' + list, QStringLiteral("--image"), image}, &output),
              0)
        << output.data();

    // Rock Ridge tree extracted as a whole.
    const QString out = path(QStringLiteral("out"));
    // "-osirrox on" lets xorriso copy files from the image to disk.
    ASSERT_EQ(
        RunProgram(QStringLiteral("xorriso"),
                   {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"),
                    image, QStringLiteral("-extract"), QStringLiteral("/"), out},
                   &output),
        0)
        << output.data();
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(read(out + u'/' + names[i]), contents[i]) << names[i].toStdString();
    // The second x.jpg takes the name "x (2).jpg".
    EXPECT_EQ(read(out + QStringLiteral("/x (2).jpg")), QByteArray("the other x"));

    // The Joliet tree (what Windows reads) holds the same names, and the title is the
    // volume id.
    const QStringList joliet = JolietRootNames(read(image));
    for (const QString& name : names)
        EXPECT_TRUE(joliet.contains(name)) << name.toStdString();
    // -pvd_info prints the primary volume descriptor, including the volume id.
    ASSERT_EQ(RunProgram(QStringLiteral("xorriso"),
                         {QStringLiteral("-indev"), image, QStringLiteral("-pvd_info")}, &output),
              0);
    EXPECT_TRUE(QString::fromUtf8(output).contains(QStringLiteral("Volume id    : 'Férias 2006'")))
        << output.data();

    // A missing file is refused before anything is written.
    c.files << path(QStringLiteral("fotos/none.jpg"));
    write(QStringLiteral("nc.clk"), BurnListLines(c, QDate::currentDate()).join(u'\n').toUtf8());
    // Removing the image first means the final check refers only to this run.
    QFile::remove(image);
    EXPECT_EQ(RunProgram(QStringLiteral(VEVEZ_BURN),
                         {u'@' + list, QStringLiteral("--image"), image}, &output),
              1);
    EXPECT_TRUE(output.contains("none.jpg"));
    EXPECT_FALSE(QFileInfo::exists(image));
}
