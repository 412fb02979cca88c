#include "cataloguehealth.h"

#include "catalogue.h"

#include "core/logging.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThreadPool>

#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <vector>

namespace vevez {
namespace {

std::mutex gListMutex;
thread_local bool tInspecting = false;
std::vector<std::unique_ptr<CatalogueHealth>>& healthList()
{
    static std::vector<std::unique_ptr<CatalogueHealth>> list;
    return list;
}

bool isDamageCode(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Looks at the file again on a pool thread: a damaged page confirmed makes the record
// damaged; a false alarm (a page of another database) lets writes go on.
void verifyLater(CatalogueHealth* health)
{
    if (health->damaged.load() || health->verifying.exchange(true))
        return;
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool) {
        health->verifying = false;
        return;
    }
    pool->start([health] {
        QString detail;
        const CheckResult result = QuickCheck(health->fileName, &detail);
        if (result == CheckResult::Damaged)
            ReportDamage(health, detail);
        else
            health->suspect = false;
        health->verifying = false;
    });
}

// The engine's error log: every statement that meets a damaged page reports it here,
// whichever part of the program ran it. It runs inside the engine, so it only sets
// flags and hands the check to another thread.
void engineLog(void*, int code, const char* message)
{
    if (!isDamageCode(code) || tInspecting)
        return;
    std::lock_guard lock(gListMutex);
    for (const auto& health : healthList()) {
        if (!health->alive.load() || health->verifying.load())
            continue;
        if (!health->suspect.exchange(true))
            std::fprintf(stderr, "catalogue: engine reports damage (%s); writes held\n",
                         message ? message : "");
        verifyLater(health.get());
    }
}

// Before the engine starts: the log can only be set up then.
const bool gEngineLogInstalled = [] {
    return sqlite3_config(SQLITE_CONFIG_LOG, engineLog, nullptr) == SQLITE_OK;
}();

int guardWrites(void* data, int action, const char*, const char*, const char*, const char*)
{
    const auto* health = static_cast<const CatalogueHealth*>(data);
    if (!health->damaged.load() && !health->suspect.load())
        return SQLITE_OK;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
    case SQLITE_ATTACH:
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

} // namespace

ReaderTidy::ReaderTidy(const QString& fileName)
    : mFileName(fileName), mHadWal(QFileInfo::exists(fileName + QStringLiteral("-wal"))),
      mHadShm(QFileInfo::exists(fileName + QStringLiteral("-shm")))
{
}

namespace {

// Whether a descriptor of this process refers to the file. Closing any descriptor of a
// file drops every lock the process holds on it (POSIX locks belong to the process), the
// engine's included: a file the engine has open here must not be opened and closed.
bool OpenInThisProcess(const QByteArray& path)
{
    struct stat target = {};
    if (::stat(path.constData(), &target) != 0)
        return false;
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (!descriptors)
        return true; // cannot tell: take it as open
    bool found = false;
    while (const dirent* entry = ::readdir(descriptors)) {
        struct stat st = {};
        if (entry->d_name[0] != '.' &&
            ::fstatat(::dirfd(descriptors), entry->d_name, &st, 0) == 0 &&
            st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(descriptors);
    return found;
}

// Removes the journal files a look at the file left behind, unless a connection other
// than ours has come to rely on them meanwhile. A connection of this program shows by
// its open descriptor; one of another program by its read lock on the shared-memory
// index's "dead man's switch" byte, which the lock taken here meets. While that lock is
// held no connection can start using the files.
void RemoveUnusedJournal(const QString& wal, const QString& shm, bool keepShm)
{
    // A connection of this process holds the index open: the files are in use.
    if (OpenInThisProcess(QFile::encodeName(shm)))
        return;
    const int fd = ::open(QFile::encodeName(shm).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        QFile::remove(wal);
        return;
    }
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 128; // the engine's lock byte in the index file
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
        QFile::remove(wal);
        if (!keepShm)
            QFile::remove(shm);
    }
    ::close(fd); // and the lock with it
}

} // namespace

ReaderTidy::~ReaderTidy()
{
    const QString wal = mFileName + QStringLiteral("-wal");
    const QString shm = mFileName + QStringLiteral("-shm");
    if (mHadWal || QFileInfo(wal).size() > 0)
        return;
    // A connection that came while we looked may rely on these files now: removing them
    // under it would part its writes from every later connection's reads.
    RemoveUnusedJournal(wal, shm, mHadShm);
}

ScopedInspection::ScopedInspection() : mOuter(!tInspecting)
{
    tInspecting = true;
}

ScopedInspection::~ScopedInspection()
{
    if (mOuter)
        tInspecting = false;
}

CatalogueHealth* NewCatalogueHealth(const QString& fileName)
{
    if (!gEngineLogInstalled)
        qCWarning(lcCatalogue) << "engine error log not installed; damage seen at open only";
    auto health = std::make_unique<CatalogueHealth>();
    health->fileName = fileName;
    std::lock_guard lock(gListMutex);
    healthList().push_back(std::move(health));
    return healthList().back().get();
}

void RetireCatalogueHealth(CatalogueHealth* health)
{
    health->stop = true;
    if (health->checker && health->checker->joinable())
        health->checker->join();
    std::lock_guard lock(health->mutex);
    health->alive = false;
    health->handler = nullptr;
    health->backupHandler = nullptr;
}

void InstallWriteGuard(sqlite3* handle, CatalogueHealth* health)
{
    sqlite3_set_authorizer(handle, guardWrites, health);
}

namespace {
int stopRequested(void* data)
{
    return static_cast<const std::atomic<bool>*>(data)->load() ? 1 : 0;
}
} // namespace

CheckResult QuickCheck(const QString& fileName, QString* detail, const std::atomic<bool>* stop)
{
    const ScopedInspection inspection;
    const ReaderTidy tidy(fileName);
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(fileName);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const auto finish = [&](CheckResult result, const QString& text) {
        if (detail)
            *detail = text;
        sqlite3_close_v2(db);
        return result;
    };
    if (rc != SQLITE_OK)
        return finish(isDamageCode(rc) ? CheckResult::Damaged : CheckResult::Unreadable,
                      QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_busy_timeout(db, 5000);
    if (stop)
        sqlite3_progress_handler(db, 10000, stopRequested, const_cast<std::atomic<bool>*>(stop));
    sqlite3_stmt* statement = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(20)", -1, &statement, nullptr);
    if (rc != SQLITE_OK)
        return finish(isDamageCode(rc) ? CheckResult::Damaged : CheckResult::Unreadable,
                      QString::fromUtf8(sqlite3_errmsg(db)));
    QStringList lines;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        lines << QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    QString error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        return finish(isDamageCode(rc) ? CheckResult::Damaged : CheckResult::Unreadable, error);
    if (lines == QStringList{QStringLiteral("ok")})
        return finish(CheckResult::Sound, {});
    return finish(CheckResult::Damaged, lines.join(u'\n'));
}

void ReportDamage(CatalogueHealth* health, const QString& detail)
{
    health->damaged = true;
    std::lock_guard lock(health->mutex);
    if (health->told || !health->alive.load())
        return;
    health->told = true;
    health->detail = detail;
    qCWarning(lcCatalogue) << "catalogue damaged, writes stopped:" << health->fileName << detail;
    // Called under the lock, so that a Catalogue being destroyed waits for it.
    if (health->handler)
        health->handler(detail);
}

bool CountUserRows(sqlite3* db, UserRows* rows)
{
    // count(*) walks the smallest index of each table, not the rows with their
    // thumbnails; the photo index is not read at all.
    static const char kSql[] = "SELECT (SELECT count(*) FROM PastasFavoritas),"
                               " (SELECT count(*) FROM Favoritas),"
                               " (SELECT count(*) FROM FavoritasNet),"
                               " (SELECT count(*) FROM PastasFavoritasMusic),"
                               " (SELECT count(*) FROM FavoritasMusic),"
                               " (SELECT count(*) FROM PastasPartilhadas),"
                               " (SELECT count(*) FROM FavoritasPart)";
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, kSql, -1, &statement, nullptr) == SQLITE_OK &&
              sqlite3_step(statement) == SQLITE_ROW;
    if (ok) {
        int* const counts[] = {&rows->favouriteFolders, &rows->photos, &rows->webPages,
                               &rows->musicFolders,     &rows->music,  &rows->contacts,
                               &rows->received};
        for (int i = 0; i < int(std::size(counts)); ++i)
            *counts[i] = sqlite3_column_int(statement, i);
    }
    sqlite3_finalize(statement);
    return ok;
}

std::optional<UserRows> CountUserRows(const QString& fileName)
{
    if (QFileInfo(fileName).size() == 0)
        return std::nullopt;
    // A damaged copy is only being looked at: its damage is not the open catalogue's.
    const ScopedInspection inspection;
    const ReaderTidy tidy(fileName);
    sqlite3* db = nullptr;
    UserRows rows;
    bool ok = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db, SQLITE_OPEN_READONLY,
                              nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(db, 5000);
        ok = CountUserRows(db, &rows);
    }
    sqlite3_close_v2(db);
    return ok ? std::optional<UserRows>(rows) : std::nullopt;
}

BackupRefresh RefreshBackup(const QString& fileName, const QString& backup,
                            const std::atomic<bool>* stop, bool replace)
{
    BackupRefresh result;
    const QFileInfo existing(backup);
    if (!replace && existing.exists() &&
        existing.lastModified().secsTo(QDateTime::currentDateTime()) < 24 * 60 * 60)
        return result;
    const QString partial = backup + QStringLiteral(".part");
    QFile::remove(partial);
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    const QByteArray sourceName = QFile::encodeName(fileName);
    const QByteArray targetName = QFile::encodeName(partial);
    int rc = sqlite3_open_v2(sourceName.constData(), &source, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(source, 5000);
        // A copy in one piece: the reader holds one moment of the catalogue while the
        // program goes on writing (the journal keeps the two apart), so the copy never
        // has to start again. The rows counted are those of that moment.
        sqlite3_exec(source, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                     nullptr);
        if (!replace && existing.exists() && CountUserRows(source, &result.catalogue)) {
            const std::optional<UserRows> kept = CountUserRows(backup);
            if (kept && kept->total() > result.catalogue.total()) {
                sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr);
                sqlite3_close_v2(source);
                result.outcome = BackupRefresh::Outcome::KeptFuller;
                result.backup = *kept;
                return result;
            }
        }
        rc = sqlite3_open_v2(targetName.constData(), &target,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    if (rc == SQLITE_OK) {
        sqlite3_backup* copy = sqlite3_backup_init(target, "main", source, "main");
        if (!copy) {
            rc = sqlite3_errcode(target);
        } else {
            // In steps, so that closing the program does not wait for a whole copy.
            do {
                rc = sqlite3_backup_step(copy, 1024);
            } while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
                     !(stop && stop->load()));
            if (rc != SQLITE_DONE && stop && stop->load())
                rc = SQLITE_INTERRUPT;
            const int done = sqlite3_backup_finish(copy);
            rc = rc == SQLITE_DONE ? done : rc;
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(target, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    if (source)
        sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr);
    const QString text = QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(source);
    sqlite3_close_v2(target);
    if (rc == SQLITE_OK) {
        QFile partialFile(partial);
        if (partialFile.open(QIODevice::ReadWrite)) {
            partialFile.flush();
            ::fsync(partialFile.handle());
            partialFile.close();
        }
        if (std::rename(QFile::encodeName(partial).constData(),
                        QFile::encodeName(backup).constData()) == 0) {
            result.outcome = BackupRefresh::Outcome::Written;
            return result;
        }
    }
    QFile::remove(partial);
    result.outcome = BackupRefresh::Outcome::Failed;
    result.error = text;
    return result;
}

// The Catalogue's side of it.

void Catalogue::checkInBackground()
{
    if (!mHealth || (mHealth->checker && mHealth->checker->joinable()))
        return;
    CatalogueHealth* health = mHealth;
    const QString file = mFileName;
    const bool check = !mCheckedAtOpen;
    health->checker = std::make_unique<std::thread>([health, file, check] {
        // Reading the whole file must not slow the window: the lowest priority.
        ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 19);
        QString detail;
        if (check) {
            const CheckResult result = QuickCheck(file, &detail, &health->stop);
            if (result == CheckResult::Damaged)
                ReportDamage(health, detail);
            if (result != CheckResult::Sound)
                return;
        }
        if (health->damaged.load())
            return;
        const BackupRefresh backup = RefreshBackup(file, backupFileName(file), &health->stop);
        if (backup.outcome == BackupRefresh::Outcome::Failed)
            qCWarning(lcCatalogue) << "backup copy not made:" << backup.error;
        if (backup.outcome != BackupRefresh::Outcome::KeptFuller)
            return;
        qCWarning(lcCatalogue) << "backup copy kept: it holds" << backup.backup.total()
                               << "rows of the user, the catalogue" << backup.catalogue.total();
        std::lock_guard lock(health->mutex);
        if (health->alive.load() && health->backupHandler)
            health->backupHandler(backup.catalogue, backup.backup);
    });
}

void Catalogue::replaceBackup(std::function<void(const QString& error)> failed)
{
    if (!mHealth)
        return;
    CatalogueHealth* health = mHealth;
    // The check that asked for this has ended (telling was the last thing it did).
    if (health->checker && health->checker->joinable())
        health->checker->join();
    const QString file = mFileName;
    health->checker = std::make_unique<std::thread>([health, file, failed = std::move(failed)] {
        ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 19);
        if (health->damaged.load())
            return;
        const BackupRefresh backup = RefreshBackup(file, backupFileName(file), &health->stop, true);
        if (backup.outcome == BackupRefresh::Outcome::Failed && !health->stop.load()) {
            qCWarning(lcCatalogue) << "backup copy not replaced:" << backup.error;
            if (failed)
                failed(backup.error);
        }
    });
}

void Catalogue::waitForCheck()
{
    if (mHealth && mHealth->checker && mHealth->checker->joinable())
        mHealth->checker->join();
}

void Catalogue::markDamaged(const QString& detail)
{
    if (mHealth)
        ReportDamage(mHealth, detail);
}

bool Catalogue::isDamaged() const
{
    return mHealth && mHealth->damaged.load();
}

void Catalogue::setDamageHandler(std::function<void(const QString&)> handler)
{
    if (!mHealth)
        return;
    std::lock_guard lock(mHealth->mutex);
    mHealth->handler = std::move(handler);
}

void Catalogue::setBackupHandler(std::function<void(const UserRows&, const UserRows&)> handler)
{
    if (!mHealth)
        return;
    std::lock_guard lock(mHealth->mutex);
    mHealth->backupHandler = std::move(handler);
}

} // namespace vevez
