// The real program end to end. Starts the `vevez` executable on generated home folders,
// lets it play what a person would do (--bench-open-folder, --bench-search,
// --bench-disk-search, --bench-quit) and reads the moments from its own timing trace
// (VEVEZ_TRACE, CLOCK_MONOTONIC, the clock this program reads before each launch):
//
//   start-up with a 200 000-row catalogue    launch -> window shown
//   cold listing of 40 photos of 24 MP       folder chosen -> last cell painted, and
//                                            -> last index row committed
//   warm listing of 2 000 indexed photos     folder chosen -> last cell painted
//   catalogue search, 8 914 hits of 200 000  search -> first and last result cell painted
//   disk search with 2 000 hits              search -> last result cell painted
//
// Each beside its peer, measured in the same run, interleaved, every figure the median
// of the runs: an empty Qt main window (this program's --peer-window), vipsthumbnail
// -s 260 and a bare two-core 1/8-scale libjpeg-turbo decode of the same files, the
// sqlite3 shell running the same statement on the same catalogue (and, for scale, the
// search as one plain statement that reads every thumbnail), the cold listing of
// the same 2 000 files. The longest stall of the program's event loop (a turn more than
// 20 ms late) is given for each.
//
// The photos and the catalogue are made once and kept in a cache folder.
//
//   bench_e2e [--runs N] [--xvfb] [--cache DIR] [--vevez PROGRAM]
//     --xvfb   run under xvfb-run (otherwise the platform is offscreen unless a display
//              is set and QT_QPA_PLATFORM says otherwise)

#include "benchcorpus.h"
#include "catalogue/catalogue.h"
#include "core/settings.h"
#include "core/trace.h"
#include "search/exifsearch.h"
#include "search/paramtree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace vevez;

namespace {

// Sizes of the generated corpus. The search checks compare their results against these counts.
constexpr int kBigCount = 40;
constexpr int kManyCount = 2000;
constexpr int kRows = 200000;
constexpr int kHits = 8914;
const QString kHitMake = QStringLiteral("Hitcam");

// --- the peer window ---------------------------------------------------------------

int PeerWindow(int& argc, char** argv)
{
    // Recorded before QApplication is built, so the peer's start-up is timed from the same point
    // in the process as the program's.
    TraceEvent("process-start");
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("peer"));
    window.resize(956, 779);
    // Forces the native window to exist, so windowHandle() is non-null when the filter is
    // installed below.
    window.winId();
    // Watches for the first Expose event in which the window reports itself exposed. It traces
    // that moment once, then leaves the event loop.
    struct Watcher : QObject
    {
        bool done = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* w = qobject_cast<QWindow*>(watched);
            if (event->type() == QEvent::Expose && w && w->isExposed() && !done) {
                done = true;
                TraceEvent("window-shown");
                // Exiting from a zero timer lets the expose event finish before the loop stops.
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            }
            // Never consumes the event, so the window still handles its own expose.
            return false;
        }
    } watcher;
    window.windowHandle()->installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}

// --- the corpus ----------------------------------------------------------------------

// 200 000 rows over ten years and thirty cameras; kHits of them of the camera searched
// for, standing for files that exist (hard links to one small photo).
bool MakeCatalogue(const QString& file, const QString& hitsFolder, const QString& hitSource)
{
    // Link creation is skipped for links that already exist, so rebuilding the catalogue reuses
    // them. A symbolic link via QFile::link is tried first and a hard link second; this returns
    // false only when both fail.
    QDir().mkpath(hitsFolder);
    for (int i = 0; i < kHits; ++i) {
        const QString link =
            QStringLiteral("%1/H_%2.jpg").arg(hitsFolder).arg(i, 5, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(link) && !QFile::link(hitSource, link) &&
            ::link(QFile::encodeName(hitSource).constData(), QFile::encodeName(link).constData()))
            return false;
    }
    Catalogue catalogue;
    QString error;
    if (!catalogue.open(file, &error)) {
        std::fprintf(stderr, "catalogue: %s\n", qPrintable(error));
        return false;
    }
    QSqlDatabase db = catalogue.database();
    // Hit rows carry a full sample thumbnail. Every other row carries only its first 600 bytes,
    // which keeps the table small.
    const QByteArray thumb = bench::SampleThumbnail(260, 195, 85);
    {
        Transaction transaction(db);
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO AuxThumb (path, file, time, size, thumb, EXIF_Make, EXIF_Model, "
            "EXIF_ISO, EXIF_FNumber, EXIF_ExposureTime, EXIF_FocalLength, EXIF_DateTime, "
            "EXIF_DateTimeOriginal, EXIF_ExifImageWidth, EXIF_ExifImageHeight) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        QRandomGenerator random(42);
        const QDate first(2010, 1, 1);
        // Dates are drawn uniformly over the ten years starting at `first`, from a fixed seed, so
        // every build of the catalogue is identical.
        const int days = int(first.daysTo(first.addYears(10)));
        static const int isos[] = {100, 200, 400, 800, 1600, 3200};
        static const double apertures[] = {1.8, 2.8, 4.0, 5.6, 8.0, 11.0, 16.0};
        // Every 22nd-or-so row is a hit, spread over the table as photos of one camera are.
        const int step = kRows / kHits;
        int hits = 0;
        for (int i = 0; i < kRows; ++i) {
            // Worked number: step = 200000 / 8914 = 22. Multiples of 22 would give 9091 hits, so
            // the kHits cap stops them at row 8913 * 22 = 196086.
            const bool hit = hits < kHits && i % step == 0;
            const int model = int(random.bounded(30));
            const QString day = first.addDays(random.bounded(days)).toString(Qt::ISODate);
            if (hit) {
                insert.bindValue(0, hitsFolder);
                insert.bindValue(1, QStringLiteral("H_%1.jpg").arg(hits, 5, 10, QLatin1Char('0')));
                ++hits;
            } else {
                // Non-hit rows point at a path built from the year and i / 1000, that is, at most
                // 1000 rows per folder.
                insert.bindValue(0, QStringLiteral("/fotos/%1/%2").arg(day.left(4)).arg(i / 1000));
                insert.bindValue(1, QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0')));
            }
            insert.bindValue(2, QStringLiteral("2020-01-01T00:00:00.000"));
            insert.bindValue(3, 3000000.0);
            insert.bindValue(4, hit ? thumb : thumb.left(600));
            insert.bindValue(5, hit ? kHitMake : QStringLiteral("Marca %1").arg(model % 8));
            insert.bindValue(6, QStringLiteral("Modelo %1").arg(model));
            insert.bindValue(7, isos[random.bounded(6)]);
            insert.bindValue(8, apertures[random.bounded(7)]);
            // The exposure time is one of 1/60, 1/120, 1/240, 1/480 or 1/960.
            insert.bindValue(9, 1.0 / (60 << random.bounded(5)));
            insert.bindValue(10, double(18 + random.bounded(180)));
            insert.bindValue(11, day);
            insert.bindValue(12, day);
            insert.bindValue(13, 3000 + 100 * (model % 10));
            insert.bindValue(14, 2000 + 100 * (model % 10));
            if (!insert.exec()) {
                std::fprintf(stderr, "insert: %s\n", qPrintable(insert.lastError().text()));
                return false;
            }
        }
        // All 200 000 inserts go into one transaction. If the commit fails, the catalogue is
        // reported as not made.
        if (!transaction.commit())
            return false;
    }
    QSqlQuery checkpoint(db);
    // Folds the write-ahead log into the main file, so that copying vevez.db alone later carries
    // every row.
    checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return true;
}

// Paths to the cached corpus: the large and small photo folders, the folder holding the hit links,
// the catalogue file, and the listed files of the two photo folders.
struct Corpus
{
    QString big, many, hits, catalogue;
    QStringList bigFiles, manyFiles;
};

bool PrepareCorpus(const QString& cache, Corpus* corpus)
{
    corpus->big = cache + QStringLiteral("/big");
    corpus->many = cache + QStringLiteral("/many");
    corpus->hits = cache + QStringLiteral("/hits");
    corpus->catalogue = cache + QStringLiteral("/catalogue/vevez.db");
    // A folder is reused only when it holds exactly the expected count. Any other count is wiped
    // and regenerated.
    if (bench::PhotoFiles(corpus->big).size() != kBigCount) {
        std::printf("making %d photos of 6000x4000...\n", kBigCount);
        QDir(corpus->big).removeRecursively();
        if (!bench::MakeCorpus(corpus->big, kBigCount, 6000, 4000, "IMG"))
            return false;
    }
    if (bench::PhotoFiles(corpus->many).size() != kManyCount) {
        std::printf("making %d photos of 640x480...\n", kManyCount);
        QDir(corpus->many).removeRecursively();
        if (!bench::MakeCorpus(corpus->many, kManyCount, 640, 480, "w"))
            return false;
    }
    // The marker file is written only after MakeCatalogue succeeds, so an interrupted build is
    // started over on the next run.
    const QString done = cache + QStringLiteral("/catalogue/complete");
    if (!QFileInfo::exists(done)) {
        std::printf("making a catalogue of %d rows...\n", kRows);
        QDir(cache + QStringLiteral("/catalogue")).removeRecursively();
        QDir().mkpath(cache + QStringLiteral("/catalogue"));
        // The hit links point at the first small photo. The small corpus is therefore built before
        // this step.
        if (!MakeCatalogue(corpus->catalogue, corpus->hits,
                           corpus->many + QStringLiteral("/w_00000.jpg")))
            return false;
        QFile mark(done);
        mark.open(QIODevice::WriteOnly);
    }
    corpus->bigFiles = bench::PhotoFiles(corpus->big);
    corpus->manyFiles = bench::PhotoFiles(corpus->many);
    return true;
}

// --- running the program -------------------------------------------------------------

struct Event
{
    // One trace line: a time in ns on the trace clock, an event name, an integer value, and an
    // optional free-text detail.
    qint64 ns;
    QByteArray name;
    qint64 value;
    QString detail;
};

struct Trace
{
    // The trace-clock time taken just before the process started. Start-up figures count from it.
    qint64 launch = 0;
    std::vector<Event> events;

    // Seconds from `from` to the first event named so whose value passes; -1 if none.
    qint64 first(const char* name, qint64 after,
                 const std::function<bool(const Event&)>& pass = {}) const
    {
        // Events are kept in file order, so this returns the earliest match at or after `after`.
        for (const Event& e : events) {
            if (e.ns >= after && e.name == name && (!pass || pass(e)))
                return e.ns;
        }
        return -1;
    }
    // Scans from the end, so the latest event of that name wins.
    qint64 last(const char* name) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name == name)
                return it->ns;
        }
        return -1;
    }
    // The value of the latest event of that name, or -1 when none exists.
    qint64 lastValue(const char* name) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name == name)
                return it->value;
        }
        return -1;
    }
    // The longest turn of the loop held up between the two moments, in milliseconds.
    double longestStall(qint64 from, qint64 to) const
    {
        double longest = 0;
        for (const Event& e : events) {
            // A stall event's value is in microseconds and is stamped when the stall ends, so its
            // start is ns - value * 1000. A stall counts if it overlaps [from, to] at all. For
            // example, ns = 5 000 000 with value = 30 000 starts at ns 4 970 000 and reports 30
            // ms.
            if (e.name == "stall" && e.ns >= from && e.ns - e.value * 1000 <= to)
                longest = std::max(longest, e.value / 1000.0);
        }
        return longest;
    }
};

// Gives the child the trace file, and falls back to the offscreen platform only when neither a
// platform nor a display is set.
QProcessEnvironment ChildEnvironment(const QString& traceFile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEVEZ_TRACE"), traceFile);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) &&
        !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Removed so that an inherited VEVEZ_HOME does not reach the child. The home comes from the
    // --home argument instead.
    env.remove(QStringLiteral("VEVEZ_HOME"));
    return env;
}

Trace Launch(const QString& program, const QStringList& arguments, const QString& work)
{
    const QString traceFile = work + QStringLiteral("/trace.txt");
    QFile::remove(traceFile);
    QProcess process;
    process.setProcessEnvironment(ChildEnvironment(traceFile));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(work + QStringLiteral("/stderr.txt"));
    Trace trace;
    // Taken on the same clock the child writes its trace with, and before start(), so process
    // creation is part of the start-up time.
    trace.launch = TraceNow();
    process.start(program, arguments);
    // Allows 10 s to start and 600 s to finish. On failure the child is killed, and the partial
    // trace is still read.
    if (!process.waitForStarted(10000) || !process.waitForFinished(600000)) {
        std::fprintf(stderr, "%s did not finish\n", qPrintable(program));
        process.kill();
        process.waitForFinished();
    }
    QFile in(traceFile);
    if (in.open(QIODevice::ReadOnly)) {
        while (!in.atEnd()) {
            const QByteArray line = in.readLine().trimmed();
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 3)
                continue;
            // A line with fewer than three fields is skipped. A non-numeric time or value reads as
            // 0.
            Event e{parts[0].toLongLong(), parts[1], parts[2].toLongLong(), {}};
            // The detail is everything after the third space. For example, "12 paint 40 IVThumb"
            // gives the detail "IVThumb".
            if (parts.size() > 3)
                e.detail = QString::fromUtf8(
                    line.mid(line.indexOf(' ', line.indexOf(' ', line.indexOf(' ') + 1) + 1) + 1));
            trace.events.push_back(e);
        }
    }
    return trace;
}

// A home folder for one run: the settings a returning user has (no tips, the start
// folder an empty one, the disk search without its hint), and optionally a catalogue.
void PrepareHome(const QString& home, const QString& catalogueTemplate, bool fresh)
{
    // A fresh home loses any catalogue the program built, so the next listing is cold. A non-fresh
    // home keeps it, which makes the following listing warm.
    if (fresh)
        QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/empty"));
    // The template is copied only when no catalogue is present, so later runs reuse the copy
    // already there.
    if (!catalogueTemplate.isEmpty() && !QFileInfo::exists(home + QStringLiteral("/vevez.db")))
        QFile::copy(catalogueTemplate, home + QStringLiteral("/vevez.db"));
    const QString ini = home + QStringLiteral("/VEVEZ.INI");
    const QString empty = home + QStringLiteral("/empty");
    // Each setting is written as section, key and value into VEVEZ.INI through WriteSetting.
    const std::pair<const char*, std::pair<const char*, QString>> settings[] = {
        {"Path", {"BaseDir", empty}},
        {"Path", {"BaseDirMusic", empty}},
        {"Path", {"DB", home + u'/'}},
        {"StartUp", {"Tips", QStringLiteral("OFF")}},
        {"ParamsEXIF", {"JPEG", QStringLiteral("True")}},
        {"ParamsEXIF", {"SubPastas", QStringLiteral("True")}},
        {"ParamsEXIF", {"ShowHint", QStringLiteral("FALSE")}},
    };
    for (const auto& [section, pair] : settings)
        WriteSetting(ini, QLatin1String(section), QLatin1String(pair.first), pair.second);
}

// --bench-quit always comes last, after any actions.
QStringList HomeArgs(const QString& home, const QStringList& more)
{
    return QStringList{QStringLiteral("--home"), home} + more + QStringList{"--bench-quit"};
}

// A missing moment (-1) makes the whole figure -1. Median later drops such figures.
double Seconds(qint64 from, qint64 to)
{
    return from < 0 || to < 0 ? -1 : (to - from) / 1e9;
}

// Matches paint events for one view whose value has reached the count. A count of 1 therefore
// catches the first result painted, and the corpus size catches the last.
auto PaintOf(const char* view, qint64 atLeast)
{
    return [view, atLeast](const Event& e) {
        return e.detail == QLatin1String(view) && e.value >= atLeast && e.value > 0;
    };
}

double VipsSeconds(const QStringList& files, const QString& out)
{
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty())
        return -1;
    // The output folder is cleared, so each run writes every thumbnail anew.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QProcess process;
    const qint64 start = TraceNow();
    process.start(vips, QStringList{QStringLiteral("-s"), QStringLiteral("260"),
                                    QStringLiteral("-o"), out + QStringLiteral("/%s.jpg")} +
                            files);
    process.waitForFinished(-1);
    return process.exitCode() == 0 ? Seconds(start, TraceNow()) : -1;
}

double ShellSeconds(const QString& catalogue, const QString& statement)
{
    QProcess process;
    // Output is discarded, so only running the statement and writing to the null device are timed.
    process.setStandardOutputFile(QProcess::nullDevice());
    const qint64 start = TraceNow();
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), catalogue, statement});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    return Seconds(start, TraceNow());
}

// The statement the catalogue search runs, with its values written in: the program's
// own (the hits' names, thumbnails read as cells are drawn), or the whole search as one
// plain statement that also reads every thumbnail.
QString SearchStatement(bool programs)
{
    // Only the Make property gets a range. Both bounds are the upper-cased hit make, which selects
    // exactly that make.
    search::SearchPairs pairs;
    for (int i = 0; i < search::kPropertyCount; ++i) {
        if (search::PropertyName(i) == QLatin1String("Make"))
            pairs[size_t(i)] = {kHitMake.toUpper(), kHitMake.toUpper()};
    }
    search::SqlCondition condition;
    QString message;
    search::BuildExifWhereClause(pairs, &condition, &message);
    // The program's own statement reads names only. The plain statement also selects every
    // thumbnail.
    QString sql = programs ? search::IndexRowsStatement(condition, {.namesOnly = true})
                           : QStringLiteral("SELECT aux, path, file, EXIF_DateTimeOriginal, "
                                            "thumb FROM AuxThumb WHERE ") +
                                 condition.sql;
    for (const QVariant& value : condition.values) {
        // Each placeholder is replaced in order by its value as a quoted literal, with single
        // quotes doubled. For example, O'Neil becomes 'O''Neil', so the sqlite3 shell can run the
        // text as is.
        const qsizetype at = sql.indexOf(u'?');
        sql.replace(at, 1, u'\'' + value.toString().replace(u'\'', QStringLiteral("''")) + u'\'');
    }
    return sql;
}

// --- figures -------------------------------------------------------------------------

std::map<std::string, std::vector<double>> gFigures;

// Every run appends one value per figure name. The values are reduced to medians when the table is
// printed.
void Note(const std::string& name, double value)
{
    gFigures[name].push_back(value);
}

double Median(const std::string& name)
{
    std::vector<double> v = gFigures[name];
    // Failed measurements are stored as -1 and dropped here. For example, {1, 3, -1, 2} becomes
    // {1, 2, 3}, whose median is 2. An even count averages the middle two values.
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The ratio is ours over the peer's, or -1 when either median is missing.
void Row(const char* what, const std::string& ours, const char* peerName, const std::string& peer,
         const char* target)
{
    const double a = Median(ours);
    const double b = Median(peer);
    std::printf("%-42s %8.3f s  %-28s %8.3f s  ratio %6.2f  %s\n", what, a, peerName, b,
                a > 0 && b > 0 ? a / b : -1.0, target);
}

void StallRow(const char* what, const std::string& name)
{
    std::vector<double> v = gFigures[name];
    // Reports the worst run, because one long stall matters even when the other runs are smooth.
    const double worst = v.empty() ? -1 : *std::max_element(v.begin(), v.end());
    std::printf("%-42s %8.1f ms (median %.1f ms, worst run)  target <= 20 ms\n", what, worst,
                Median(name));
}

} // namespace

int main(int argc, char** argv)
{
    // Checked before anything else, so that launching this program as the peer builds only the
    // window and never the corpus.
    if (argc > 1 && std::string(argv[1]) == "--peer-window")
        return PeerWindow(argc, argv);

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Re-runs this program under xvfb-run with the flag removed. The child sees VEVEZ_E2E_XVFB
    // set, so it does not wrap itself again.
    if (args.contains(QStringLiteral("--xvfb")) && qEnvironmentVariableIsEmpty("VEVEZ_E2E_XVFB")) {
        args.removeAll(QStringLiteral("--xvfb"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VEVEZ_E2E_XVFB"), QStringLiteral("1"));
        // Dropped so the child uses the virtual X server rather than an inherited platform.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // Output is forwarded, so the child's table appears on this terminal. The child's exit
        // code becomes this program's.
        child.start(QStringLiteral("xvfb-run"),
                    QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                                QStringLiteral("-screen 0 1280x1024x24"),
                                QString::fromLocal8Bit(argv[0])} +
                        args);
        child.waitForFinished(-1);
        return child.exitCode();
    }

    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 3;
    QString vevez = QStringLiteral(VEVEZ_BINARY);
    QString cache = QDir::tempPath() + QStringLiteral("/vevez-e2e-cache");
    // An option that is missing its value is ignored. --runs is clamped to at least 1.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--cache") && i + 1 < args.size())
            cache = args[++i];
        else if (args[i] == QLatin1String("--vevez") && i + 1 < args.size())
            vevez = QFileInfo(args[++i]).absoluteFilePath();
    }
    Corpus corpus;
    if (!PrepareCorpus(cache, &corpus)) {
        std::fprintf(stderr, "could not make the corpus in %s\n", qPrintable(cache));
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString work = cache + QStringLiteral("/work");
    // The work folder is wiped on every start. Only the cache of photos and catalogue survives
    // between invocations.
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const QString homeStart = work + QStringLiteral("/home-catalogue");
    const QString homeBig = work + QStringLiteral("/home-big");
    const QString homeMany = work + QStringLiteral("/home-many");
    const QString statement = SearchStatement(true);
    const QString plainStatement = SearchStatement(false);
    // Only printed in the header. It mirrors the offscreen fallback that ChildEnvironment applies.
    const QString platform = qEnvironmentVariable(
        "QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen")
                                                                  : QStringLiteral("xcb"));
    std::printf("%s end to end, %d runs, platform %s\n", qPrintable(vevez), runs,
                qPrintable(platform));

    // Each run measures every case, each beside its peer, so that machine drift affects both sides
    // of a ratio alike.
    for (int run = 0; run < runs; ++run) {
        std::printf("run %d...\n", run + 1);
        // Both corpora are re-read each run, so every listing starts from the same page cache.
        bench::WarmPageCache(corpus.bigFiles);
        bench::WarmPageCache(corpus.manyFiles);
        // Start-up with the large catalogue, against the empty window.
        PrepareHome(homeStart, corpus.catalogue, false);
        {
            const Trace t = Launch(vevez, HomeArgs(homeStart, {}), work);
            const qint64 shown = t.first("window-shown", 0);
            Note("start", Seconds(t.launch, shown));
            // The stall window runs from launch to the program's bench-end event.
            Note("start stall", t.longestStall(t.launch, t.last("bench-end")));
            // The peer is this same executable with --peer-window, timed right after the program.
            const Trace p = Launch(self, {QStringLiteral("--peer-window")}, work);
            Note("peer window", Seconds(p.launch, p.first("window-shown", 0)));
        }
        // Cold listing of the large photos, against vipsthumbnail and the decode floor.
        PrepareHome(homeBig, {}, true);
        {
            const Trace t = Launch(
                vevez, HomeArgs(homeBig, {QStringLiteral("--bench-open-folder=") + corpus.big}),
                work);
            // Figures count from the moment the program reports that the folder was chosen, not
            // from launch.
            const qint64 chosen = t.first("folder-chosen", 0);
            Note("cold cell",
                 Seconds(chosen, t.first("paint", chosen, PaintOf("IVThumb", kBigCount))));
            Note("cold index", Seconds(chosen, t.last("index-commit")));
            // Warns, without failing, when fewer or more rows than photos were committed.
            if (t.lastValue("index-commit") != kBigCount)
                std::printf("  cold listing committed %lld rows\n", t.lastValue("index-commit"));
            Note("cold stall", t.longestStall(chosen, t.last("bench-end")));
            Note("vips big", VipsSeconds(corpus.bigFiles, work + QStringLiteral("/vips")));
            // Two threads, matching the two-core floor named in the table.
            Note("floor big", bench::EighthScaleDecodeSeconds(corpus.bigFiles, 2));
        }
        // The 2 000 small photos: cold, warm, and searched on disk.
        PrepareHome(homeMany, {}, true);
        {
            const QStringList open{QStringLiteral("--bench-open-folder=") + corpus.many};
            const Trace cold = Launch(vevez, HomeArgs(homeMany, open), work);
            qint64 chosen = cold.first("folder-chosen", 0);
            Note("many cold cell",
                 Seconds(chosen, cold.first("paint", chosen, PaintOf("IVThumb", kManyCount))));
            Note("many cold index", Seconds(chosen, cold.last("index-commit")));
            Note("many cold stall", cold.longestStall(chosen, cold.last("bench-end")));
            // Not fresh, so the catalogue the cold run built is kept and this listing reads from
            // the index.
            PrepareHome(homeMany, {}, false);
            const Trace warm = Launch(vevez, HomeArgs(homeMany, open), work);
            chosen = warm.first("folder-chosen", 0);
            Note("warm cell",
                 Seconds(chosen, warm.first("paint", chosen, PaintOf("IVThumb", kManyCount))));
            Note("warm stall", warm.longestStall(chosen, warm.last("bench-end")));
            PrepareHome(homeMany, {}, false);
            // Every generated photo carries this Make in its EXIF, so the disk search should hit
            // all 2 000 small photos.
            const Trace disk =
                Launch(vevez,
                       HomeArgs(homeMany, {QStringLiteral("--bench-search=Make=Vevez Bench"),
                                           QStringLiteral("--bench-disk-search=") + corpus.many}),
                       work);
            chosen = disk.first("disk-search-chosen", 0);
            Note("disk cell",
                 Seconds(chosen, disk.first("paint", chosen, PaintOf("IVThumbFExif", kManyCount))));
            Note("disk done", Seconds(chosen, disk.first("disk-search-done", chosen)));
            // A warning for a hit count that differs from the corpus size. It does not stop the
            // benchmark.
            if (disk.lastValue("disk-search-done") != kManyCount)
                std::printf("  disk search found %lld\n", disk.lastValue("disk-search-done"));
            Note("disk stall", disk.longestStall(chosen, disk.last("bench-end")));
        }
        // The catalogue search, against the sqlite3 shell on the same file.
        PrepareHome(homeStart, corpus.catalogue, false);
        {
            const Trace t = Launch(
                vevez, HomeArgs(homeStart, {QStringLiteral("--bench-search=Make=") + kHitMake}),
                work);
            const qint64 chosen = t.first("search-chosen", 0);
            // The value of the last search-done event is taken as the number of hits listed.
            const qint64 hits = t.lastValue("search-done");
            if (hits != kHits)
                std::printf("  catalogue search listed %lld\n", hits);
            Note("search first",
                 Seconds(chosen, t.first("paint", chosen, PaintOf("IVThumbFExif", 1))));
            Note("search last",
                 Seconds(chosen, t.first("paint", chosen, PaintOf("IVThumbFExif", kHits))));
            Note("search stall", t.longestStall(chosen, t.last("bench-end")));
            // Runs on the home's copy of the catalogue that the program has just used.
            Note("shell", ShellSeconds(homeStart + QStringLiteral("/vevez.db"), statement));
            Note("shell plain",
                 ShellSeconds(homeStart + QStringLiteral("/vevez.db"), plainStatement));
        }
    }

    // The header row of the table printed after all runs. Every row below is a median over the
    // runs.
    std::printf("\n%-42s %10s  %-28s %10s  %12s  %s\n", "vevez (median)", "", "peer (same run)", "",
                "", "target");
    Row("start-up to window shown (200 000 rows)", "start", "empty Qt main window", "peer window",
        "<= 1.5");
    Row("cold 40 x 24 MP: last cell painted", "cold cell", "2-core 1/8 decode", "floor big",
        "<= 1.1");
    // An empty target means the row is shown for scale only.
    Row("cold 40 x 24 MP: last cell painted", "cold cell", "vipsthumbnail -s 260", "vips big", "");
    Row("cold 40 x 24 MP: last index row committed", "cold index", "2-core 1/8 decode", "floor big",
        "");
    Row("cold 40 x 24 MP: last index row committed", "cold index", "vipsthumbnail -s 260",
        "vips big", "");
    // This figure has no peer, so it is printed without a ratio.
    std::printf("%-42s %8.3f s  %-28s %10s  %12s  %s\n", "warm 2 000: last cell painted",
                Median("warm cell"), "", "", "", "<= 0.1 s");
    Row("catalogue search: first result cell", "search first", "sqlite3 shell, same statement",
        "shell", "");
    Row("catalogue search: all 8 914 cells", "search last", "sqlite3 shell, same statement",
        "shell", "<= 1");
    Row("catalogue search: all 8 914 cells", "search last", "sqlite3 shell, with thumbnails",
        "shell plain", "");
    Row("disk search 2 000 hits: last cell", "disk cell", "cold listing, same files",
        "many cold cell", "<= 1.2");
    Row("disk search 2 000 hits: search done", "disk done", "cold listing, same files",
        "many cold cell", "");
    std::printf("%-42s %8.3f s  (last index row %.3f s)\n", "cold listing 2 000 small: last cell",
                Median("many cold cell"), Median("many cold index"));
    StallRow("longest stall: start-up", "start stall");
    StallRow("longest stall: cold listing 40", "cold stall");
    StallRow("longest stall: cold listing 2 000", "many cold stall");
    StallRow("longest stall: warm listing 2 000", "warm stall");
    StallRow("longest stall: catalogue search", "search stall");
    StallRow("longest stall: disk search", "disk stall");
    return 0;
}
