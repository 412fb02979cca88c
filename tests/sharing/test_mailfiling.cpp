#include "catalogue/catalogue.h"
#include "core/settings.h"
#include "favourites/favourites.h"
#include "platform/zippackage.h"
#include "sharing/contacts.h"
#include "sharing/mailreading.h"
#include "sharing/mailsettings.h"
#include "sharing/sharenames.h"
#include "sharing/sharingmessages.h"
#include "sharing/tfgetmail.h"

#include "support/tempdir.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

// Filing what arrives by mail from a small POP3 server of the tests' own on loopback, whose
// messages carry what is hostile or awkward: a file that comes again under its name, entry
// names that cut to one name, damaged packages, volumes in any order, names that start
// with dots, programs instead of photos. And the mail window closing while its worker runs.

namespace {

using namespace std::chrono_literals;

const QString kFixtures = QStringLiteral(VEVEZ_FIXTURES_DIR);
const QString kAna = QStringLiteral("ana@example.com");

QByteArray Noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

struct Attachment
{
    QString name;
    QByteArray bytes;
};

// A message from Ana with a text part and the attachments in base64, their names in
// RFC 2231 form as mail programs write names outside ASCII.
QByteArray Message(const QString& text, const QList<Attachment>& attachments)
{
    QByteArray m = "From: Ana <" + kAna.toUtf8() +
                   ">\r\nTo: bruno@example.com\r\nSubject: fotos\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
                   "--B\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                   text.toUtf8() + "\r\n";
    for (const Attachment& a : attachments) {
        m += "--B\r\nContent-Type: application/octet-stream\r\n"
             "Content-Disposition: attachment; filename*=UTF-8''" +
             QUrl::toPercentEncoding(a.name) + "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        const QByteArray b64 = a.bytes.toBase64();
        for (qsizetype i = 0; i < b64.size(); i += 76)
            m += b64.mid(i, 76) + "\r\n";
    }
    return m + "--B--\r\n";
}

// Runs work on a thread of its own and waits for it under a generous ceiling: a filing
// that never ends fails the test instead of hanging the suite (its thread is left behind).
template <typename Result> std::optional<Result> Bounded(const std::function<Result()>& work)
{
    struct State
    {
        std::atomic_bool done = false;
        Result result;
    };
    auto state = std::make_shared<State>();
    std::thread([state, work] {
        state->result = work();
        state->done = true;
    }).detach();
    for (int i = 0; i < 1800 && !state->done; ++i)
        std::this_thread::sleep_for(100ms);
    if (!state->done)
        return std::nullopt;
    return state->result;
}

class MailFilingTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_mailfiling";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
            QApplication::setQuitOnLastWindowClosed(false);
        }
        // The trash of the deletions lives in the test's folder; no desktop keyring here.
        qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
        QDir().mkpath(path(QStringLiteral("data")));
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QDir().mkpath(path(QStringLiteral("drop")));
        QDir().mkpath(vevez::TempFolder(home()));
        QString error;
        ASSERT_TRUE(mCatalogue.open(path(QStringLiteral("b/vevez.db")), &error))
            << error.toStdString();
    }
    void TearDown() override
    {
        if (mServer.state() != QProcess::NotRunning) {
            mServer.kill();
            mServer.waitForFinished();
        }
    }

    QString home() const { return path(QStringLiteral("b")); }
    // Where refused packages are put aside once named.
    QString refusedFolder() const { return path(QStringLiteral("b/tmpdir/recusados")); }

    // The server over the messages of the folder "drop"; false when it does not start.
    bool startServer(const QStringList& extra = {})
    {
        mServer.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{QStringLiteral(VEVEZ_SHARING_TESTS_DIR "/broken_pop3.py"),
                                  QStringLiteral("--maildrop"), path(QStringLiteral("drop"))} +
                          extra);
        if (!mServer.waitForReadyRead(20000))
            return false;
        mPort = mServer.readLine().trimmed().mid(6).toInt();
        return mPort > 0;
    }
    // Messages are read in the order of their names.
    void deliver(const QString& name, const QByteArray& message)
    {
        write(QStringLiteral("drop/") + name, message);
    }
    vevez::MailServer server() const
    {
        return {QStringLiteral("127.0.0.1"), mPort, QStringLiteral("bruno"), QStringLiteral("x"),
                10};
    }
    // Lists the mailbox and reads every message, deleting it.
    vevez::ReadOutcome readAll()
    {
        QList<vevez::MailboxRow> rows;
        QString error;
        EXPECT_TRUE(vevez::ListMailbox(server(), {}, home(), &rows, &error)) << error.toStdString();
        QList<vevez::MailChoice> choices;
        for (const vevez::MailboxRow& r : std::as_const(rows))
            choices.append({r.number, r.uid, r.size, true, false});
        return vevez::ReadAndFileMail(server(), choices, true, home(), mCatalogue.database());
    }
    int ana()
    {
        QSqlQuery q = vevez::RunQuery(
            mCatalogue.database(),
            QStringLiteral("SELECT StarNumber FROM PastasPartilhadas WHERE Morada = ?"), {kAna});
        return q.next() ? q.value(0).toInt() : -1;
    }
    QStringList rows(int contact)
    {
        QStringList files;
        QSqlQuery q = vevez::RunQuery(
            mCatalogue.database(),
            QStringLiteral("SELECT file, comment FROM FavoritasPart WHERE user = ? ORDER BY file"),
            {contact});
        while (q.next())
            files << q.value(0).toString() + u'|' + q.value(1).toString().trimmed();
        return files;
    }
    // A package of the given entries, made by Python's zip module (names no file on disk
    // could carry).
    QByteArray zip(const QList<Attachment>& entries)
    {
        QStringList args{
            QStringLiteral("-c"),
            QStringLiteral("import sys, zipfile\n"
                           "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                           "for i in range(2, len(sys.argv), 2):\n"
                           "    z.write(sys.argv[i + 1], sys.argv[i])\n"
                           "z.close()\n"),
            path(QStringLiteral("made.zip"))};
        for (int i = 0; i < entries.size(); ++i)
            args << entries[i].name << write(QStringLiteral("entry%1").arg(i), entries[i].bytes);
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), args);
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return read(path(QStringLiteral("made.zip")));
    }
    // The files of the folder, hidden ones too, in code point order.
    static QStringList filesIn(const QString& folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }
    static int mentions(const QStringList& problems, const QString& text)
    {
        return int(std::count_if(problems.begin(), problems.end(),
                                 [&](const QString& p) { return p.contains(text); }));
    }

    vevez::Catalogue mCatalogue;
    QProcess mServer;
    int mPort = 0;
};

// A photo received at full size, then under the same name as a reduced copy in a package,
// then the first one again; and a song that comes twice with other contents. Nothing is
// replaced: the newcomer takes a numbered name and a row of its own; the same file
// received again is kept once, with one row carrying the newer message.
TEST_F(MailFilingTest, AReceivedFileNeverReplacesAnother)
{
    ASSERT_TRUE(startServer());
    const QByteArray full = read(kFixtures + QStringLiteral("/Reagan.jpg"));
    const QByteArray reduced = read(kFixtures + QStringLiteral("/IMGP0006-min.jpg"));
    ASSERT_FALSE(full.isEmpty());
    ASSERT_NE(full, reduced);
    const QString source = write(QStringLiteral("src/IMG_0001.jpg"), reduced);
    QStringList parts;
    QString error;
    ASSERT_TRUE(
        vevez::WriteZipPackage(source, path(QStringLiteral("src/p.ZIP")), -1, &parts, &error));
    deliver(QStringLiteral("1"),
            Message(QStringLiteral("grande"), {{QStringLiteral("IMG_0001.jpg"), full},
                                               {QStringLiteral("canção.mp3"), Noise(4096, 1)}}));
    deliver(QStringLiteral("2"),
            Message(QStringLiteral("pequena"),
                    {{vevez::PackageName(kAna, 1), read(path(QStringLiteral("src/p.ZIP")))},
                     {QStringLiteral("canção.mp3"), Noise(4096, 2)}}));
    deliver(QStringLiteral("3"),
            Message(QStringLiteral("outra vez"), {{QStringLiteral("IMG_0001.jpg"), full}}));

    const vevez::ReadOutcome outcome = readAll();
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.filing.problems.isEmpty())
        << outcome.filing.problems.join(u'\n').toStdString();
    const int n = ana();
    ASSERT_GT(n, 0);
    const QString folder = vevez::ContactFolder(home(), n);
    EXPECT_EQ(filesIn(folder),
              (QStringList{QStringLiteral("IMG_0001 (2).jpg"), QStringLiteral("IMG_0001.jpg")}));
    EXPECT_EQ(read(folder + QStringLiteral("/IMG_0001.jpg")), full);
    EXPECT_EQ(read(folder + QStringLiteral("/IMG_0001 (2).jpg")), reduced);
    const QString sound = vevez::ContactSoundFolder(home(), n);
    EXPECT_EQ(read(sound + QStringLiteral("/canção.mp3")), Noise(4096, 1));
    EXPECT_EQ(read(sound + QStringLiteral("/canção (2).mp3")), Noise(4096, 2));
    EXPECT_EQ(rows(n), (QStringList{QStringLiteral("IMG_0001 (2).jpg|pequena"),
                                    QStringLiteral("IMG_0001.jpg|outra vez")}));
    EXPECT_EQ(vevez::ListReceivedPhotos(mCatalogue.database(), n).size(), 2);
}

// Two entries whose names cut to the same 255 bytes (in ASCII and in two-byte letters):
// each gets a name of its own within the limit, the reading ends, and nothing stays
// behind to be read again.
TEST_F(MailFilingTest, EntriesWhoseNamesCutToOneNameAreBothFiled)
{
    ASSERT_TRUE(startServer());
    const QByteArray one = read(kFixtures + QStringLiteral("/Reagan.jpg"));
    const QByteArray two = read(kFixtures + QStringLiteral("/IMGP0006-min.jpg"));
    const QList<std::pair<QString, QString>> names = {
        {QString(296, u'A') + QStringLiteral(".jpg"), QString(296, u'A') + QStringLiteral("B.jpg")},
        {QString(200, u'é') + QStringLiteral(".jpg"), QString(200, u'é') + QStringLiteral("x.jpg")},
    };
    for (int i = 0; i < names.size(); ++i)
        deliver(QString::number(i),
                Message(QStringLiteral("longos"),
                        {{vevez::PackageName(kAna, i + 1),
                          zip({{names[i].first, one}, {names[i].second, two}})}}));

    const auto outcome = Bounded<vevez::ReadOutcome>([this] {
        vevez::ReadOutcome o = readAll();
        mCatalogue.closeThreadConnection();
        return o;
    });
    ASSERT_TRUE(outcome.has_value()) << "the reading never ended";
    ASSERT_TRUE(outcome->ok) << outcome->error.toStdString();
    EXPECT_TRUE(outcome->filing.problems.isEmpty())
        << outcome->filing.problems.join(u'\n').toStdString();
    ASSERT_EQ(outcome->filing.photos.size(), 4);
    QSet<QString> distinct;
    for (const QString& photo : outcome->filing.photos) {
        const QString name = QFileInfo(photo).fileName();
        EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QStringLiteral(".jpg"))) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(photo)) << photo.toStdString();
        distinct.insert(name);
    }
    EXPECT_EQ(distinct.size(), 4);
    EXPECT_EQ(vevez::ListReceivedPhotos(mCatalogue.database(), ana()).size(), 4);
    EXPECT_TRUE(QDir(vevez::TempFolder(home())).entryList(QDir::Files).isEmpty());

    const auto again = Bounded<vevez::ReadOutcome>([this] {
        vevez::ReadOutcome o = readAll();
        mCatalogue.closeThreadConnection();
        return o;
    });
    ASSERT_TRUE(again.has_value()) << "the next reading never ended";
    EXPECT_TRUE(again->filing.photos.isEmpty());
}

// A damaged package and one that is no zip at all are each named once, put aside in
// tmpdir/recusados and not named again; a set whose last part came first is filed without
// a word. What was put aside more than 30 days ago is removed.
TEST_F(MailFilingTest, RefusedPackagesAreNamedOnceAndPutAside)
{
    ASSERT_TRUE(startServer());
    const QString photo = write(QStringLiteral("src/foto.jpg"), Noise(100 * 1024, 3));
    QStringList parts;
    QString error;
    ASSERT_TRUE(
        vevez::WriteZipPackage(photo, path(QStringLiteral("src/d.ZIP")), -1, &parts, &error));
    QByteArray damaged = read(path(QStringLiteral("src/d.ZIP")));
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x40);
    const QString song = write(QStringLiteral("src/música.mp3"), Noise(200 * 1024, 4));
    ASSERT_TRUE(vevez::WriteZipPackage(song,
                                       path(QStringLiteral("src/[VEVEZ]{ana@example.com}_3.ZIP")),
                                       64 * 1024, &parts, &error));
    ASSERT_EQ(parts.size(), 4);
    const QString bad1 = vevez::PackageName(kAna, 1);
    const QString bad2 = vevez::PackageName(kAna, 2);
    deliver(QStringLiteral("1"), Message(QStringLiteral("a"), {{bad1, damaged}}));
    deliver(QStringLiteral("2"), Message(QStringLiteral("b"), {{bad2, QByteArray(5000, 'x')}}));
    // The last part first, then the volumes in reverse.
    for (int i = 0; i < 4; ++i)
        deliver(QStringLiteral("3%1").arg(i),
                Message(QStringLiteral("c"),
                        {{QFileInfo(parts[3 - i]).fileName(), read(parts[3 - i])}}));

    vevez::ReadOutcome outcome = readAll();
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    const QStringList& problems = outcome.filing.problems;
    EXPECT_EQ(problems.size(), 2) << problems.join(u'\n').toStdString();
    EXPECT_EQ(mentions(problems, bad1), 1) << problems.join(u'\n').toStdString();
    EXPECT_EQ(mentions(problems, bad2), 1) << problems.join(u'\n').toStdString();
    EXPECT_EQ(mentions(problems, QStringLiteral("Falta")), 0) << problems.join(u'\n').toStdString();
    ASSERT_EQ(outcome.filing.music.size(), 1);
    EXPECT_EQ(read(outcome.filing.music[0]), read(song));
    EXPECT_TRUE(QDir(vevez::TempFolder(home())).entryList(QDir::Files).isEmpty());
    const QString aside = refusedFolder();
    EXPECT_EQ(filesIn(aside), (QStringList{bad1, bad2}));
    EXPECT_EQ(outcome.filing.putAside.size(), 2);

    outcome = readAll();
    EXPECT_TRUE(outcome.filing.problems.isEmpty())
        << outcome.filing.problems.join(u'\n').toStdString();

    // Put aside 31 and 29 days ago: the first goes, the second stays.
    for (const auto& [name, days] : {std::pair{bad1, 31}, std::pair{bad2, 29}}) {
        QFile f(QDir(aside).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-days),
                                  QFileDevice::FileModificationTime));
    }
    readAll();
    EXPECT_EQ(filesIn(aside), QStringList{bad2});
}

// A set missing a volume, and volumes whose last part never came, wait without a word;
// after a week since their newest part they are named once and put aside.
TEST_F(MailFilingTest, AnIncompleteSetWaitsQuietlyThenIsNamedOnce)
{
    ASSERT_TRUE(startServer());
    const QString song = write(QStringLiteral("src/música.mp3"), Noise(200 * 1024, 5));
    QStringList parts;
    QString error;
    ASSERT_TRUE(vevez::WriteZipPackage(song,
                                       path(QStringLiteral("src/[VEVEZ]{ana@example.com}_1.ZIP")),
                                       64 * 1024, &parts, &error));
    ASSERT_EQ(parts.size(), 4);
    QStringList orphans;
    ASSERT_TRUE(vevez::WriteZipPackage(song,
                                       path(QStringLiteral("src/[VEVEZ]{ana@example.com}_2.ZIP")),
                                       64 * 1024, &orphans, &error));
    deliver(QStringLiteral("1"),
            Message(QStringLiteral("a"), {{QFileInfo(parts[0]).fileName(), read(parts[0])}}));
    deliver(QStringLiteral("2"),
            Message(QStringLiteral("a"), {{QFileInfo(parts[3]).fileName(), read(parts[3])}}));
    deliver(QStringLiteral("3"),
            Message(QStringLiteral("b"), {{QFileInfo(orphans[0]).fileName(), read(orphans[0])}}));

    for (int round = 0; round < 2; ++round) {
        const vevez::ReadOutcome outcome = readAll();
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.filing.problems.isEmpty())
            << outcome.filing.problems.join(u'\n').toStdString();
        EXPECT_EQ(filesIn(vevez::TempFolder(home())).size(), 3);
    }
    for (const QString& name : QDir(vevez::TempFolder(home())).entryList(QDir::Files)) {
        QFile f(QDir(vevez::TempFolder(home())).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-8),
                                  QFileDevice::FileModificationTime));
    }
    const vevez::ReadOutcome late = readAll();
    const QStringList& problems = late.filing.problems;
    EXPECT_EQ(problems.size(), 2) << problems.join(u'\n').toStdString();
    EXPECT_EQ(mentions(problems, QStringLiteral("Falta o volume 2")), 1)
        << problems.join(u'\n').toStdString();
    EXPECT_EQ(
        mentions(problems,
                 QStringLiteral("O último volume do pacote \"[VEVEZ]{ana@example.com}_2.ZIP\"")),
        1)
        << problems.join(u'\n').toStdString();
    EXPECT_TRUE(QDir(vevez::TempFolder(home())).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(filesIn(refusedFolder()).size(), 3);
    EXPECT_TRUE(readAll().filing.problems.isEmpty());
}

// Photos whose names start with dots or hold several: each is kept under a name that is
// not hidden, recorded under that same name, listed, found with its message and deleted
// from the program. Programs sent as attachments are removed and named once.
TEST_F(MailFilingTest, WhatIsRecordedIsWhatIsOnDisk)
{
    ASSERT_TRUE(startServer());
    const QByteArray jpeg = read(kFixtures + QStringLiteral("/Reagan.jpg"));
    const QByteArray raw = read(kFixtures + QStringLiteral("/CanonRaw.cr2"));
    ASSERT_FALSE(raw.isEmpty());
    deliver(QStringLiteral("1"),
            Message(QStringLiteral("soltas"), {{QStringLiteral("...jpg"), jpeg},
                                               {QStringLiteral(".._.._x.jpg"), jpeg + "1"},
                                               {QStringLiteral("a.b.c.jpg"), jpeg + "2"},
                                               {QStringLiteral("IMG_0001.CR2"), raw},
                                               {QStringLiteral("IMG_0001.jpg"), jpeg + "3"},
                                               {QStringLiteral("foto.exe"), "MZ"},
                                               {QStringLiteral("ferias.jpg.exe"), "MZ"},
                                               {QStringLiteral("canção.mp3.exe"), "MZ"}}));
    deliver(QStringLiteral("2"), Message(QStringLiteral("no pacote"),
                                         {{vevez::PackageName(kAna, 1),
                                           zip({{QStringLiteral("....jpg"), jpeg + "4"},
                                                {QStringLiteral("d.e.jpg"), jpeg + "5"}})}}));

    const vevez::ReadOutcome outcome = readAll();
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    const QStringList& problems = outcome.filing.problems;
    EXPECT_EQ(problems.size(), 3) << problems.join(u'\n').toStdString();
    for (const char* refused : {"\"foto.exe\"", "\"ferias.jpg.exe\"", "\"canção.mp3.exe\""})
        EXPECT_EQ(mentions(problems, QString::fromUtf8(refused)), 1)
            << refused << ": " << problems.join(u'\n').toStdString();
    EXPECT_TRUE(filesIn(vevez::TempFolder(home())).isEmpty())
        << filesIn(vevez::TempFolder(home())).join(u' ').toStdString();

    const int n = ana();
    const QString folder = vevez::ContactFolder(home(), n);
    QStringList onDisk = filesIn(folder);
    EXPECT_EQ(onDisk.size(), 7) << onDisk.join(u'|').toStdString();
    for (const QString& name : std::as_const(onDisk))
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
    const QList<vevez::ReceivedPhoto> listed = vevez::ListReceivedPhotos(mCatalogue.database(), n);
    QStringList shown;
    for (const vevez::ReceivedPhoto& p : listed) {
        shown << p.diskName;
        EXPECT_EQ(p.recorded, p.diskName);
        EXPECT_EQ(vevez::ReceivedComment(mCatalogue.database(), n, p.diskName).trimmed(),
                  p.comment.trimmed());
        EXPECT_FALSE(p.comment.trimmed().isEmpty()) << p.diskName.toStdString();
    }
    shown.sort();
    EXPECT_EQ(shown, onDisk);

    QStringList recorded;
    for (const vevez::ReceivedPhoto& p : listed)
        recorded << p.recorded;
    QStringList notTrashed;
    QString error;
    ASSERT_TRUE(
        vevez::DeleteReceivedFiles(mCatalogue.database(), n, folder, recorded, &notTrashed, &error))
        << error.toStdString();
    EXPECT_TRUE(filesIn(folder).isEmpty()) << filesIn(folder).join(u'|').toStdString();
    EXPECT_TRUE(rows(n).isEmpty());
}

// Rows written before names were recorded as on disk (IMG_0001.CR2 as IMG_0001.JPG with
// ".CR2") take their disk name when the catalogue is opened: the CR2 and the JPG of one
// name are two rows, each found with its own message and deleted alone.
TEST_F(MailFilingTest, OlderRowsTakeTheirNameOnDisk)
{
    const QString folder = vevez::ContactFolder(home(), 4);
    write(QStringLiteral("b/Shared/4/IMG_0001.CR2"), "raw");
    write(QStringLiteral("b/Shared/4/IMG_0001.jpg"), "jpeg");
    {
        const QSqlDatabase db = mCatalogue.database();
        for (const auto& [extension, comment] :
             {std::pair{".CR2", "a raw"}, std::pair{".JPG", "a jpeg"}})
            ASSERT_TRUE(vevez::Exec(
                db,
                QStringLiteral("INSERT INTO FavoritasPart (user, file, received, "
                               "extension, localpath, comment) VALUES (4, "
                               "'IMG_0001.JPG', 1, ?, ?, ?)"),
                {QString::fromLatin1(extension), folder, QString::fromLatin1(comment)}));
        ASSERT_TRUE(vevez::Exec(db, QStringLiteral("PRAGMA user_version = 4"), {}));
    }
    mCatalogue.closeThreadConnection();
    vevez::Catalogue again;
    QString error;
    ASSERT_TRUE(again.open(path(QStringLiteral("b/vevez.db")), &error)) << error.toStdString();
    {
        const QSqlDatabase db = again.database();
        EXPECT_EQ(vevez::ReceivedComment(db, 4, QStringLiteral("IMG_0001.CR2")),
                  QStringLiteral("a raw"));
        EXPECT_EQ(vevez::ReceivedComment(db, 4, QStringLiteral("IMG_0001.jpg")),
                  QStringLiteral("a jpeg"));
        ASSERT_EQ(vevez::ListReceivedPhotos(db, 4).size(), 2);
        ASSERT_TRUE(vevez::DeleteReceivedFiles(db, 4, folder, {QStringLiteral("IMG_0001.JPG")},
                                               nullptr, &error));
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/IMG_0001.jpg")));
        const QList<vevez::ReceivedPhoto> left = vevez::ListReceivedPhotos(db, 4);
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(left[0].diskName, QStringLiteral("IMG_0001.CR2"));
    }
    again.closeThreadConnection();
}

// "Sair" while the worker waits on a server that has stopped sending: the click returns at
// once, the window says it is finishing and closes when the worker has stopped; the
// message stays on the server and nothing of it is kept.
TEST_F(MailFilingTest, TheMailWindowClosesWithoutWaitingForItsWorker)
{
    deliver(QStringLiteral("1"), Message(QStringLiteral("lenta"),
                                         {{QStringLiteral("grande.jpg"), Noise(512 * 1024, 6)}}));
    ASSERT_TRUE(startServer({QStringLiteral("--stall-retr")}));
    const QString ini = QDir(home()).filePath(QStringLiteral("VEVEZ.INI"));
    for (const auto& [key, value] : {std::pair{"POP3Server", QStringLiteral("127.0.0.1")},
                                     std::pair{"POP3Port", QString::number(mPort)},
                                     std::pair{"POP3Username", QStringLiteral("bruno")},
                                     std::pair{"POP3Password", QStringLiteral("x")}})
        ASSERT_TRUE(vevez::WriteSetting(ini, QStringLiteral("Mail"), QLatin1String(key), value));
    QStringList messages;
    vevez::SetSharingMessenger(
        [&](QWidget*, QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            messages << text;
            return QMessageBox::Ok;
        });

    vevez::TFGetMail window(ini, home(), mCatalogue);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.btProcessa->isEnabled() && window.sgMail->rowCount() == 1,
                             30000);
    window.sgMail->item(0, 0)->setCheckState(Qt::Checked);
    window.btProcessa->click();
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += mServer.readAllStandardOutput()).contains("STALLED"), 30000);

    window.btClose->click();
    EXPECT_TRUE(window.isVisible()) << "the close waited for the worker";
    EXPECT_TRUE(window.busy());
    EXPECT_TRUE(window.lbTransfer->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
    EXPECT_FALSE(window.busy());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(filesIn(vevez::TempFolder(home())).isEmpty());
    EXPECT_EQ(filesIn(path(QStringLiteral("drop"))).size(), 1);
    vevez::SetSharingMessenger({});
}

} // namespace
