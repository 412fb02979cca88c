/*
 * Drives the mail reading, filing and sending code end to end against local servers: MailServers
 * for well-formed POP3 delivery, and Python scripts beside the tests (broken_pop3.py,
 * broken_smtp.py) that misbehave on request. Each MailFormatsTest gets a temporary directory with
 * a catalogue opened at b/vevez.db; reading tests use b as the home folder and sending tests use
 * a/tmpdir as the temporary folder. Reading lists the mailbox with ListMailbox, turns the rows
 * into MailChoice entries and passes them to ReadAndFileMail, which files attachments into
 * per-contact folders and records them in the catalogue that the helpers query. Many failure tests
 * look for a stated error and for nothing half-done in the temporary folder, the shared folder or
 * the catalogue.
 */
#include "catalogue/catalogue.h"
#include "platform/zippackage.h"
#include "sharing/mailreading.h"
#include "sharing/mailsending.h"
#include "sharing/sharenames.h"

#include "mailservers.h"
#include "support/fulldisk.h"
#include "support/tempdir.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <chrono>
#include <future>

// Mail written by other programs, as it reaches the mailbox: encoded words in several
// character sets, parameter continuations, the "name=" fallback, nested and forwarded
// parts, broken structure, hostile names; and a line that drops in the middle of a message.

namespace {

// Folder of fixture files such as Reagan.jpg, fixed at build time by the VEVEZ_FIXTURES_DIR
// definition.
const QString kFixtures = QStringLiteral(VEVEZ_FIXTURES_DIR);

// Reads a whole file and returns it base64 encoded in lines of at most 76 characters, each ended
// by CRLF, ready to paste in as a MIME part body. A 200-character encoding, for instance, comes
// out as lines of 76, 76 and 48 characters.
QByteArray Base64Lines(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray b64 = f.readAll().toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

class MailFormatsTest : public TempDirTest
{
protected:
    // Creates b/tmpdir before opening the catalogue at b/vevez.db. An ASSERT failing here ends the
    // test before its body runs, with the catalogue's own error attached.
    void SetUp() override
    {
        QDir().mkpath(path(QStringLiteral("b/tmpdir")));
        QString error;
        ASSERT_TRUE(mCatalogue.open(path(QStringLiteral("b/vevez.db")), &error))
            << error.toStdString();
    }
    // Lists the whole mailbox, chooses every row in the listed order, then reads and files them
    // all, returning the reading outcome. rows keeps the listing so callers can check headers. A
    // listing failure is only an EXPECT, so reading is still tried and the caller's row count
    // reports the rest.
    vevez::ReadOutcome readEverything(const vevez::MailServer& server,
                                      QList<vevez::MailboxRow>* rows)
    {
        QString error;
        EXPECT_TRUE(vevez::ListMailbox(server, {}, path(QStringLiteral("b")), rows, &error))
            << error.toStdString();
        QList<vevez::MailChoice> choices;
        // Each choice copies number, uid and size from its row; unlike ReadEveryRow, no date is
        // passed.
        for (const vevez::MailboxRow& r : std::as_const(*rows))
            choices.append({r.number, r.uid, r.size, true, false});
        return vevez::ReadAndFileMail(server, choices, true, path(QStringLiteral("b")),
                                      mCatalogue.database());
    }
    // Returns the StarNumber recorded in PastasPartilhadas for an address, or -1 when no row
    // matches, which the tests' ASSERT_GT(..., 0) catches.
    int contactNumber(const QString& address)
    {
        QSqlQuery q = vevez::RunQuery(
            mCatalogue.database(),
            QStringLiteral("SELECT StarNumber FROM PastasPartilhadas WHERE Morada = ?"), {address});
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Returns the comment stored in FavoritasPart for a contact and a recorded file name. The text
    // "<no row>" is returned when nothing matches, so a failed comparison shows that the row is
    // missing rather than an empty comment.
    QString comment(int contact, const QString& recorded)
    {
        QSqlQuery q = vevez::RunQuery(
            mCatalogue.database(),
            QStringLiteral("SELECT comment FROM FavoritasPart WHERE user = ? AND file = ?"),
            {contact, recorded});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    // Opened afresh for each test in SetUp; reading records contacts and filed files here, and the
    // helpers look them up here.
    vevez::Catalogue mCatalogue;
};

// Four messages are delivered before any reading, so the listing holds them in delivery order and
// rows[0] and rows[1] are the first two.
TEST_F(MailFormatsTest, MailOfOtherProgramsIsReadAndFiled)
{
    MailServers servers;
    const std::string why = servers.start();
    ASSERT_TRUE(why.empty()) << why;
    // Reagan.jpg is encoded once and reused as the photo body of the first two messages. Its lines
    // end with CRLF, so the boundary line after it starts on a line of its own.
    const QByteArray reagan = Base64Lines(kFixtures + QStringLiteral("/Reagan.jpg"));
    // Windows-1252 and ISO-8859-1 encoded words, an alternative part inside a mixed one, a
    // file name in RFC 2231 pieces, and a document that is not ours to file.
    servers.deliver("From: =?windows-1252?Q?Jo=E3o_=96_Pai?= <joao@example.com>\r\n"
                    "To: ana@example.com\r\n"
                    "Subject: =?ISO-8859-1?Q?F=E9rias_em_=C9vora?=\r\n"
                    "Date: Mon, 7 Dec 2026 10:00:00 +0000\r\n"
                    "MIME-Version: 1.0\r\n"
                    "Content-Type: multipart/mixed; boundary=\"X\"\r\n\r\n"
                    "--X\r\nContent-Type: multipart/alternative; boundary=\"Y\"\r\n\r\n"
                    "--Y\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
                    "Content-Transfer-Encoding: quoted-printable\r\n\r\nOl=E1 Ana\r\n"
                    "--Y\r\nContent-Type: text/html\r\n\r\n<p>Ol&aacute;</p>\r\n--Y--\r\n"
                    "--X\r\nContent-Type: image/jpeg\r\n"
                    "Content-Disposition: attachment;\r\n "
                    "filename*0*=UTF-8''f%C3%A9rias%20no%20;\r\n filename*1=mar.jpg\r\n"
                    "Content-Transfer-Encoding: base64\r\n\r\n" +
                        reagan +
                        "--X\r\nContent-Type: application/pdf; name=\"contrato.pdf\"\r\n"
                        "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--X--\r\n",
                    QStringLiteral("1.a"));
    // A forwarded message whose photo is named only in its content type, under a raw
    // 8-bit (Latin-1) From line.
    servers.deliver(
        QByteArray("From: Z\xe9 <ze@example.com>\r\nSubject: Fw: foto\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"O\"\r\n\r\n"
                   "--O\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nVê isto\r\n"
                   "--O\r\nContent-Type: message/rfc822\r\n\r\n"
                   "From: x@example.com\r\nSubject: original\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: image/jpeg; name=\"IMG_0001.JPG\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n\r\n") +
            reagan + "--O--\r\n",
        QStringLiteral("2.b"));
    // Broken: no boundary, bad base64, a header line over 64 KB.
    servers.deliver(
        "From: lixo@example.com\r\nSubject: partido\r\nX-Long: " + QByteArray(70000, 'a') +
            "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed\r\n\r\n--\r\n"
            "Content-Type: image/jpeg; name=\"mau.jpg\"\r\nContent-Transfer-Encoding: "
            "base64\r\n\r\n"
            "@@@@!!!!====\r\n",
        QStringLiteral("3.c"));
    // A package whose sender and entry try to climb out of the shared folder.
    {
        // Python's zipfile writes the fixture photo into p.zip under the entry name
        // '../../pwn.jpg'. The file lands in the test directory because that is the process's
        // working directory.
        QProcess py;
        py.setWorkingDirectory(mDir.path());
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral(
                      "import zipfile\nz = zipfile.ZipFile('p.zip', 'w', zipfile.ZIP_DEFLATED)\n"
                      "z.write(%1, '../../pwn.jpg')\nz.close()\n")
                      .arg(u'\'' + kFixtures + QStringLiteral("/Reagan.jpg'"))});
        // Waits up to 30 seconds for the script to write p.zip before it is encoded into the
        // message below.
        ASSERT_TRUE(py.waitForFinished(30000));
        servers.deliver("From: evil@example.com\r\nSubject: pacote\r\nMIME-Version: 1.0\r\n"
                        "Content-Type: multipart/mixed; boundary=\"P\"\r\n\r\n"
                        "--P\r\nContent-Type: application/zip\r\n"
                        "Content-Disposition: attachment; "
                        "filename=\"[VEVEZ]{../../evil@example.com}_1.ZIP\"\r\n"
                        "Content-Transfer-Encoding: base64\r\n\r\n" +
                            Base64Lines(path(QStringLiteral("p.zip"))) + "--P--\r\n",
                        QStringLiteral("4.d"));
    }

    const vevez::MailServer server{QStringLiteral("127.0.0.1"), servers.pop3Port, servers.user,
                                   servers.password, 10};
    QList<vevez::MailboxRow> rows;
    const vevez::ReadOutcome outcome = readEverything(server, &rows);
    // One row for each delivered message, the broken one included. The ASSERT stops the test
    // before rows[1] could be read out of range.
    ASSERT_EQ(rows.size(), 4);
    // Each encoded word is decoded by the charset it names. In windows-1252, =E3 is ã and =96 is
    // an en dash, and underscores become spaces, which gives 'João – Pai'. Under ISO-8859-1, =96
    // would be a control character, so the dash shows the named charset was used.
    EXPECT_EQ(rows[0].from, QStringLiteral("João – Pai <joao@example.com>"));
    // In ISO-8859-1, =E9 and =C9 are é and É.
    EXPECT_EQ(rows[0].subject, QStringLiteral("Férias em Évora"));
    // The Date header is kept as written, not reformatted.
    EXPECT_EQ(rows[0].date, QStringLiteral("Mon, 7 Dec 2026 10:00:00 +0000"));
    // The bare byte 0xE9 in the header is read as Latin-1 é; it is not valid UTF-8 on its own.
    EXPECT_EQ(rows[1].from, QStringLiteral("Zé <ze@example.com>"));
    // Checked after the rows, so header decoding is still reported when reading fails.
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();

    const QString home = path(QStringLiteral("b"));
    const int joao = contactNumber(QStringLiteral("joao@example.com"));
    ASSERT_GT(joao, 0);
    // The two RFC 2231 pieces are joined in order. Piece 0 is percent-decoded UTF-8, with %C3%A9
    // giving é and %20 a space, so 'férias no ' plus 'mar.jpg' makes the stored name. The filed
    // bytes must equal the fixture, which shows the base64 part was decoded whole.
    EXPECT_EQ(read(vevez::ContactFolder(home, joao) + QStringLiteral("/férias no mar.jpg")),
              read(kFixtures + QStringLiteral("/Reagan.jpg")));
    // The comment on the filed photo is the quoted-printable text part, where Ol=E1 in ISO-8859-1
    // decodes to Olá, and not the HTML alternative. trimmed() drops the line ending that comes
    // with it.
    EXPECT_EQ(comment(joao, QStringLiteral("férias no mar.jpg")).trimmed(),
              QStringLiteral("Olá Ana"));
    // The PDF must not even be written to the temporary folder, and the problems list must name it
    // in quotes exactly once.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("b/tmpdir/contrato.pdf"))))
        << "a document is refused unopened";
    EXPECT_EQ(outcome.filing.problems.filter(QStringLiteral("\"contrato.pdf\"")).size(), 1)
        << outcome.filing.problems.join(u'\n').toStdString();

    const int ze = contactNumber(QStringLiteral("ze@example.com"));
    ASSERT_GT(ze, 0);
    // With no Content-Disposition, the photo's name comes from the name parameter of its content
    // type.
    EXPECT_TRUE(QFile::exists(vevez::ContactFolder(home, ze) + QStringLiteral("/IMG_0001.JPG")));
    // The comment comes from the outer message's UTF-8 text part, even though the photo sits
    // inside the forwarded message.
    EXPECT_EQ(comment(ze, QStringLiteral("IMG_0001.JPG")).trimmed(), QStringLiteral("Vê isto"));

    // The expected address is the content of the braces with each '/' turned into '_', so the
    // contact folder name cannot reach above the shared root.
    const int evil = contactNumber(QStringLiteral(".._.._evil@example.com"));
    ASSERT_GT(evil, 0);
    // The entry '../../pwn.jpg' is filed under its last name component only, inside the contact's
    // folder.
    EXPECT_TRUE(QFile::exists(vevez::ContactFolder(home, evil) + QStringLiteral("/pwn.jpg")));
    // Searches the whole test directory, so a copy written anywhere above the shared root would
    // also be counted.
    QDirIterator all(mDir.path(), {QStringLiteral("pwn.jpg")}, QDir::Files,
                     QDirIterator::Subdirectories);
    int found = 0;
    while (all.hasNext()) {
        // The streamed message is evaluated only when the expectation fails. By then next() has
        // moved the iterator, so filePath() names the file found outside the shared root.
        EXPECT_TRUE(all.next().startsWith(vevez::SharedRoot(home))) << all.filePath().toStdString();
        ++found;
    }
    // Exactly one pwn.jpg exists: the filed copy, with no second one elsewhere.
    EXPECT_EQ(found, 1);
    // Every message, the broken one included, is expected to be gone from the server after the
    // successful read.
    EXPECT_EQ(servers.waiting(), 0);
}

// A line that drops while a message comes in: a clear message, the message stays on the
// server (no DELE reached it), nothing half-written is kept, nothing is recorded as filed.
TEST_F(MailFormatsTest, ADroppedLineKeepsNothing)
{
    QProcess broken;
    broken.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VEVEZ_SHARING_TESTS_DIR "/broken_pop3.py")});
    // Waits up to 20 seconds for the script's first output line.
    ASSERT_TRUE(broken.waitForReadyRead(20000));
    // Takes the port after the six-character 'READY ' prefix, so 'READY 40123' gives 40123.
    const int port = broken.readLine().trimmed().mid(6).toInt();
    const vevez::MailServer server{QStringLiteral("127.0.0.1"), port, QStringLiteral("u"),
                                   QStringLiteral("p"), 5};
    QList<vevez::MailboxRow> rows;
    const vevez::ReadOutcome outcome = readEverything(server, &rows);
    // The script is stopped before the checks, since a failing ASSERT returns early and would skip
    // these lines.
    broken.kill();
    broken.waitForFinished();
    // The listing completes; only reading the message fails.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("interrompida")))
        << outcome.error.toStdString();
    // No file was saved, and the temporary folder holds nothing, not even hidden partial files.
    // Neither the shared root nor the record of filed mail was created.
    EXPECT_EQ(outcome.saved, 0);
    EXPECT_TRUE(
        QDir(path(QStringLiteral("b/tmpdir"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFile::exists(vevez::SharedRoot(path(QStringLiteral("b")))));
    EXPECT_FALSE(QFile::exists(vevez::FiledMailRecordFile(path(QStringLiteral("b")))));
}

} // namespace

namespace {

// A full disk while filing: each file says why, stays in the temporary folder for the next
// time, and nothing half-written is left in the shared folder or the catalogue.
TEST_F(MailFormatsTest, AFullDiskFilesNothingHalfWay)
{
    // A small mounted filesystem from the support code. When it cannot be mounted, the reason is
    // reported and the test is skipped rather than failed.
    ScratchDisk disk;
    const std::string why = disk.mount();
    if (!why.empty())
        GTEST_SKIP() << why;
    // Home is the scratch disk's root, so filing writes onto the disk that is filled below.
    const QString home = disk.root();
    QDir().mkpath(home + QStringLiteral("/tmpdir"));
    // 200 KB filled with a fixed pattern computed from each index, so every run packs the same
    // bytes.
    QByteArray noise(200 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) ^ (i >> 3));
    write(QStringLiteral("src/férias.jpg"), noise);
    QStringList parts;
    QString error;
    ASSERT_TRUE(vevez::WriteZipPackage(path(QStringLiteral("src/férias.jpg")),
                                       path(QStringLiteral("src/[VEVEZ]{ana@example.com}_1.ZIP")),
                                       -1, &parts, &error));
    // Both files are copied into the scratch disk's temporary folder before it is filled, so only
    // the filing itself runs out of space.
    const QString package =
        disk.put(QStringLiteral("tmpdir/[VEVEZ]{ana@example.com}_1.ZIP"),
                 read(path(QStringLiteral("src/[VEVEZ]{ana@example.com}_1.ZIP"))));
    // A plain photo named with [NOT_VEVEZ] and a sender in braces, so both a package and a bare
    // file meet the full disk.
    const QString plain =
        disk.put(QStringLiteral("tmpdir/[NOT_VEVEZ]{ze@example.com}praia.jpg"), noise);
    // Takes up the remaining free space, so later writes on this disk can fail.
    disk.fill();

    vevez::ShareFiling filing(mCatalogue.database(), home);
    // Files everything in the scratch disk's temporary folder.
    const vevez::FilingOutcome outcome = filing.fileTemporaryFolder({});
    EXPECT_TRUE(outcome.photos.isEmpty());
    // Exactly two problems, one per file. The joined list is printed when the count differs.
    ASSERT_EQ(outcome.problems.size(), 2) << outcome.problems.join(u'\n').toStdString();
    for (const QString& problem : outcome.problems)
        EXPECT_TRUE(problem.contains(QStringLiteral("espaço")) ||
                    problem.contains(QStringLiteral("disco")))
            << problem.toStdString();
    // Both sources stay in the temporary folder, so a later filing can try them again.
    EXPECT_TRUE(QFile::exists(package));
    EXPECT_TRUE(QFile::exists(plain));
    QDirIterator shared(vevez::SharedRoot(home), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
    // The message calls next() only when the expectation fails, that is, when a file exists, and
    // then names the first such file. Hidden files are included, so partial temporary files count
    // too.
    EXPECT_FALSE(shared.hasNext()) << shared.next().toStdString();
    // No row may have reached FavoritasPart for either file.
    QSqlQuery rows = vevez::RunQuery(mCatalogue.database(),
                                     QStringLiteral("SELECT count(*) FROM FavoritasPart"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 0);
}

} // namespace

namespace {

// A mailbox of 2 000 messages is listed whole, with each sender and subject, and a
// listing cancelled half-way ends with what it had.
TEST_F(MailFormatsTest, ALargeMailboxIsListed)
{
    // All 2000 messages are delivered before the listing starts.
    MailServers servers;
    const std::string why = servers.start();
    ASSERT_TRUE(why.empty()) << why;
    // Each message has a distinct sender and subject. Its second argument is the index zero-padded
    // to five digits, so 42 gives '00042.big'.
    for (int i = 0; i < 2000; ++i)
        servers.deliver(
            QStringLiteral("From: n%1@example.com\r\nSubject: m%1\r\n\r\nx\r\n").arg(i).toUtf8(),
            QStringLiteral("%1.big").arg(i, 5, 10, QChar(u'0')));
    const vevez::MailServer server{QStringLiteral("127.0.0.1"), servers.pop3Port, servers.user,
                                   servers.password, 10};
    QList<vevez::MailboxRow> rows;
    QString error;
    ASSERT_TRUE(vevez::ListMailbox(server, {QStringLiteral("N1999@EXAMPLE.COM")},
                                   path(QStringLiteral("b")), &rows, &error))
        << error.toStdString();
    ASSERT_EQ(rows.size(), 2000);
    QSet<QString> subjects;
    for (const vevez::MailboxRow& r : std::as_const(rows))
        subjects.insert(r.subject);
    // 2000 distinct subjects show that no message was dropped or listed twice.
    EXPECT_EQ(subjects.size(), 2000);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const vevez::MailboxRow& r) { return r.contact; }),
              1);

    // The progress callback raises cancel when 100 messages are done. ListMailbox still returns
    // true and keeps what it had listed.
    std::atomic_bool cancel = false;
    ASSERT_TRUE(vevez::ListMailbox(
        server, {}, path(QStringLiteral("b")), &rows, &error,
        [&](int done, int) {
            if (done == 100)
                cancel = true;
        },
        &cancel));
    // rows held 2000 entries from the first listing. A count of 100 shows the list is refilled
    // from empty rather than appended to, and that the listing stopped at the count where cancel
    // was raised.
    EXPECT_EQ(rows.size(), 100);
}

} // namespace

namespace {

// A line that drops while a message goes out, or a server whose STARTTLS is no TLS: that
// file is reported not sent, with a clear message, and no package is left behind.
TEST_F(MailFormatsTest, ADroppedLineWhileSendingReportsTheFile)
{
    // The same checks run once against a line that drops mid-send and once against a STARTTLS that
    // is no TLS. Each iteration starts its own script and kills it before checking.
    for (const bool badTls : {false, true}) {
        QProcess broken;
        QStringList args{QStringLiteral(VEVEZ_SHARING_TESTS_DIR "/broken_smtp.py")};
        if (badTls)
            args << QStringLiteral("--bad-tls");
        broken.start(QStringLiteral("/usr/bin/python3"), args);
        ASSERT_TRUE(broken.waitForReadyRead(20000));
        // Port after the six-character prefix of the script's first line.
        const int port = broken.readLine().trimmed().mid(6).toInt();
        QDir().mkpath(path(QStringLiteral("a/tmpdir")));
        vevez::SendSettings settings;
        // No user and no password. The last field takes the value that SendingTo names
        // timeoutSeconds.
        settings.smtp = {QStringLiteral("127.0.0.1"), port, QString(), QString(), 5};
        settings.fromAddress = QStringLiteral("ana@example.com");
        settings.tempFolder = path(QStringLiteral("a/tmpdir"));
        settings.version = QStringLiteral("1.0.0.0");
        vevez::MailSendRequest request;
        request.recipient = QStringLiteral("bruno@example.com");
        const QString photo = kFixtures + QStringLiteral("/Reagan.jpg");
        const vevez::SendOutcome out = vevez::SendFiles({photo}, request, settings);
        broken.kill();
        broken.waitForFinished();
        EXPECT_FALSE(out.ok);
        // The expected wording depends on the case: 'segura (TLS)' for the bad TLS, 'interrompida'
        // for the dropped line.
        EXPECT_TRUE(out.error.contains(badTls ? QStringLiteral("segura (TLS)")
                                              : QStringLiteral("interrompida")))
            << out.error.toStdString();
        // The photo is reported not sent, no message counts as sent, and no package remains in
        // a/tmpdir.
        EXPECT_EQ(out.notSent, QStringList{photo});
        EXPECT_EQ(out.messages, 0);
        EXPECT_TRUE(
            QDir(path(QStringLiteral("a/tmpdir"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

} // namespace

namespace {

// A misbehaving server of the tests' own (a script beside the tests), stopped at the end.
class Hostile
{
public:
    // Starts the named script from the tests' folder with the given options and waits up to 20
    // seconds for its first line. The port is taken only if that line starts with 'READY '. A
    // script that fails to start or prints anything else leaves port 0 for the callers' ASSERT_GT.
    Hostile(const char* script, const QStringList& options)
    {
        mProcess.start(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(VEVEZ_SHARING_TESTS_DIR "/") + QLatin1String(script)} +
                options);
        if (mProcess.waitForReadyRead(20000)) {
            const QByteArray line = mProcess.readLine().trimmed();
            port = line.startsWith("READY ") ? line.mid(6).toInt() : 0;
        }
    }
    // Kills the script and waits for it, so a server made inside a loop is gone before the next
    // iteration starts its own.
    ~Hostile()
    {
        mProcess.kill();
        mProcess.waitForFinished();
    }
    // What it has printed since it was ready.
    QByteArray said()
    {
        // A zero wait lets Qt take in output already pending without blocking. Output read is
        // drained from the process, so it is kept in mSaid and each call returns all of it so far.
        mProcess.waitForReadyRead(0);
        mSaid += mProcess.readAllStandardOutput();
        return mSaid;
    }

    // Port read from the READY line, or 0 when none was read.
    int port = 0;

private:
    QProcess mProcess;
    // Everything read by said() so far, since each read drains the process's output.
    QByteArray mSaid;
};

// Chooses every listed row for reading, in the listed order, passing its date as well.
QList<vevez::MailChoice> ReadEveryRow(const QList<vevez::MailboxRow>& rows)
{
    QList<vevez::MailChoice> choices;
    for (const vevez::MailboxRow& r : rows)
        choices.append({r.number, r.uid, r.size, true, false, r.date});
    return choices;
}

// A server that goes on sending a message past the size it announced is stopped soon after
// (not 8 MB later), and one that announced no size before the disk is full; either way the
// user is told which, the message stays on the server and nothing of it is kept.
TEST_F(MailFormatsTest, AMessageLargerThanAnnouncedIsStopped)
{
    // Per case: options for broken_pop3.py, whether home is on a small scratch disk, the size the
    // listing must report, and a phrase the error must contain.
    struct Case
    {
        QStringList options;
        bool smallDisk;
        qint64 listedSize;
        QString says;
    };
    // 200000 is the size announced before the endless send. With --no-size nothing is announced
    // (-1), so only the full disk can stop the read.
    const Case cases[] = {
        {{QStringLiteral("--endless-retr")},
         false,
         200000,
         QStringLiteral("enviou mais do que anunciou")},
        {{QStringLiteral("--endless-retr"), QStringLiteral("--no-size")},
         true,
         -1,
         QStringLiteral("Não há espaço livre suficiente")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says.toStdString());
        ScratchDisk disk;
        QString home = path(QStringLiteral("b"));
        // Only the no-size case needs the small disk. When the disk cannot be mounted, that case
        // is skipped with a note on stderr and the loop goes on, so the first case still counts.
        if (c.smallDisk) {
            const std::string why = disk.mount();
            if (!why.empty()) {
                std::fprintf(stderr, "small-disk case skipped: %s\n", why.c_str());
                continue;
            }
            home = disk.root();
            QDir().mkpath(home + QStringLiteral("/tmpdir"));
        }
        // A new script for each case, stopped by Hostile's destructor at the end of the iteration.
        Hostile server("broken_pop3.py", c.options);
        ASSERT_GT(server.port, 0);
        const vevez::MailServer pop{QStringLiteral("127.0.0.1"), server.port, QStringLiteral("u"),
                                    QStringLiteral("p"), 10};
        QList<vevez::MailboxRow> rows;
        QString error;
        ASSERT_TRUE(vevez::ListMailbox(pop, {}, home, &rows, &error)) << error.toStdString();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].size, c.listedSize);
        // Largest byte count the progress callback saw. Returning true lets reading go on, so only
        // the size check or the disk can stop it.
        qint64 most = 0;
        const vevez::ReadOutcome outcome = vevez::ReadAndFileMail(
            pop, ReadEveryRow(rows), true, home, mCatalogue.database(), [&](qint64 done, qint64) {
                most = qMax(most, done);
                return true;
            });
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.error.contains(c.says)) << outcome.error.toStdString();
        // Reading stopped under 2 MB (2 097 152 bytes), well short of the 8 MB named in the
        // failure message.
        EXPECT_LT(most, 2 * 1024 * 1024) << "the server sent 8 MB";
        EXPECT_EQ(outcome.saved, 0);
        EXPECT_TRUE(
            QDir(home + QStringLiteral("/tmpdir")).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // The script's output must show no DELE, so the message stays on the server.
        EXPECT_FALSE(server.said().contains("DELE"));
        EXPECT_FALSE(QFile::exists(vevez::FiledMailRecordFile(home)));
    }
}

// A listing line that never ends is an invalid reply of the server, not a full disk.
TEST_F(MailFormatsTest, AnEndlessListingLineIsAnInvalidReply)
{
    // The script sends a listing line that never ends.
    Hostile server("broken_pop3.py", {QStringLiteral("--endless-list")});
    ASSERT_GT(server.port, 0);
    const vevez::MailServer pop{QStringLiteral("127.0.0.1"), server.port, QStringLiteral("u"),
                                QStringLiteral("p"), 10};
    QList<vevez::MailboxRow> rows;
    QString error;
    // The listing fails with a reply error and must not be reported as a full disk.
    EXPECT_FALSE(vevez::ListMailbox(pop, {}, path(QStringLiteral("b")), &rows, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("resposta inválida"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("disco"))) << error.toStdString();
}

// Servers that repeat a UIDL id within a listing, or reuse one for a later message: a
// message under an id filed before is read like any new one, and no message is deleted
// without having been read.
TEST_F(MailFormatsTest, RepeatedOrReusedIdsNeverDeleteUnreadMail)
{
    struct Case
    {
        const char* kind;
        QList<QStringList> batches; // the photos of each read, in order
    };
    // Each batch is one list-and-read round against the same script: 'repeated' expects two rows
    // and two photos per round, 'reused' expects one.
    const Case cases[] = {
        {"repeated",
         {{QStringLiteral("b1-1.jpg"), QStringLiteral("b1-2.jpg")},
          {QStringLiteral("b2-1.jpg"), QStringLiteral("b2-2.jpg")}}},
        {"reused", {{QStringLiteral("b1.jpg")}, {QStringLiteral("b2.jpg")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Hostile server("broken_pop3.py", {QStringLiteral("--mailbox"), QLatin1String(c.kind),
                                          kFixtures + QStringLiteral("/Reagan.jpg")});
        ASSERT_GT(server.port, 0);
        const vevez::MailServer pop{QStringLiteral("127.0.0.1"), server.port, QStringLiteral("u"),
                                    QStringLiteral("p"), 10};
        // Rounds run in order against the same server and catalogue, so the second round meets ids
        // already filed in the first.
        for (const QStringList& photos : c.batches) {
            QList<vevez::MailboxRow> rows;
            QString error;
            ASSERT_TRUE(vevez::ListMailbox(pop, {}, path(QStringLiteral("b")), &rows, &error))
                << error.toStdString();
            ASSERT_EQ(rows.size(), photos.size());
            // No row is marked filed, even when its id was filed in an earlier round.
            for (const vevez::MailboxRow& r : std::as_const(rows))
                EXPECT_FALSE(r.filed);
            const vevez::ReadOutcome outcome = vevez::ReadAndFileMail(
                pop, ReadEveryRow(rows), true, path(QStringLiteral("b")), mCatalogue.database());
            ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
            QStringList filed;
            for (const QString& f : outcome.filing.photos)
                filed.append(QFileInfo(f).fileName());
            // Compared as joined strings, so a mismatch prints both lists of names in full.
            EXPECT_EQ(filed.join(u' ').toStdString(), photos.join(u' ').toStdString())
                << outcome.filing.problems.join(u'\n').toStdString();
        }
        // The marker UNREAD-DELE must never appear in the script's output; the full output is
        // shown on failure.
        EXPECT_FALSE(server.said().contains("UNREAD-DELE")) << server.said().toStdString();
    }
}

vevez::SendSettings SendingTo(int port, int timeoutSeconds, const QString& tempFolder)
{
    vevez::SendSettings settings;
    settings.smtp = {QStringLiteral("127.0.0.1"), port, QString(), QString(), timeoutSeconds};
    settings.fromAddress = QStringLiteral("ana@example.com");
    settings.tempFolder = tempFolder;
    settings.version = QStringLiteral("1.0.0.0");
    return settings;
}

// A server that refuses the recipient or the message: its own reason is shown, also when
// the refused message is the first volume of a file (the volumes after it are not sent).
TEST_F(MailFormatsTest, AServerRefusalIsQuoted)
{
    struct Case
    {
        QString option;
        bool volumes;
        QString says;
    };
    // Refusal text the server is expected to send back, quoted after the wording for a refused
    // message.
    const QString spam =
        QStringLiteral("recusou a mensagem: 554 5.7.1 Message rejected: looks like spam");
    const Case cases[] = {
        {QStringLiteral("--reject-data"), false, spam},
        {QStringLiteral("--reject-data"), true, spam},
        {QStringLiteral("--reject-rcpt"), false,
         QStringLiteral("recusou o destinatário: 550 5.1.1 <bruno@example.com>: no such user "
                        "here 5.1.1 try another address")},
    };
    QDir().mkpath(path(QStringLiteral("a/tmpdir")));
    // 150 KB of random words from a generator seeded with 3, so every run has the same data.
    // fillRange writes size()/4 = 38400 32-bit words, covering all 153600 bytes.
    QByteArray noise(150 * 1024, Qt::Uninitialized); // three volumes, as it does not pack
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    const QString song = write(QStringLiteral("src/música.wav"), noise);
    for (const Case& c : cases) {
        // '+' marks the volume case, so the two --reject-data cases are told apart in the trace.
        SCOPED_TRACE(QString(c.option + (c.volumes ? u'+' : u' ')).toStdString());
        Hostile server("broken_smtp.py", {c.option});
        ASSERT_GT(server.port, 0);
        vevez::MailSendRequest request;
        request.recipient = QStringLiteral("bruno@example.com");
        // 0.0625 MB is a sixteenth of a megabyte, about 64 KB, so the 150 KB song makes three
        // volumes. The single-file cases pass -1.
        request.volumeMegabytes = c.volumes ? 0.0625 : -1;
        const QString file = c.volumes ? song : kFixtures + QStringLiteral("/Reagan.jpg");
        const vevez::SendOutcome out = vevez::SendFiles(
            {file}, request, SendingTo(server.port, 10, path(QStringLiteral("a/tmpdir"))));
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.error.contains(c.says)) << out.error.toStdString();
        // The whole file is reported not sent and no message counts as sent, even though the later
        // volumes were never tried. Their packages must also be gone from a/tmpdir.
        EXPECT_EQ(out.notSent, QStringList{file});
        EXPECT_EQ(out.messages, 0);
        EXPECT_TRUE(
            QDir(path(QStringLiteral("a/tmpdir"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// A server silent after the DATA command or after taking the whole message: the send ends
// with a clear message when the time for its answer is up, and "Cancelar" gives up on it
// without waiting for that.
TEST_F(MailFormatsTest, ASilentServerIsNotWaitedForLong)
{
    struct Case
    {
        QString option;
        bool cancel;
        int timeoutSeconds;
        QString says;
    };
    const QString silentAfter = QStringLiteral("--silent-after-data");
    const QString silentAt = QStringLiteral("--silent-at-data");
    // Wording expected when "Cancelar" gives up, whichever point the server goes silent at.
    const QString cancelled = QStringLiteral("o servidor de correio não respondia");
    // The 2-second cases must end by their timeout. The cancel cases use 600 seconds, so that only
    // cancelling can end them within the 60-second wait.
    const Case cases[] = {
        {silentAfter, false, 2, QStringLiteral("não confirmou a entrega")},
        {silentAt, false, 2, QStringLiteral("não respondeu a tempo")},
        {silentAfter, true, 600, cancelled},
        {silentAt, true, 600, cancelled},
    };
    QDir().mkpath(path(QStringLiteral("a/tmpdir")));
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.option + u' ' + c.says).toStdString());
        Hostile server("broken_smtp.py", {c.option});
        ASSERT_GT(server.port, 0);
        vevez::MailSendRequest request;
        request.recipient = QStringLiteral("bruno@example.com");
        const QString photo = kFixtures + QStringLiteral("/Reagan.jpg");
        const vevez::SendSettings settings =
            SendingTo(server.port, c.timeoutSeconds, path(QStringLiteral("a/tmpdir")));
        std::atomic_bool cancel = false;
        std::atomic_bool abort = false;
        // SendFiles runs on its own thread so the test can bound the wait. The callback raises
        // cancel at the first progress report that names a file.
        auto sending = std::async(std::launch::async, [&] {
            // "Cancelar" once the file is under way.
            return vevez::SendFiles(
                {photo}, request, settings,
                [&](const vevez::SendProgress& p) {
                    if (c.cancel && !p.fileText.isEmpty())
                        cancel = true;
                },
                &cancel, &abort);
        });
        // Far longer than either outcome needs; reaching it is the fault.
        const bool ended = sending.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        // abort is raised before get(), which blocks until SendFiles returns, so a send still
        // waiting on the server is signalled in every case.
        abort = true;
        const vevez::SendOutcome out = sending.get();
        // Checked only after get(), so the thread has returned and the lambda no longer uses this
        // iteration's locals.
        ASSERT_TRUE(ended) << "still waiting on the silent server";
        EXPECT_FALSE(out.ok);
        // cancelled must be set exactly when "Cancelar" was used; a timeout alone must not count
        // as cancelling.
        EXPECT_EQ(out.cancelled, c.cancel);
        EXPECT_TRUE(out.error.contains(c.says)) << out.error.toStdString();
        EXPECT_EQ(out.notSent, QStringList{photo});
        EXPECT_EQ(out.messages, 0);
    }
}

} // namespace
