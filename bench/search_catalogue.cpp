// Catalogue searches on a generated photo index of 200 000 rows (10 years, 30 camera
// models): the parameter tree, a search with three ticked values, a chart page with the
// three calendars' marks, and a day of 500 photos. Each figure is printed beside the same
// statements run by the sqlite3 shell on the same file in the same run.
//
//   search_catalogue [catalogue file]   (a temporary file when none is given)

#include "benchcorpus.h"
#include "browse/thumbmodel.h"
#include "catalogue/catalogue.h"
#include "search/chronology.h"
#include "search/paramtree.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace vevez;
using namespace vevez::search;

namespace {

// The first kBusyDay generated rows all fall on kBusyDate. The others get random days in the ten
// years from kFirstDay.
constexpr int kRows = 200000;
constexpr int kModels = 30;
constexpr int kBusyDay = 500;
const QDate kFirstDay(2010, 1, 1);
const QString kBusyDate = QStringLiteral("2015-06-13");

// Fills AuxThumb with kRows rows unless it already holds at least that many. So a catalogue file
// named on the command line is filled once and reused on later runs.
bool generate(const Catalogue& catalogue)
{
    QSqlDatabase db = catalogue.database();
    QSqlQuery count(db);
    if (count.exec(QStringLiteral("SELECT count(*) FROM AuxThumb")) && count.next() &&
        count.value(0).toInt() >= kRows)
        return true;
    const QByteArray thumb = bench::SampleThumbnail(160, 120, 80);
    Transaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO AuxThumb (path, file, time, size, thumb, EXIF_Make, EXIF_Model, EXIF_ISO, "
        "EXIF_FNumber, EXIF_ExposureTime, EXIF_FocalLength, EXIF_DateTime, "
        "EXIF_DateTimeOriginal, EXIF_ExifImageWidth, EXIF_ExifImageHeight) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    QRandomGenerator random(42);
    // From 2010-01-01 to 2020-01-01 is 3652 days (two leap years). bounded(days) gives 0 to 3651,
    // so the last possible day is 2019-12-31.
    const int days = int(kFirstDay.daysTo(kFirstDay.addYears(10)));
    static const int isos[] = {100, 200, 400, 800, 1600, 3200};
    static const double apertures[] = {1.8, 2.8, 4.0, 5.6, 8.0, 11.0, 16.0};
    static const double exposures[] = {1.0 / 4000, 1.0 / 1000, 1.0 / 250, 1.0 / 125,
                                       1.0 / 60,   1.0 / 30,   0.5,       2.0};
    for (int i = 0; i < kRows; ++i) {
        const bool busy = i < kBusyDay;
        const int model = int(random.bounded(kModels));
        const QString day =
            busy ? kBusyDate : kFirstDay.addDays(random.bounded(days)).toString(Qt::ISODate);
        // Paths group rows by year and by blocks of 1000 rows. Row 123456 dated in 2013 goes under
        // /fotos/2013/123.
        insert.bindValue(0, QStringLiteral("/fotos/%1/%2").arg(day.left(4)).arg(i / 1000));
        // The file name is the row number zero-padded to six digits, for example IMG_000042.JPG.
        insert.bindValue(1, QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0')));
        insert.bindValue(2, QStringLiteral("2020-01-01T00:00:00.000"));
        insert.bindValue(3, 3000000.0);
        // Only busy-day rows carry a real JPEG thumbnail. Every other row gets a 600-byte filler.
        insert.bindValue(4, busy ? thumb : QByteArray(600, 'x'));
        // Make, model and sizes follow the model number. Model 17 gives Marca 1, Modelo 17 and
        // 3700 × 2700.
        insert.bindValue(5, QStringLiteral("Marca %1").arg(model % 8));
        insert.bindValue(6, QStringLiteral("Modelo %1").arg(model));
        insert.bindValue(7, isos[random.bounded(6)]);
        insert.bindValue(8, apertures[random.bounded(7)]);
        insert.bindValue(9, exposures[random.bounded(8)]);
        insert.bindValue(10, double(18 + random.bounded(180)));
        // Both date columns hold the bare ISO day with no time. So a day's photos match by plain
        // equality on the string, as the busy-day statement below does.
        insert.bindValue(11, day);
        insert.bindValue(12, day);
        insert.bindValue(13, 3000 + 100 * (model % 10));
        insert.bindValue(14, 2000 + 100 * (model % 10));
        // The first failing insert prints the driver's error and stops generation with false.
        if (!insert.exec()) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(insert.lastError().text()));
            return false;
        }
    }
    // finish() releases both prepared statements, so no query is left open on the connection at
    // the commit.
    insert.finish();
    count.finish();
    if (!transaction.commit())
        return false;
    // As a catalogue is found at start: written out of the journal, no statistics yet.
    QSqlQuery checkpoint(db);
    // A TRUNCATE checkpoint copies the write-ahead log into the database file and empties the log.
    // A failure here is only reported.
    if (!checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
        std::fprintf(stderr, "checkpoint: %s\n", qPrintable(checkpoint.lastError().text()));
    return true;
}

// Runs work `runs` times and returns the fastest time in seconds, so a single slow run does not
// set the figure. The default is 3 runs.
double seconds(const std::function<void()>& work, int runs = 3)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        best = std::min(best, double(clock.nsecsElapsed()) / 1e9);
    }
    return best;
}

// The sqlite3 shell on the same file; its start-up is part of the figure it gives.
double shell(const QString& file, const QStringList& statements)
{
    return seconds([&] {
        QProcess process;
        // -batch runs the shell without prompts. The statements go in on stdin, each ending in
        // ";\n". Closing the write channel ends the input, so the shell exits. Its output is read
        // and thrown away.
        process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
        process.waitForStarted();
        process.write((statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n")).toUtf8());
        process.closeWriteChannel();
        process.waitForFinished(-1);
        process.readAllStandardOutput();
    });
}

// A ratio above 1 means ours was slower than the shell. A budget of 0 prints no budget; otherwise
// our time alone is compared and marked ok or OVER.
void report(const char* name, double ours, double peer, double budget)
{
    std::printf("%-44s %8.4f s   sqlite3 shell %8.4f s   ratio %5.2f", name, ours, peer,
                ours / peer);
    if (budget > 0)
        std::printf("   budget %.2f s %s", budget, ours <= budget ? "ok" : "OVER");
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString file =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.filePath(QStringLiteral("vevez.db"));
    Catalogue catalogue;
    QString error;
    // error is filled only by open(). A failure in generate has printed its own message to stderr
    // already.
    if (!catalogue.open(file, &error) || !generate(catalogue)) {
        std::fprintf(stderr, "cannot prepare %s: %s\n", qPrintable(file), qPrintable(error));
        return 1;
    }
    const QSqlDatabase db = catalogue.database();
    std::printf("catalogue: %s, %d rows\n", qPrintable(file), kRows);

    // 1. The parameter tree; the first fill on a new index also gathers its statistics.
    ParameterGroups groups;
    // The first fill is timed once on its own because it also gathers statistics. The second
    // figure is the best of three fills after it.
    const double firstTree = seconds([&] { LoadParameterGroups(db, &groups, nullptr); }, 1);
    const double tree = seconds([&] { LoadParameterGroups(db, &groups, nullptr); });
    std::printf("%-44s %8.4f s\n", "parameter tree, first fill (with statistics)", firstTree);
    QStringList treeStatements;
    // The shell gets one SELECT DISTINCT per group column, in the order the groups were loaded.
    for (const ParameterGroup& group : groups) {
        treeStatements << QStringLiteral("SELECT DISTINCT %1 FROM AuxThumb WHERE %1 IS NOT NULL "
                                         "AND %1<>0 ORDER BY %1")
                              .arg(group.column);
    }
    report("parameter tree (8 groups)", tree, shell(file, treeStatements), 0.3);

    // 2. Three ticked values, to the first result.
    std::array<std::vector<int>, kGroupCount> ticked{{{0, 3}, {2}}};
    // ticked marks entries 0 and 3 of the first group and entry 2 of the second, and leaves every
    // other group empty: three values in all. TreeCondition turns them into SQL with ?
    // placeholders and a value list in the same order.
    const SqlCondition condition = TreeCondition(groups, ticked);
    // This times only getting to the first row: prepare, bind by position, execute and one step.
    const double first = seconds([&] {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT aux, path, file, EXIF_DateTimeOriginal, thumb FROM "
                                     "AuxThumb WHERE ") +
                      condition.sql);
        for (int i = 0; i < condition.values.size(); ++i)
            query.bindValue(i, condition.values[i]);
        query.exec();
        query.next();
    });
    std::vector<IndexHit> hits;
    // The same condition, with FindIndexRows reading every hit. hits.size() then names the count
    // in the report.
    const double all = seconds([&] { FindIndexRows(db, condition, &hits, nullptr); });
    QString literal = condition.sql;
    // For the shell, each ? in turn is replaced by its value, with strings put in single quotes.
    // "a=? AND b=?" with "Modelo 3" and 400 becomes "a='Modelo 3' AND b=400".
    for (const QVariant& v : condition.values) {
        const QString text =
            v.typeId() == QMetaType::QString ? u'\'' + v.toString() + u'\'' : v.toString();
        literal.replace(literal.indexOf(u'?'), 1, text);
    }
    // LIMIT 1 gives the shell the same "first result only" task as our timed query.
    report("search, 3 ticked values, first result", first,
           shell(file, {QStringLiteral("SELECT aux, path, file, EXIF_DateTimeOriginal, thumb FROM "
                                       "AuxThumb WHERE ") +
                        literal + QStringLiteral(" LIMIT 1")}),
           0.1);
    report(qPrintable(QStringLiteral("  the same, all %1 hits read").arg(hits.size())), all,
           shell(file, {QStringLiteral("SELECT aux, path, file, EXIF_DateTimeOriginal, thumb FROM "
                                       "AuxThumb WHERE ") +
                        literal}),
           0);

    // 3. A chart page and the three calendars' marks.
    DayChartPager pager;
    // One timed unit: the first chart page, the older page, and the marks for April, May and June
    // 2015.
    const double page = seconds([&] {
        pager.loadFirst(db);
        pager.loadOlder(db);
        MonthMarks marks;
        for (int m = 4; m <= 6; ++m)
            MarkMonth(db, 2015, m, &marks);
    });
    // The shell gets two newest-first groupings by day, each cut at 31 days. The second is kept
    // below a fixed date.
    QStringList pageStatements{
        QStringLiteral("SELECT EXIF_DateTimeOriginal, count(*) FROM AuxThumb WHERE "
                       "EXIF_DateTimeOriginal IS NOT NULL AND EXIF_DateTimeOriginal<>'' GROUP BY "
                       "EXIF_DateTimeOriginal ORDER BY EXIF_DateTimeOriginal DESC LIMIT 31"),
        QStringLiteral("SELECT EXIF_DateTimeOriginal, count(*) FROM AuxThumb WHERE "
                       "EXIF_DateTimeOriginal IS NOT NULL AND EXIF_DateTimeOriginal<>'' AND "
                       "EXIF_DateTimeOriginal<'2019-12-01' GROUP BY EXIF_DateTimeOriginal ORDER BY "
                       "EXIF_DateTimeOriginal DESC LIMIT 31")};
    // Month bounds are zero-padded to two digits. m = 4 gives '2015-04-01' to '2015-05-01', and m
    // = 6 gives '2015-06-01' to '2015-07-01'.
    for (int m = 4; m <= 6; ++m) {
        pageStatements << QStringLiteral("SELECT EXIF_DateTimeOriginal, count(*) FROM AuxThumb "
                                         "WHERE EXIF_DateTimeOriginal>='2015-%1-01' AND "
                                         "EXIF_DateTimeOriginal<'2015-%2-01' GROUP BY "
                                         "EXIF_DateTimeOriginal")
                              .arg(m, 2, 10, QLatin1Char('0'))
                              .arg(m + 1, 2, 10, QLatin1Char('0'));
    }
    report("chart page + 3 calendars' marks", page, shell(file, pageStatements), 0.05);

    // 4. A day of 500 photos, into the thumbnail model.
    int listed = 0;
    // The timing covers the query, building one cell per hit, and appending the cells to a fresh
    // ThumbModel.
    const double day = seconds([&] {
        std::vector<IndexHit> hits;
        // Random rows can also land on kBusyDate, about 199 500 / 3652 ≈ 55 of them. So the
        // printed count can exceed 500.
        PhotosOfDay(db, kBusyDate, &hits);
        ThumbModel model;
        QList<ThumbCell> cells;
        for (const IndexHit& hit : hits) {
            ThumbCell cell;
            cell.fileName = hit.fullPath();
            cell.bottomText = hit.file;
            cell.jpeg = hit.thumb;
            cells << cell;
        }
        model.append(cells);
        listed = model.rowCount();
    });
    // listed comes from the last of the three runs. The shell's statement returns the same day
    // ordered by path and file.
    report(qPrintable(QStringLiteral("a day of %1 photos listed").arg(listed)), day,
           shell(file, {QStringLiteral("SELECT path, file, time, size, aux, thumb, "
                                       "EXIF_DateTimeOriginal FROM AuxThumb WHERE "
                                       "EXIF_DateTimeOriginal='%1' ORDER BY path, file")
                            .arg(kBusyDate)}),
           0.3);
    return 0;
}
