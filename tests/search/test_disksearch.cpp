/*
 * Runs DiskSearch over a temporary tree of real camera fixture files and checks the hits, the
 * folders entered, the count of files examined and the stop flag, all as its signals report them.
 * search() builds a DiskSearchRequest from pairs indexed by property and connects lambdas to
 * photoFound, folderEntered and finished. It then starts the job, checks that a second start is
 * refused while the walk runs, and waits for the end. Further tests cover destroying a job
 * mid-walk, building the file patterns from the settings file, and shortening a long folder for
 * display.
 */
#include "core/settings.h"
#include "search/disksearch.h"

#include "searchfixture.h"

#include <QDir>
#include <QFile>
#include <QSet>

using namespace vevez;
using namespace vevez::search;

namespace {

// A folder tree of real camera files:
//   canon_hdr_NO.jpg, Reagan.jpg, CanonRaw.cr2, olympus (zeroed dates)
//   sub/exiv2-bug501.jpg, sub/exiv2-empty.jpg, sub/deeper/iphone_hdr_NO.jpg
class DiskSearchTest : public TempDirTest
{
protected:
    // DiskSearch reports through Qt signals, so the application object must exist before any job
    // runs.
    static void SetUpTestSuite() { EnsureApplication(); }

    void SetUp() override
    {
        for (const auto& [name, target] : std::vector<std::pair<const char*, const char*>>{
                 {"canon_hdr_NO.jpg", "canon_hdr_NO.jpg"},
                 {"Reagan.jpg", "Reagan.jpg"},
                 {"CanonRaw.cr2", "CanonRaw.cr2"},
                 {"olympus_makernote_variant_4.jpg", "olympus.jpg"},
                 {"exiv2-bug501.jpg", "sub/exiv2-bug501.jpg"},
                 {"exiv2-empty.jpg", "sub/exiv2-empty.jpg"},
                 {"iphone_hdr_NO.jpg", "sub/deeper/iphone_hdr_NO.jpg"}}) {
            // QFile::copy does not create folders, so each target's parent is made first.
            QDir().mkpath(QFileInfo(path(target)).absolutePath());
            ASSERT_TRUE(QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name),
                                    path(target)))
                << name;
        }
    }

    // examined starts at -1 so that a walk that never sends finished shows up. picturesRead turns
    // false as soon as a hit other than the olympus file arrives with a null image.
    struct Run
    {
        QSet<QString> hits; // relative to the temporary folder
        QStringList folders;
        int examined = -1;
        bool stopped = false;
        bool picturesRead = true;
    };

    Run search(std::initializer_list<std::pair<int, SearchPair>> values, bool subfolders,
               int maximum = -1, QStringList patterns = {"*.jpg"},
               std::function<void(DiskSearch&)> onFolder = {})
    {
        DiskSearchRequest request;
        request.folder = mDir.path();
        request.patterns = patterns;
        request.subfolders = subfolders;
        request.maximum = maximum;
        request.thumbnailSize = 64;
        SearchPairs pairs;
        // The property number indexes the SearchPairs array; every other slot keeps its default.
        for (const auto& [property, pair] : values)
            pairs[size_t(property)] = pair;
        QString message;
        EXPECT_TRUE(request.criteria.prepare(pairs, &message)) << message.toStdString();

        Run run;
        DiskSearch job;
        const QDir root(mDir.path());
        // Hits are made relative to the temporary folder so that the expected sets don't depend on
        // where it lives. The QSet ignores the order in which files are found.
        QObject::connect(&job, &DiskSearch::photoFound, [&](const QString& file, const QImage&) {
            run.hits << root.relativeFilePath(QDir::fromNativeSeparators(file));
        });
        QObject::connect(&job, &DiskSearch::photoFound, [&](const QString& file, const QImage& p) {
            // The olympus file is left out of the thumbnail check; any other hit must come with a
            // picture.
            if (!file.contains("olympus") && p.isNull())
                run.picturesRead = false;
        });
        QObject::connect(&job, &DiskSearch::folderEntered, [&](const QString& folder) {
            run.folders << root.relativeFilePath(QDir::fromNativeSeparators(folder));
        });
        if (onFolder) {
            // The job itself is the context and the connection is direct, so onFolder runs as
            // folderEntered is sent. It can therefore stop the walk before that folder's files are
            // examined.
            QObject::connect(
                &job, &DiskSearch::folderEntered, &job, [&job, onFolder] { onFolder(job); },
                Qt::DirectConnection);
        }
        // The double argument is ignored; only the number of files examined and the stopped flag
        // are kept.
        QObject::connect(&job, &DiskSearch::finished, [&](int files, double, bool stopped) {
            run.examined = files;
            run.stopped = stopped;
        });
        EXPECT_TRUE(job.start(request));
        // The first walk is still running, so this start must fail; wait() then blocks until that
        // walk is over, before run is read.
        EXPECT_FALSE(job.start(request)); // one walk at a time
        job.wait();
        return run;
    }
};

// These are indexes into SearchPairs, the slot numbers used by prepare().
constexpr int kMake = 1;
constexpr int kDateTimeOriginal = 14;
constexpr int kExposureTime = 10;
constexpr int kISO = 9;

// Without subfolders, only the top folder's three JPEG files are examined. With subfolders and
// *.cr2 added, all 7 files are examined, and the folders are entered parent first.
TEST_F(DiskSearchTest, FindsMatchingPhotosWithAndWithoutSubfolders)
{
    Run top = search({{kMake, {"CANON", "CANON"}}}, false);
    EXPECT_EQ(top.hits, (QSet<QString>{"canon_hdr_NO.jpg"}));
    EXPECT_EQ(top.folders, QStringList{"."});
    EXPECT_EQ(top.examined, 3); // the three JPEG files at the top
    EXPECT_FALSE(top.stopped);
    EXPECT_TRUE(top.picturesRead);

    Run all = search({{kMake, {"CANON", "CANON"}}}, true, -1, {"*.jpg", "*.cr2"});
    EXPECT_EQ(all.hits,
              (QSet<QString>{"canon_hdr_NO.jpg", "CanonRaw.cr2", "sub/exiv2-bug501.jpg"}));
    EXPECT_EQ(all.folders, (QStringList{".", "sub", "sub/deeper"}));
    EXPECT_EQ(all.examined, 7);
}

// Each case sets a pair for one property only, walks the whole tree and expects exactly the listed
// files.
TEST_F(DiskSearchTest, ComparesTheFilesOwnValues)
{
    struct Case
    {
        const char* name;
        int property;
        SearchPair pair;
        QSet<QString> expected;
    };
    const std::vector<Case> cases{
        {"a month as text", kDateTimeOriginal, {"2006:10", "2006:10"}, {"sub/exiv2-bug501.jpg"}},
        {"a zeroed date is just text", kDateTimeOriginal, {"0000:00", "0000:00"}, {"olympus.jpg"}},
        {"exposure as a fraction", kExposureTime, {"1/60", "1/60"}, {"canon_hdr_NO.jpg"}},
        {"iso range", kISO, {"400", "800"}, {"canon_hdr_NO.jpg", "sub/exiv2-bug501.jpg"}},
        {"initial or final",
         kMake,
         {"APPLE", "NIKON"},
         {"Reagan.jpg", "sub/deeper/iphone_hdr_NO.jpg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search({{c.property, c.pair}}, true).hits, c.expected) << c.name;
}

TEST_F(DiskSearchTest, StopsAtTheMaximumOrWhenAsked)
{
    // A maximum of 1 ends the walk after one hit, but stopped stays false because no stop was
    // asked for.
    Run limited = search({{kMake, {"CANON", "NIKON"}}}, true, 1);
    EXPECT_EQ(limited.hits.size(), 1);
    EXPECT_FALSE(limited.stopped);

    // Stopping in the first folderEntered leaves no file examined and only "." entered, and
    // finished reports stopped.
    Run stopped = search({{kMake, {"CANON", "CANON"}}}, true, -1, {"*.jpg"},
                         [](DiskSearch& job) { job.stop(); });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.hits.isEmpty());
    EXPECT_EQ(stopped.examined, 0);
    EXPECT_EQ(stopped.folders, QStringList{"."});
}

// The job is a child of owner, so destroying owner while it walks destroys the job too. The
// sentinel's posted event must neither be delivered nor lost by that destruction.
TEST_F(DiskSearchTest, AJobDestroyedWhileWalkingEndsItsThread)
{
    // The owner (the main window) may close while a walk runs; no report may reach it.
    auto owner = std::make_unique<QObject>();
    auto* job = new DiskSearch(owner.get());
    int reports = 0;
    QObject::connect(job, &DiskSearch::photoFound, owner.get(), [&] { ++reports; });
    QObject::connect(job, &DiskSearch::finished, owner.get(), [&] { ++reports; });
    DiskSearchRequest request;
    request.folder = mDir.path();
    request.patterns = {"*.jpg", "*.cr2"};
    SearchPairs pairs;
    pairs[1] = {"CANON", "CANON"};
    QString message;
    ASSERT_TRUE(request.criteria.prepare(pairs, &message));
    // Events waiting for other objects (windows being torn down) stay where they are.
    struct Sentinel : QObject
    {
        int received = 0;
        bool event(QEvent* e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            ++received;
            return true;
        }
    } sentinel;
    QCoreApplication::postEvent(&sentinel, new QEvent(QEvent::User));
    ASSERT_TRUE(job->start(request));
    // Destroys owner and its child job while the walk is still running.
    owner.reset();
    EXPECT_EQ(sentinel.received, 0);
    // Running the event queue now must deliver no photoFound or finished report, yet still hand
    // the sentinel its one event.
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(sentinel.received, 1);
}

// Without a settings file there are no patterns. Ticked types add patterns in a fixed order, CRW
// adds both *.crw and *.cr2, and TIFF set to False adds nothing.
TEST_F(DiskSearchTest, MaskComesFromTheTickedTypes)
{
    const QString settings = path("VEVEZ.INI");
    EXPECT_TRUE(DiskSearchPatterns(settings).isEmpty());
    for (const char* key : {"JPEG", "CRW", "RAF"})
        WriteSetting(settings, "ParamsEXIF", key, "True");
    WriteSetting(settings, "ParamsEXIF", "TIFF", "False");
    EXPECT_EQ(DiskSearchPatterns(settings), (QStringList{"*.jpg", "*.crw", "*.cr2", "*.raf"}));
}

// A 60-character folder is shown as "(...)" followed by its last 51 characters, which keeps the
// final Z. A short folder comes back unchanged.
TEST(ScanFolder, LongFoldersShowTheirEnd)
{
    const QString sixty = QStringLiteral("/") + QString(58, u'a') + u'Z';
    ASSERT_EQ(sixty.size(), 60);
    EXPECT_EQ(ScanFolderText(sixty), QStringLiteral("(...)") + sixty.right(51));
    EXPECT_TRUE(ScanFolderText(sixty).endsWith(u'Z'));
    EXPECT_EQ(ScanFolderText(QStringLiteral("/fotos")), QStringLiteral("/fotos"));
}

} // namespace
