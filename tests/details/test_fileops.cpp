// Copy, cut, paste, export, trash, external editor and wallpaper on real files, with
// the photo index following.

#include "browse/fileops/fileops.h"
#include "browse/fileops/transferjob.h"
#include "catalogue/catalogue.h"
#include "platform/wallpaper.h"
#include "support/tempdir.h"
#include "support/trashhome.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

using namespace vevez;

namespace {

// Each test gets a catalogue on a fresh database in the temp folder. Destino is created up front;
// Origem appears when the first photo is written into it.
class FileOpsTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(mCatalogue.open(path(QStringLiteral("vevez.db")), &error))
            << error.toStdString();
        mOrigem = path(QStringLiteral("Origem"));
        mDestino = path(QStringLiteral("Destino"));
        QDir().mkpath(mDestino);
    }

    // A photo on disk with its index row, as the browser leaves it.
    QString photo(const QString& name, const char* fixture = "Reagan.jpg")
    {
        const QString file = write(QStringLiteral("Origem/") + name, FixtureBytes(fixture));
        const QFileInfo info(file);
        // The row stores the folder and the file name separately, the modification time as text,
        // the size, a placeholder thumbnail and a model. The model lets a moved row be recognised
        // at its new path.
        Exec(mCatalogue.database(),
             QStringLiteral("INSERT INTO AuxThumb (path, file, time, size, thumb, EXIF_Model)"
                            " VALUES (?, ?, ?, ?, ?, ?)"),
             {info.absolutePath(), info.fileName(), FileTimeText(info.lastModified()), info.size(),
              QByteArray("thumb"), QStringLiteral("NIKON D1X")});
        return file;
    }

    // The index rows of a file: (time, model) per row.
    QStringList rowsOf(const QString& file)
    {
        const QFileInfo info(file);
        QSqlQuery query = RunQuery(mCatalogue.database(),
                                   QStringLiteral("SELECT time, EXIF_Model FROM AuxThumb"
                                                  " WHERE path = ? AND file = ?"),
                                   {info.absolutePath(), info.fileName()});
        // Each row becomes "time|model". Duplicate rows stay separate entries, so size checks
        // catch a row that was doubled.
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString() + u'|' + query.value(1).toString();
        return rows;
    }

    QString expectedRow(const QString& file) const
    {
        // The expected time comes from the file as it is now on disk, so a match shows the row
        // agrees with the file.
        return FileTimeText(QFileInfo(file).lastModified()) + QStringLiteral("|NIKON D1X");
    }

    Catalogue mCatalogue;
    QString mOrigem;
    QString mDestino;
};

} // namespace

TEST_F(FileOpsTest, CutAndPasteMovesFilesAndTheirRows)
{
    const QStringList files{photo(QStringLiteral("férias_ção.jpg")),
                            photo(QStringLiteral("d'avó.jpg"))};
    const TransferReport report =
        PasteFiles(mCatalogue.database(), {MarkMode::Move, files}, mDestino, nullptr);
    EXPECT_TRUE(report.ok()) << report.message().toStdString();
    EXPECT_EQ(report.done, 2);
    for (const QString& file : files) {
        const QString moved = QDir(mDestino).filePath(QFileInfo(file).fileName());
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(read(moved), FixtureBytes("Reagan.jpg"));
        EXPECT_TRUE(rowsOf(file).isEmpty());
        // The old path has lost its row, and the new path has exactly one, carrying the model and
        // the moved file's time.
        EXPECT_EQ(rowsOf(moved), QStringList{expectedRow(moved)});
    }
}

// Pasting twice asks before replacing; the copy keeps the source's time, so the row
// that follows it stays valid; a copy onto itself gets a free name.
TEST_F(FileOpsTest, CopyPastedTwiceAsksBeforeReplacing)
{
    const QString source = photo(QStringLiteral("IMG 0001.jpg"));
    const MarkedFiles marked{MarkMode::Copy, {source}};
    const QString copy = QDir(mDestino).filePath(QStringLiteral("IMG 0001.jpg"));

    ASSERT_EQ(PasteFiles(mCatalogue.database(), marked, mDestino, nullptr).done, 1);
    // The copy keeps the source's modification time, which is what keeps the copied row's time
    // valid.
    EXPECT_EQ(QFileInfo(copy).lastModified(), QFileInfo(source).lastModified());
    EXPECT_EQ(rowsOf(copy), QStringList{expectedRow(copy)});
    EXPECT_EQ(rowsOf(source), QStringList{expectedRow(source)});

    // The destination now differs from the source; Skip keeps it, Replace takes the source.
    write(QStringLiteral("Destino/IMG 0001.jpg"), "other picture");
    struct Case
    {
        ReplaceAnswer answer;
        QByteArray expected;
        int done, skipped;
        bool cancelled;
    };
    // Skip keeps the destination and counts as skipped. Cancel counts as neither done nor skipped
    // and sets cancelled. Replace copies the source. Replace comes last because it restores the
    // source's bytes, which the two earlier cases would otherwise not see as a clash.
    const Case cases[] = {
        {ReplaceAnswer::Skip, "other picture", 0, 1, false},
        {ReplaceAnswer::Cancel, "other picture", 0, 0, true},
        {ReplaceAnswer::Replace, FixtureBytes("Reagan.jpg"), 1, 0, false},
    };
    for (const Case& c : cases) {
        int asked = 0;
        const TransferReport report = PasteFiles(mCatalogue.database(), marked, mDestino,
                                                 [&](const QString&, const QString& to) {
                                                     ++asked;
                                                     EXPECT_EQ(to, copy);
                                                     return c.answer;
                                                 });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(read(copy), c.expected);
        EXPECT_EQ(report.done, c.done);
        EXPECT_EQ(report.skipped, c.skipped);
        EXPECT_EQ(report.cancelled, c.cancelled);
    }
    // The replaced copy still has one row, not a second one.
    EXPECT_EQ(rowsOf(copy).size(), 1);

    // Pasting into the source's own folder asks nothing and inserts " (cópia)" before the
    // extension.
    ASSERT_EQ(PasteFiles(mCatalogue.database(), marked, mOrigem, nullptr).done, 1);
    EXPECT_EQ(read(QDir(mOrigem).filePath(QStringLiteral("IMG 0001 (cópia).jpg"))),
              FixtureBytes("Reagan.jpg"));
}

TEST_F(FileOpsTest, VanishedFilesAndUnwritableDestinationsAreReported)
{
    const QString present = photo(QStringLiteral("a.jpg"));
    const QString gone = photo(QStringLiteral("b.jpg"));
    // The file is deleted but its row stays, as the browser would have left it.
    QFile::remove(gone);

    // A paste names the vanished file and still copies the other one.
    const TransferReport paste =
        PasteFiles(mCatalogue.database(), {MarkMode::Copy, {gone, present}}, mDestino, nullptr);
    EXPECT_EQ(paste.done, 1);
    ASSERT_EQ(paste.errors.size(), 1);
    EXPECT_TRUE(paste.errors[0].contains(QStringLiteral("já não existe")));

    // An export leaves vanished files out; the kernel refuses new files under /proc.
    const TransferReport export1 =
        ExportFiles(mCatalogue.database(), {gone, present}, QStringLiteral("/proc/self"), nullptr);
    EXPECT_EQ(export1.done, 0);
    ASSERT_EQ(export1.errors.size(), 1);
    EXPECT_TRUE(
        export1.message().startsWith(QStringLiteral("Alguns ficheiros não foram copiados")));
    // A destination folder that does not exist is reported as such.
    EXPECT_TRUE(
        ExportFiles(mCatalogue.database(), {present}, path(QStringLiteral("nenhuma")), nullptr)
            .errors.value(0)
            .contains(QStringLiteral("não existe")));
}

// A destination that runs out of room mid-copy (a file-size limit makes the kernel
// refuse the write, also for root) leaves the old destination file as it was.
TEST_F(FileOpsTest, FullDestinationKeepsTheOldFileAndLeavesNoPartialCopy)
{
    const QString source = photo(QStringLiteral("grande.jpg"), "canon_hdr_NO.jpg");
    write(QStringLiteral("Destino/grande.jpg"), "old copy");

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of killing the
    // process. The 64 KiB limit is below the size of this fixture.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const TransferReport report =
        ExportFiles(mCatalogue.database(), {source}, mDestino,
                    [](const QString&, const QString&) { return ReplaceAnswer::Replace; });
    // Both the limit and the signal are restored right after the call, before any check, so later
    // writes in the test run without the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(report.done, 0);
    EXPECT_EQ(report.errors.size(), 1);
    EXPECT_EQ(read(QDir(mDestino).filePath(QStringLiteral("grande.jpg"))), QByteArray("old copy"));
    // The Hidden flag also counts dot-named files, so a temporary file left behind by the copy
    // would show up here.
    EXPECT_EQ(QDir(mDestino).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A new account has no ~/.local/share: the trash is made there, and nothing lands in
// the folder the program was started from. Files already gone only lose their row.
TEST_F(FileOpsTest, TrashGoesToTheHomeTrashOfANewAccountAndRowsFollowTheFiles)
{
    TrashSurroundings surroundings;
    surroundings.newAccount(path(QStringLiteral("conta")), path(QStringLiteral("arranque")));

    const QString kept = photo(QStringLiteral("fica.jpg"));
    const QString binned = photo(QStringLiteral("vai embora.jpg"));
    const QString gone = photo(QStringLiteral("já apagada.jpg"));
    QFile::remove(gone);

    // The vanished file loses only its row, so 2 rows are removed while only 1 file is counted as
    // trashed.
    const TrashReport report = SendToTrash(mCatalogue.database(), {binned, gone});
    EXPECT_TRUE(report.errors.isEmpty()) << report.errors.join(u'\n').toStdString();
    EXPECT_EQ(report.rowsRemoved, 2);
    EXPECT_EQ(report.trashed, 1);
    EXPECT_FALSE(QFileInfo::exists(binned));
    const QString trash = path(QStringLiteral("conta/.local/share/Trash"));
    // The trashed file is kept under files/ with its own name, blank included.
    EXPECT_EQ(read(trash + QStringLiteral("/files/vai embora.jpg")), FixtureBytes("Reagan.jpg"));
    ExpectTrashInfo(trash, QStringLiteral("vai embora.jpg"), binned);
    EXPECT_EQ(EntriesBelow(path(QStringLiteral("arranque"))), QStringList());
    EXPECT_TRUE(rowsOf(binned).isEmpty());
    EXPECT_TRUE(rowsOf(gone).isEmpty());
    EXPECT_EQ(rowsOf(kept).size(), 1);
}

// Where no trash can be had the photo stays, and so does its row; the report says why.
TEST_F(FileOpsTest, TrashRefusedKeepsThePhotoAndItsRow)
{
    TrashSurroundings surroundings;
    surroundings.newAccount(path(QStringLiteral("conta")), path(QStringLiteral("arranque")));
    // A plain file stands where a folder would be needed, so a trash under that data home cannot
    // be created.
    write(QStringLiteral("ficheiro"), "a file where a folder should be");
    TrashSurroundings::setDataHome(path(QStringLiteral("ficheiro/share")));

    const QString stays = photo(QStringLiteral("fica.jpg"));
    const TrashReport report = SendToTrash(mCatalogue.database(), {stays});
    EXPECT_EQ(report.trashed, 0);
    EXPECT_EQ(report.rowsRemoved, 0);
    ASSERT_EQ(report.errors.size(), 1);
    EXPECT_TRUE(report.errors[0].startsWith(QStringLiteral("Não foi possível enviar")))
        << report.errors[0].toStdString();
    EXPECT_EQ(read(stays), FixtureBytes("Reagan.jpg"));
    EXPECT_EQ(rowsOf(stays), QStringList{expectedRow(stays)});
    EXPECT_EQ(EntriesBelow(path(QStringLiteral("arranque"))), QStringList());
    // A refused trash leaves nothing behind in the account or in the start folder.
    EXPECT_EQ(EntriesBelow(path(QStringLiteral("conta"))), QStringList());
}

TEST_F(FileOpsTest, ExternalEditorGetsThePathWithBlanksAsOneArgument)
{
    const QString log = path(QStringLiteral("args.txt"));
    // The script writes its argument count and then each argument on a line of its own to the log,
    // so a path split at its blanks would give a count above 1.
    const QString editor =
        write(QStringLiteral("bin/editor"),
              QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1'\n").arg(log).toUtf8());
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString photoPath = photo(QStringLiteral("dia de praia.jpg"));

    QString error;
    ASSERT_TRUE(StartExternalEditor(editor, photoPath, &error)) << error.toStdString();
    QElapsedTimer clock;
    clock.start();
    // The editor runs as a separate process, so the test polls for the two expected lines for up
    // to 10 s.
    while (read(log).count('\n') < 2 && clock.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(QString::fromUtf8(read(log)), QStringLiteral("1\n") + photoPath + u'\n');

    EXPECT_FALSE(StartExternalEditor(path(QStringLiteral("bin/nao-existe")), photoPath, &error));
}

TEST(Wallpaper, NamesCommandsAndUnsupportedDesktop)
{
    // The name is the part before the first dot with ".bmp" added: "a.b.jpg" gives "a.bmp", and a
    // name without an extension just gets ".bmp".
    EXPECT_EQ(WallpaperFileName(QStringLiteral("/f/IMG_0001.JPG")), QStringLiteral("IMG_0001.bmp"));
    EXPECT_EQ(WallpaperFileName(QStringLiteral("/f/praia")), QStringLiteral("praia.bmp"));
    EXPECT_EQ(WallpaperFileName(QStringLiteral("/f/a.b.jpg")), QStringLiteral("a.bmp"));

    const QString picture = QStringLiteral("/home/ana/Fundo do écran/IMG 1.bmp");
    QProcessEnvironment gnome;
    // A colon-separated desktop list that contains GNOME selects gsettings. The picture is passed
    // as a percent-encoded file URL, with blanks as %20 and é as its UTF-8 bytes %C3%A9.
    gnome.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("ubuntu:GNOME"));
    const auto commands = platform::WallpaperCommands(picture, gnome);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0].program, QStringLiteral("gsettings"));
    EXPECT_EQ(commands[0].arguments.last(),
              QStringLiteral("file:///home/ana/Fundo%20do%20%C3%A9cran/IMG%201.bmp"));
    EXPECT_EQ(commands.back().arguments.last(), QStringLiteral("centered"));

    QProcessEnvironment nothing;
    // SetDesktopWallpaper reads the process environment, so both variables are removed to make the
    // desktop unsupported.
    EXPECT_TRUE(platform::WallpaperCommands(picture, nothing).empty());
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    QString error;
    EXPECT_FALSE(platform::SetDesktopWallpaper(picture, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("ambiente de trabalho suportado")));
}

// The worker form: progress per file, the question answered on the job's own thread,
// and a cancel that stops before the next file, never inside one.
TEST_F(FileOpsTest, TransferJobCopiesOnAWorkerAndStopsBetweenFiles)
{
    // Any existing application is reused; the static arguments outlive the one created here.
    static int argc = 1;
    static char name[] = "test_fileops";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);

    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << photo(QStringLiteral("f%1.jpg").arg(i));
    // Only f1 already exists in Destino, so each run asks exactly one question.
    write(QStringLiteral("Destino/f1.jpg"), "older f1");

    struct Case
    {
        bool cancelWhileAsked; // "Cancelar" pressed while the question about f1 is open
        int copied;
    };
    // Without a cancel, all 5 files are copied. With the cancel pressed during f1's question, f0
    // and f1 are completed and f2 is never begun, giving 2.
    for (const Case c : {Case{false, 5}, Case{true, 2}}) {
        // Destino is reset for each case so both start from the same single clash.
        QDir(mDestino).removeRecursively();
        QDir().mkpath(mDestino);
        write(QStringLiteral("Destino/f1.jpg"), "older f1");
        TransferJob job(&mCatalogue);
        QList<Qt::HANDLE> askedOn;
        job.setAsk([&](const QString&, const QString&) {
            // The recorded thread ids show the question is asked on the test's own thread, once
            // per run.
            askedOn << QThread::currentThreadId();
            if (c.cancelWhileAsked)
                job.cancel();
            return ReplaceAnswer::Replace;
        });
        QList<int> steps;
        QObject::connect(&job, &TransferJob::progress, [&](int done, int) { steps << done; });
        QEventLoop loop;
        // The loop ends on finished, or after 30 s through the single-shot timer below.
        QObject::connect(&job, &TransferJob::finished, &loop, &QEventLoop::quit);
        ASSERT_TRUE(job.startExport(files, mDestino));
        // A second start while a transfer is running is refused.
        EXPECT_FALSE(job.startExport(files, mDestino)) << "one transfer at a time";
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();

        // The file under way when the cancel came is completed, the next one not begun.
        EXPECT_EQ(job.report().done, c.copied);
        EXPECT_EQ(job.report().cancelled, c.cancelWhileAsked);
        EXPECT_EQ(QDir(mDestino).entryList(QDir::Files).size(), c.copied);
        EXPECT_EQ(askedOn, QList<Qt::HANDLE>{QThread::currentThreadId()});
        // f1 is replaced in both cases, because the cancel came while its question was open and
        // the file under way is completed.
        EXPECT_EQ(read(QDir(mDestino).filePath(QStringLiteral("f1.jpg"))),
                  FixtureBytes("Reagan.jpg"));
        // Each copy brought its index row along, through the worker's own connection.
        for (int i = 0; i < c.copied; ++i)
            EXPECT_EQ(rowsOf(QDir(mDestino).filePath(QStringLiteral("f%1.jpg").arg(i))).size(), 1);
        // Progress starts at 0. A full run ends at 5, while in the cancelled run the last value is
        // 1, not 2.
        EXPECT_EQ(steps.value(0), 0);
        EXPECT_EQ(steps.last(), c.cancelWhileAsked ? 1 : 5);
    }
}
