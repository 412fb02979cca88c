// Keeping links current, measured against peers in the same run:
//   - a folder rename over 100 000 index rows and 10 000 favourites (plus as many rows
//     of sibling folders that must stay) through the catalogue, against the same
//     statements run by the sqlite3 shell on a copy of the same file;
//   - favourite link repair of 1 000 missing favourites over a tree of 100 000 files
//     (finding the missing ones, one walk, the catalogue writes), against one `find`
//     of that tree.
//
// Usage: bench_links [index rows] [files in the tree]   (defaults 100000 and 100000)

#include "catalogue/catalogue.h"
#include "catalogue/linkrepair.h"
#include "catalogue/pathfollow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace vevez;

namespace {

// Times one run of a program fed the given bytes on standard input, with its output discarded; the
// clock starts before the process starts, so start-up cost is part of the figure. Returns seconds,
// or -1 when the program does not finish or exits with a non-zero code.
double RunProgram(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    // The write channel is closed right after the input so the program sees end of input; a shell
    // reading its script from standard input would otherwise keep waiting and waitForFinished(-1)
    // would never return.
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

// Makes an SQL string literal by doubling each single quote and wrapping the text in single
// quotes, so O'Neil becomes 'O''Neil'.
QString Quoted(const QString& text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Fills the catalogue, copies its files for the sqlite3 shell, and times the folder rename both
// ways. Returns false when the catalogue will not open, the rename fails or the wrong number of
// rows moved. A failed shell run only prints a ratio of 0.
bool FolderRename(const QString& work, int rows)
{
    const QString file = work + QStringLiteral("/vevez.db");
    const QString from = QStringLiteral("/bench/Fotos");
    const QString to = QStringLiteral("/bench/Álbum de família");
    {
        Catalogue catalogue;
        QString error;
        if (!catalogue.open(file, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        const QSqlDatabase db = catalogue.database();
        Transaction transaction(db);
        QSqlQuery index(db), favourite(db);
        index.prepare(QStringLiteral("INSERT INTO AuxThumb (path, file) VALUES (?, ?)"));
        favourite.prepare(
            QStringLiteral("INSERT INTO Favoritas (stars, path, file) VALUES (1, ?, ?)"));
        // Rows inside the folder, and as many in a sibling with a longer name.
        for (int i = 0; i < rows; ++i) {
            // Each subfolder takes 500 consecutive rows, so 100 000 rows make the subfolders /0 to
            // /199.
            const QString sub = QStringLiteral("/%1").arg(i / 500);
            const QString name = QStringLiteral("IMG_%1.jpg").arg(i);
            // The sibling /bench/Fotos2 starts with the same characters as the renamed folder, so
            // a plain prefix match would also catch it; its rows must keep their paths.
            for (const QString& base : {from, QString(from + u'2')}) {
                BindAll(index, {QString(base + sub), name});
                index.exec();
                // Every tenth row is also a favourite, so 100 000 rows give 10 000 favourites in
                // each of the two folders.
                if (i % 10 == 0) {
                    BindAll(favourite, {QString(base + sub), name});
                    favourite.exec();
                }
            }
        }
        transaction.commit();
    }
    // The catalogue's scope has ended before the copy. The -wal and -shm files are copied too when
    // they exist, so the shell's copy holds the same rows even where they are not yet in the main
    // file.
    QFile::copy(file, work + QStringLiteral("/shell.db"));
    for (const char* suffix : {"-wal", "-shm"})
        if (QFile::exists(file + QLatin1String(suffix)))
            QFile::copy(file + QLatin1String(suffix), work + "/shell.db" + QLatin1String(suffix));

    // Only the rename call is inside the timing; opening the catalogue is not.
    double ours = 0;
    {
        Catalogue catalogue;
        QString error;
        catalogue.open(file, &error);
        QElapsedTimer clock;
        clock.start();
        if (!RenameFolderInCatalogue(catalogue.database(), from, to, FollowAll, &error)) {
            std::fprintf(stderr, "rename failed: %s\n", qPrintable(error));
            return false;
        }
        ours = clock.nsecsElapsed() / 1e9;
        // Exactly rows paths must now sit under the new name: the folder's own rows moved and the
        // sibling's stayed.
        QSqlQuery check = RunQuery(
            catalogue.database(), QStringLiteral("SELECT count(*) FROM AuxThumb WHERE path LIKE ?"),
            {QString(to + QStringLiteral("/%"))});
        check.next();
        if (check.value(0).toInt() != rows) {
            std::fprintf(stderr, "rename moved %d rows, not %d\n", check.value(0).toInt(), rows);
            return false;
        }
    }
    // The same three statements, values written in, in one transaction.
    const auto values = InsideFolderValues(from);
    // Matches the folder's own path, or a path in the half-open range from values[1] up to but not
    // including values[2], using the three values the catalogue's own rename works with.
    const QString where = QStringLiteral("(path = %1 OR (path >= %2 AND path < %3))")
                              .arg(Quoted(values[0].toString()), Quoted(values[1].toString()),
                                   Quoted(values[2].toString()));
    QString script = QStringLiteral("BEGIN;\n");
    // substr counts characters, so the prefix length comes from UCS-4 code points and not UTF-16
    // units. "/bench/Fotos" has 12, so "/bench/Fotos/3" keeps substr(path, 13) = "/3" and becomes
    // "/bench/Álbum de família/3". Only AuxThumb gets OR REPLACE.
    for (const char* table : {"AuxThumb", "Favoritas", "FavoritasMusic"})
        script +=
            QStringLiteral("UPDATE %1 %2 SET path = %3 || substr(path, %4) WHERE %5;\n")
                .arg(qstrcmp(table, "AuxThumb") == 0 ? "OR REPLACE" : "", QLatin1String(table),
                     Quoted(to), QString::number(from.toUcs4().size() + 1), where);
    script += QStringLiteral("COMMIT;\n");
    const double shell = RunProgram(QStringLiteral("sqlite3"), {work + QStringLiteral("/shell.db")},
                                    script.toUtf8());
    std::printf("folder rename: %d index rows + %d favourites (and as many in a sibling)\n", rows,
                rows / 10);
    std::printf("  catalogue %.3f s, sqlite3 shell %.3f s, ratio %.2f (limit 2.0; "
                "absolute limit 0.5 s)\n",
                ours, shell, shell > 0 ? ours / shell : 0.0);
    return true;
}

// Builds an empty-file tree root/<i/10000>/<i/100>/P<i>.jpg, so 100 000 files fill 10 top folders
// holding 1 000 folders of 100 files each. It then times finding the missing favourites, the walk
// and the writes.
bool LinkRepair(const QString& work, int files)
{
    const QString root = work + QStringLiteral("/tree");
    const int perFolder = 100;
    for (int i = 0; i < files; ++i) {
        const QString folder =
            QStringLiteral("%1/%2/%3").arg(root).arg(i / 10000).arg(i / perFolder);
        // The folder only changes when i reaches a multiple of 100, so creating it there is enough
        // for the next 100 files.
        if (i % perFolder == 0)
            QDir().mkpath(folder);
        QFile out(QStringLiteral("%1/P%2.jpg").arg(folder).arg(i));
        out.open(QIODevice::WriteOnly);
    }
    Catalogue catalogue;
    QString error;
    catalogue.open(work + QStringLiteral("/repair.db"), &error);
    const QSqlDatabase db = catalogue.database();
    {
        Transaction transaction(db);
        QSqlQuery favourite(db);
        favourite.prepare(
            QStringLiteral("INSERT INTO Favoritas (stars, path, file) VALUES (1, ?, ?)"));
        const int missing = 1000;
        for (int m = 0; m < missing; ++m) {
            // Spread over the whole tree, so the walk cannot end early.
            const int i = int((qint64(m) * files) / missing) + (files / missing) - 1;
            BindAll(favourite,
                    {QStringLiteral("/gone/%1").arg(m), QStringLiteral("P%1.jpg").arg(i)});
            favourite.exec();
        }
        transaction.commit();
    }
    // The walk and find both read the tree warm.
    RunProgram(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f")}, {});
    const double find = RunProgram(QStringLiteral("find"),
                                   {root, QStringLiteral("-type"), QStringLiteral("f")}, {});
    QElapsedTimer clock;
    clock.start();
    const QList<MissingLink> missing = FindMissingLinks(db, RepairPass::Photos);
    // The names go into a set, so favourites that share a file name are looked up once.
    QSet<QString> names;
    for (const MissingLink& link : missing)
        names.insert(link.file);
    const QHash<QString, QString> found = FindFirstMatches(root, names, [](const QString&) {});
    RepairResult result;
    ApplyLinkRepair(db, RepairPass::Photos, missing, found, false, &result);
    const double ours = clock.nsecsElapsed() / 1e9;
    std::printf("link repair: %lld missing favourites over a tree of %d files\n",
                qlonglong(missing.size()), files);
    std::printf("  repair %.3f s (found %d), find %.3f s, ratio %.2f (limit 2.0)\n", ours,
                result.found, find, find > 0 ? ours / find : 0.0);
    // Succeeds only when every missing favourite was found in the tree.
    return result.found == missing.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi turns a non-numeric argument into 0.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int files = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    // The link repair only runs when the folder rename succeeded; both use the same temporary
    // folder with different database files.
    const bool ok = FolderRename(work.path(), rows) && LinkRepair(work.path(), files);
    return ok ? 0 : 1;
}
