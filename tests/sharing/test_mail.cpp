/*
 * Tests that files sent by SMTP from one home folder arrive, through POP3, as a contact with filed
 * photos and songs in another home folder. MailTest starts the loopback servers and opens the
 * catalogue of folder b before each test. Its helpers build the server settings, the sender's
 * settings (folder a) and the choices passed to ReadAndFileMail. Each test sends with SendFiles
 * and then checks the stored mail in several ways: by the servers' waiting count, the maildir
 * files, ListMailbox rows, ReadAndFileMail outcomes, and the catalogue tables and files under b.
 * The tests also cover failures, cancelling and a mailbox that changes under the reader.
 */
#include "catalogue/catalogue.h"
#include "platform/mailtransport.h"
#include "sharing/mailreading.h"
#include "sharing/mailsending.h"
#include "sharing/sharenames.h"

#include "mailservers.h"
#include "support/tempdir.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <sys/resource.h>

// Sending to and reading from real servers on loopback: what one home folder sends,
// another lists, reads and files; and the mail other programs send.

namespace {

// Folder of the sample photos, fixed at build time by the VEVEZ_FIXTURES_DIR macro.
const QString kFixtures = QStringLiteral(VEVEZ_FIXTURES_DIR);

// Gives the same bytes for the same size on every call, because the seed is fixed at 7. It fills
// size / 4 words; every size used here is a multiple of 4.
QByteArray Noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Folder a plays the sender, whose temporary packages go to a/tmpdir. Folder b plays the receiver,
// whose catalogue is b/vevez.db.
class MailTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        // start() returns an empty string on success, otherwise the reason, which is printed when
        // the assertion fails.
        const std::string why = mServers.start();
        ASSERT_TRUE(why.empty()) << why;
        // Both tmpdir folders must exist, because the tests check that they end up empty after
        // sending and after reading.
        QDir().mkpath(path(QStringLiteral("a/tmpdir")));
        QDir().mkpath(path(QStringLiteral("b/tmpdir")));
        QString error;
        ASSERT_TRUE(mCatalogue.open(path(QStringLiteral("b/vevez.db")), &error))
            << error.toStdString();
    }

    // The SMTP and POP3 settings share host, user and password and differ only in port.
    vevez::MailServer smtp() const
    {
        return {QStringLiteral("127.0.0.1"), mServers.smtpPort, mServers.user, mServers.password,
                10};
    }
    vevez::MailServer pop3() const
    {
        return {QStringLiteral("127.0.0.1"), mServers.pop3Port, mServers.user, mServers.password,
                10};
    }
    vevez::SendSettings sender() const
    {
        vevez::SendSettings s;
        s.smtp = smtp();
        s.fromAddress = QStringLiteral("ana@example.com");
        s.fromName = QStringLiteral("Ana Sá");
        s.tempFolder = path(QStringLiteral("a/tmpdir"));
        s.version = QStringLiteral("1.0.0.0");
        return s;
    }
    // Ticks every listed row for reading and none for deletion alone. Whether read mail is then
    // removed is decided by the flag the caller passes to ReadAndFileMail.
    QList<vevez::MailChoice> readAll(const QList<vevez::MailboxRow>& rows) const
    {
        QList<vevez::MailChoice> choices;
        for (const vevez::MailboxRow& r : rows)
            choices.append({r.number, r.uid, r.size, true, false});
        return choices;
    }
    // Passes folder b so the rows can report which messages are already filed there. A failed
    // listing is only EXPECTed, so it returns no rows and the caller's size assertion fails.
    QList<vevez::MailboxRow> list()
    {
        QList<vevez::MailboxRow> rows;
        QString error;
        EXPECT_TRUE(vevez::ListMailbox(pop3(), {}, path(QStringLiteral("b")), &rows, &error))
            << error.toStdString();
        return rows;
    }
    // Gives -1 when the query yields no row, so a missing table or result never passes as a count
    // of 0.
    int count(const QString& sql)
    {
        QSqlQuery q = vevez::RunQuery(mCatalogue.database(), sql);
        return q.next() ? q.value(0).toInt() : -1;
    }

    MailServers mServers;
    vevez::Catalogue mCatalogue;
};

// Two photos and a song cut into volumes go from A to B; B lists them, reads them and
// finds A as a contact with the photos, the message text and the song.
TEST_F(MailTest, WhatOneHomeSendsTheOtherFiles)
{
    const QString song = write(QStringLiteral("a/música.mp3"), Noise(200 * 1024));
    vevez::MailSendRequest request;
    request.recipient = mServers.user;
    request.subject = QStringLiteral("Férias");
    request.body = QStringLiteral("Olá! Fotos de Évora: https://example.com");
    std::vector<vevez::SendProgress> steps;
    // Each file in one call becomes one message: two photos, two messages.
    const vevez::SendOutcome photos = vevez::SendFiles(
        {kFixtures + QStringLiteral("/Reagan.jpg"),
         kFixtures + QStringLiteral("/IMGP0006-min.jpg")},
        request, sender(), [&](const vevez::SendProgress& p) { steps.push_back(p); });
    ASSERT_TRUE(photos.ok) << photos.error.toStdString();
    EXPECT_EQ(photos.messages, 2);
    request.volumeMegabytes = 0.0625; // 64 KB volumes: four e-mails for the song
    request.body = QStringLiteral("   ");
    const vevez::SendOutcome music = vevez::SendFiles(
        {song}, request, sender(), [&](const vevez::SendProgress& p) { steps.push_back(p); });
    ASSERT_TRUE(music.ok) << music.error.toStdString();
    EXPECT_EQ(music.messages, 4);
    // The progress text names the file and, for a split file, the volume and the count of volumes.
    EXPECT_EQ(steps.back().fileText, QStringLiteral("música.mp3 (4/4)"));
    // Six messages: 2 photo messages plus 4 song volumes.
    EXPECT_EQ(mServers.waiting(), 6);
    EXPECT_TRUE(
        QDir(path(QStringLiteral("a/tmpdir"))).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "packages and messages are removed once sent";
    EXPECT_TRUE(QFile::exists(song)) << "the user's own file stays";

    // Python's e-mail package reads the same attachment names from the stored mail.
    QProcess py;
    // An independent MIME parser reads the attachment names straight from the maildir, so the
    // names are not checked only by the program's own reader.
    py.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import email, email.policy, glob, sys\n"
             "names = []\n"
             "for f in glob.glob(sys.argv[1] + '/new/*'):\n"
             "    m = email.message_from_binary_file(open(f, 'rb'), policy=email.policy.default)\n"
             "    names += [p.get_filename() for p in m.iter_attachments()]\n"
             "print('\\n'.join(sorted(names)))\n"),
         mServers.maildir()});
    ASSERT_TRUE(py.waitForFinished(30000));
    // The song's set is _1 with volumes .Z01 to .Z03 and the closing .ZIP. The photos are _1.ZIP
    // and _2.ZIP. Numbering starts again at 1 in each SendFiles call, so _1.ZIP appears twice.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(u'\n'),
              (QStringList{QStringLiteral("[VEVEZ]{ana@example.com}_1.Z01"),
                           QStringLiteral("[VEVEZ]{ana@example.com}_1.Z02"),
                           QStringLiteral("[VEVEZ]{ana@example.com}_1.Z03"),
                           QStringLiteral("[VEVEZ]{ana@example.com}_1.ZIP"),
                           QStringLiteral("[VEVEZ]{ana@example.com}_1.ZIP"),
                           QStringLiteral("[VEVEZ]{ana@example.com}_2.ZIP")}));

    const QList<vevez::MailboxRow> rows = list();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].from, QStringLiteral("Ana Sá <ana@example.com>"));
    EXPECT_EQ(rows[0].fromAddress, QStringLiteral("ana@example.com"));
    EXPECT_EQ(rows[0].subject, QStringLiteral("Férias"));
    EXPECT_GT(rows[0].size, 38376);

    const vevez::ReadOutcome outcome = vevez::ReadAndFileMail(
        pop3(), readAll(rows), true, path(QStringLiteral("b")), mCatalogue.database());
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.filing.problems.isEmpty())
        << outcome.filing.problems.join(u'\n').toStdString();
    EXPECT_EQ(outcome.filing.photos.size(), 2);
    ASSERT_EQ(outcome.filing.music.size(), 1);
    // The sender becomes one PastasPartilhadas row whose share name is the local part of the
    // address.
    QSqlQuery contact = vevez::RunQuery(
        mCatalogue.database(),
        QStringLiteral(
            "SELECT StarNumber, NomePartilha, Morada, RootFolder FROM PastasPartilhadas"));
    ASSERT_TRUE(contact.next());
    const int n = contact.value(0).toInt();
    EXPECT_EQ(contact.value(1).toString(), QStringLiteral("ana"));
    EXPECT_EQ(contact.value(2).toString(), QStringLiteral("ana@example.com"));
    EXPECT_EQ(contact.value(3).toString(), vevez::ContactFolder(path(QStringLiteral("b")), n));
    EXPECT_FALSE(contact.next()) << "one contact for all six messages";
    EXPECT_EQ(
        read(vevez::ContactFolder(path(QStringLiteral("b")), n) + QStringLiteral("/Reagan.jpg")),
        read(kFixtures + QStringLiteral("/Reagan.jpg")));
    // Songs are filed in the contact's Sound folder, not beside the photos.
    EXPECT_EQ(read(vevez::ContactSoundFolder(path(QStringLiteral("b")), n) +
                   QStringLiteral("/música.mp3")),
              read(song));
    // Only received rows of this contact are selected. With ORDER BY file, "IMGP0006-min.jpg"
    // sorts before "Reagan.jpg".
    QSqlQuery rowsQ = vevez::RunQuery(
        mCatalogue.database(),
        QStringLiteral(
            "SELECT file, extension, comment, length(thumb), localpath FROM FavoritasPart"
            " WHERE user = ? AND received = 1 ORDER BY file"),
        {n});
    ASSERT_TRUE(rowsQ.next());
    EXPECT_EQ(rowsQ.value(0).toString(), QStringLiteral("IMGP0006-min.jpg"));
    ASSERT_TRUE(rowsQ.next());
    EXPECT_EQ(rowsQ.value(0).toString(), QStringLiteral("Reagan.jpg"));
    // The extension is recorded in upper case with its dot, even though the file name keeps its
    // lower-case ".jpg".
    EXPECT_EQ(rowsQ.value(1).toString(), QStringLiteral(".JPG"));
    // The message body becomes the photo's comment; it is trimmed because surrounding whitespace
    // is not compared.
    EXPECT_EQ(rowsQ.value(2).toString().trimmed(),
              QStringLiteral("Olá! Fotos de Évora: https://example.com"));
    // A thumbnail longer than 500 bytes shows that a real image was stored, not a placeholder.
    EXPECT_GT(rowsQ.value(3).toInt(), 500);
    EXPECT_FALSE(rowsQ.next());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM FavoritasPart")), 2)
        << "music writes no row";
    EXPECT_EQ(mServers.waiting(), 0) << "read mail is deleted on the server";
    EXPECT_TRUE(
        QDir(path(QStringLiteral("b/tmpdir"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Messages read without deleting them are listed as filed and never filed twice, also when
// the record is all that survived (the program ended between reading and deleting).
TEST_F(MailTest, AMessageIsFiledOnce)
{
    vevez::MailSendRequest request;
    request.recipient = mServers.user;
    ASSERT_TRUE(
        vevez::SendFiles({kFixtures + QStringLiteral("/Reagan.jpg")}, request, sender()).ok);
    {
        // The block ends the session before list() opens another, since a POP3 server may keep the
        // mailbox locked while a session holds it.
        vevez::Pop3Session pop(pop3());
        int waiting = -1;
        QString error;
        EXPECT_TRUE(pop.count(&waiting, &error)) << error.toStdString();
        EXPECT_EQ(waiting, 1) << "STAT, as the background check counts";
    }
    QList<vevez::MailboxRow> rows = list();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0].filed);
    // false keeps the message on the server, so the second listing still sees it.
    vevez::ReadOutcome first = vevez::ReadAndFileMail(
        pop3(), readAll(rows), false, path(QStringLiteral("b")), mCatalogue.database());
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(first.saved, 1);
    // value(0) gives an empty path when nothing was filed, and the removal then fails the
    // assertion.
    const QString filed = first.filing.photos.value(0);
    ASSERT_TRUE(QFile::remove(filed)) << "the user throws the received photo away";

    // The message is still on the server. It is shown as filed only because folder b holds a
    // record of it.
    rows = list();
    ASSERT_EQ(rows.size(), 1) << "not deleted on the server";
    EXPECT_TRUE(rows[0].filed);
    const vevez::ReadOutcome again = vevez::ReadAndFileMail(
        pop3(), readAll(rows), false, path(QStringLiteral("b")), mCatalogue.database());
    ASSERT_TRUE(again.ok);
    // The record alone stops a second filing: the deleted photo's absence on disk does not bring
    // it back.
    EXPECT_EQ(again.saved, 0);
    EXPECT_FALSE(QFile::exists(filed)) << "the photo did not come back";
}

// Wrong password, a server that is not there: Portuguese messages, nothing sent or read,
// nothing left behind.
TEST_F(MailTest, ServerFailuresAreExplained)
{
    vevez::SendSettings bad = sender();
    bad.smtp.password = QStringLiteral("errada");
    vevez::MailSendRequest request;
    request.recipient = mServers.user;
    const QString photo = kFixtures + QStringLiteral("/Reagan.jpg");
    vevez::SendOutcome out = vevez::SendFiles({photo}, request, bad);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.error.contains(QStringLiteral("recusou o utilizador ou a palavra-passe")))
        << out.error.toStdString();
    EXPECT_FALSE(out.error.contains(QStringLiteral("errada")));
    // notSent holds the paths exactly as they were given to SendFiles.
    EXPECT_EQ(out.notSent, QStringList{photo});
    EXPECT_TRUE(
        QDir(path(QStringLiteral("a/tmpdir"))).entryList(QDir::Files | QDir::Hidden).isEmpty());

    vevez::MailServer pop = pop3();
    pop.password = QStringLiteral("errada");
    QList<vevez::MailboxRow> rows;
    QString error;
    EXPECT_FALSE(vevez::ListMailbox(pop, {}, path(QStringLiteral("b")), &rows, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("recusou"))) << error.toStdString();

    vevez::SendSettings down = sender();
    // The SMTP port is pointed at a free port with no server on it, so the connection itself fails
    // rather than the login.
    down.smtp.port = MailServers::freePort();
    out = vevez::SendFiles({photo}, request, down);
    EXPECT_TRUE(out.error.contains(QStringLiteral("Não foi possível ligar")))
        << out.error.toStdString();
    pop = pop3();
    // The same free port is reused for POP3, giving the same connection failure on the reading
    // side.
    pop.port = down.smtp.port;
    EXPECT_FALSE(vevez::ListMailbox(pop, {}, path(QStringLiteral("b")), &rows, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Não foi possível ligar"))) << error.toStdString();
}

// "Cancelar" during the second volume of the first file: its remaining volumes still go,
// the second file is not started.
TEST_F(MailTest, CancelTakesEffectBetweenFiles)
{
    // 150 KB in 64 KB volumes makes three messages: 64 + 64 + 22 KB.
    const QString big = write(QStringLiteral("a/grande.wav"), Noise(150 * 1024));
    vevez::MailSendRequest request;
    request.recipient = mServers.user;
    request.volumeMegabytes = 0.0625;
    // The flag is passed as the last argument of SendFiles and set from the progress callback,
    // which runs while sending.
    std::atomic_bool cancel = false;
    const vevez::SendOutcome out = vevez::SendFiles(
        {big, kFixtures + QStringLiteral("/Reagan.jpg")}, request, sender(),
        [&](const vevez::SendProgress& p) {
            // It fires on the second volume's progress text, for example "grande.wav (2/3)".
            if (p.fileText.contains(QStringLiteral("(2/")))
                cancel = true;
        },
        &cancel);
    EXPECT_TRUE(out.cancelled);
    // All three volumes of the first file went out even though cancel was set during the second.
    EXPECT_EQ(out.messages, 3);
    EXPECT_EQ(out.notSent, QStringList{kFixtures + QStringLiteral("/Reagan.jpg")});
    EXPECT_EQ(mServers.waiting(), 3);
}

} // namespace

namespace {

// Without zip the file travels under its own name, to the recipient and the copy; the
// receiving side files a photo that came so under the sender's name all the same.
TEST_F(MailTest, WithoutZipTheFileTravelsAsItIs)
{
    vevez::MailSendRequest request;
    request.recipient = mServers.user;
    request.cc = QStringLiteral("bruno@example.com");
    // The photo is attached under its own name instead of inside a "[VEVEZ]…" package.
    request.withoutZip = true;
    const QString photo = kFixtures + QStringLiteral("/Reagan.jpg");
    const vevez::SendOutcome out = vevez::SendFiles({photo}, request, sender());
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_TRUE(QFile::exists(photo));
    // The loopback server stores a single copy in its one maildir. The cc address is checked only
    // in the raw headers.
    QStringList stored = QDir(mServers.maildir() + QStringLiteral("/new")).entryList(QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    const QByteArray raw = read(mServers.maildir() + QStringLiteral("/new/") + stored[0]);
    // Either form is accepted, because a MIME filename parameter may be quoted or not.
    EXPECT_TRUE(raw.contains("filename=Reagan.jpg") || raw.contains("filename=\"Reagan.jpg\""))
        << raw.left(800).toStdString();
    EXPECT_TRUE(raw.contains("bruno@example.com")) << raw.left(800).toStdString();
    EXPECT_TRUE(raw.contains("X-Priority: 1"));

    const vevez::ReadOutcome outcome = vevez::ReadAndFileMail(
        pop3(), readAll(list()), true, path(QStringLiteral("b")), mCatalogue.database());
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    ASSERT_EQ(outcome.filing.photos.size(), 1);
    EXPECT_TRUE(outcome.filing.photos[0].endsWith(QStringLiteral("/Reagan.jpg")));
    // The sender is recognised by the From address, so an attachment without a package name still
    // files under Ana's one contact row.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM PastasPartilhadas WHERE Morada = 'ana@example.com'")),
              1);
}

} // namespace

namespace {

QByteArray Md5OfFile(const QString& file)
{
    QFile in(file);
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Gives an empty array when the file cannot be opened or read, so two unreadable files would
    // compare equal.
    return in.open(QIODevice::ReadOnly) && hash.addData(&in) ? hash.result() : QByteArray();
}

// ru_maxrss is the process's peak resident size, which never goes down. A difference of two
// readings therefore measures new peak growth. On Linux the unit is kilobytes.
long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 100 MB song sent and filed: it arrives whole in the contact's Sound folder, and
// neither side holds the message in memory on the way.
TEST_F(MailTest, AHundredMegabyteMessageGoesAndIsFiledWithoutFillingMemory)
{
    const QString song = path(QStringLiteral("a/concerto.wav"));
    {
        QFile out(song);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // A 1 MiB block written 100 times with seed 11 gives a 100 MiB file, without holding 100
        // MiB at once.
        QByteArray block(1 << 20, Qt::Uninitialized);
        QRandomGenerator gen(11);
        for (int i = 0; i < 100; ++i) {
            gen.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            ASSERT_EQ(out.write(block), block.size());
        }
    }
    // aiosmtpd reads a message line by line, which takes it many seconds for 100 MB: this
    // one goes to a plain server of our own that reads in blocks, into the same mailbox.
    QProcess bulk;
    // The script prints "READY " followed by its port, and writes into the same maildir the POP3
    // server reads.
    bulk.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(VEVEZ_SHARING_TESTS_DIR "/bulk_smtp.py"),
                QStringLiteral("--maildir"), mServers.maildir()});
    ASSERT_TRUE(bulk.waitForReadyRead(20000));
    const QByteArray ready = bulk.readLine().trimmed();
    ASSERT_TRUE(ready.startsWith("READY ")) << ready.toStdString();
    vevez::SendSettings settings = sender();
    // mid(6) skips the six characters of "READY " to reach the port number.
    settings.smtp.port = ready.mid(6).toInt();

    // The baseline is taken after the song was written, so only sending and filing count.
    const long before = PeakResidentKilobytes();
    vevez::MailSendRequest request;
    request.recipient = mServers.user;
    const vevez::SendOutcome out = vevez::SendFiles({song}, request, settings);
    // The message is already in the maildir once SendFiles returns, so the bulk server can be
    // stopped before reading.
    bulk.kill();
    bulk.waitForFinished();
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    ASSERT_EQ(mServers.waiting(), 1);
    const vevez::ReadOutcome outcome = vevez::ReadAndFileMail(
        pop3(), readAll(list()), true, path(QStringLiteral("b")), mCatalogue.database());
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    ASSERT_EQ(outcome.filing.music.size(), 1) << outcome.filing.problems.join(u'\n').toStdString();
    EXPECT_TRUE(outcome.filing.music[0].endsWith(QStringLiteral("/Sound/concerto.wav")));
    // Comparing MD5 digests checks that all 100 MB arrived, without loading either file into
    // memory.
    EXPECT_EQ(Md5OfFile(outcome.filing.music[0]), Md5OfFile(song));
    EXPECT_EQ(mServers.waiting(), 0);
    EXPECT_TRUE(QDir(path(QStringLiteral("b/tmpdir"))).entryList(QDir::Files).isEmpty());
    // The message is 137 MB in base64: holding it, or the package, whole would show here.
    EXPECT_LT(PeakResidentKilobytes() - before, 48 * 1024)
        << "peak grew from " << before << " KB to " << PeakResidentKilobytes() << " KB";
}

} // namespace

namespace {

// Every message sent carries one Message-ID of its own, made on the sender's domain, as
// mail servers and filters expect.
TEST_F(MailTest, EachMessageSentHasItsOwnMessageId)
{
    vevez::MailSendRequest request;
    request.recipient = mServers.user;
    const vevez::SendOutcome out =
        vevez::SendFiles({kFixtures + QStringLiteral("/Reagan.jpg"),
                          write(QStringLiteral("a/música.mp3"), Noise(4096))},
                         request, sender());
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    const QDir stored(mServers.maildir() + QStringLiteral("/new"));
    const QStringList messages = stored.entryList(QDir::Files);
    ASSERT_EQ(messages.size(), 2);
    const QRegularExpression header(QStringLiteral("^message-id:(.*)$"),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::MultilineOption);
    const QRegularExpression wellFormed(QStringLiteral("^<[^<>@\\s]+@example\\.com>$"));
    QSet<QString> ids;
    for (const QString& name : messages) {
        const QString raw = QString::fromUtf8(read(stored.filePath(name)));
        // The headers end at the first empty line, so a Message-ID text inside a body or
        // attachment is not counted.
        const QString head = raw.left(raw.indexOf(QStringLiteral("\n\n")));
        QStringList found;
        // Collecting every match makes a duplicated Message-ID header fail the count of one.
        for (auto it = header.globalMatch(head); it.hasNext();)
            found.append(it.next().captured(1).trimmed());
        ASSERT_EQ(found.size(), 1) << head.toStdString();
        EXPECT_TRUE(wellFormed.match(found[0]).hasMatch()) << found[0].toStdString();
        ids.insert(found[0]);
    }
    // Two messages with two different ids: no id is reused between messages of one call.
    EXPECT_EQ(ids.size(), 2);
}

// Another mail program deletes a message between the listing and the reading, so the
// numbers of the listing now name other messages: the message ticked "Apagar" is gone
// already, the one ticked "Ler" is still read and filed, and nothing is deleted unread.
TEST_F(MailTest, AMailboxChangedSinceItWasListedLosesNothing)
{
    // A foreign message delivered straight into the mailbox, as another mail program's sender
    // would leave it.
    mServers.deliver("From: promo@example.net\r\nSubject: oferta\r\n\r\nCompre!\r\n",
                     QStringLiteral("1.promo"));
    // Listing now gives the promo number 1, so after Ana's message arrives the rows are promo
    // first, then Ana.
    ASSERT_EQ(list().size(), 1) << "the server numbers the first message";
    vevez::MailSendRequest request;
    request.recipient = mServers.user;
    ASSERT_TRUE(
        vevez::SendFiles({kFixtures + QStringLiteral("/Reagan.jpg")}, request, sender()).ok);
    const QList<vevez::MailboxRow> rows = list();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[0].subject, QStringLiteral("oferta"));
    // rows[0] is ticked only for deletion and rows[1] only for reading. Each choice carries the
    // number, uid, size and date seen in the listing.
    QList<vevez::MailChoice> choices{
        {rows[0].number, rows[0].uid, rows[0].size, false, true, rows[0].date},
        {rows[1].number, rows[1].uid, rows[1].size, true, false, rows[1].date}};

    bool gone = false;
    // The promo file is removed from both new and cur, wherever the server keeps it. After that,
    // number 1 on the server names Ana's message.
    for (const char* sub : {"/new", "/cur"}) {
        const QDir dir(mServers.maildir() + QLatin1String(sub));
        for (const QString& name : dir.entryList({QStringLiteral("1.promo*")}, QDir::Files))
            gone = QFile::remove(dir.filePath(name)) || gone;
    }
    ASSERT_TRUE(gone);

    // Ana's photo is still filed, and a problem mentioning "mudou" reports the changed mailbox.
    const vevez::ReadOutcome outcome = vevez::ReadAndFileMail(
        pop3(), choices, true, path(QStringLiteral("b")), mCatalogue.database());
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    ASSERT_EQ(outcome.filing.photos.size(), 1) << outcome.filing.problems.join(u'\n').toStdString();
    EXPECT_TRUE(outcome.filing.photos[0].endsWith(QStringLiteral("/Reagan.jpg")));
    EXPECT_TRUE(outcome.filing.problems.join(u'\n').contains(QStringLiteral("mudou")))
        << outcome.filing.problems.join(u'\n').toStdString();
    EXPECT_EQ(mServers.waiting(), 0);
}

} // namespace
