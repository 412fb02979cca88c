#pragma once

// Inside the catalogue library: what keeps a damaged catalogue from being written into.
// The structure check, the daily backup copy, the engine's own error log (which reports
// every "database disk image is malformed"), and a guard on every connection that
// refuses writes once the file is found damaged.

#include "catalogue.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace vevez {

struct CatalogueHealth
{
    QString fileName;
    std::atomic<bool> alive{true};
    // A damaged page was reported by the engine: writes wait for the check's verdict.
    std::atomic<bool> suspect{false};
    std::atomic<bool> damaged{false};
    std::atomic<bool> verifying{false};
    std::atomic<bool> stop{false}; // the Catalogue is closing: background work ends
    std::mutex mutex;              // guards what follows
    std::function<void(const QString&)> handler;
    std::function<void(const UserRows&, const UserRows&)> backupHandler;
    QString detail;
    bool told = false;
    std::unique_ptr<std::thread> checker;
};

// A new record in the process-wide list. Records are never freed: connections of
// worker threads may outlive their Catalogue, and their guard must still find it.
CatalogueHealth* NewCatalogueHealth(const QString& fileName);
// Stops reporting for the record (the Catalogue is gone).
void RetireCatalogueHealth(CatalogueHealth* health);

// A read-only look at a file in write-ahead mode makes the engine create its journal
// files beside it; when they were not there before and hold nothing, they go again
// once the look is over, so that looking at a file leaves nothing behind.
class ReaderTidy
{
public:
    explicit ReaderTidy(const QString& fileName);
    ~ReaderTidy();
    ReaderTidy(const ReaderTidy&) = delete;
    ReaderTidy& operator=(const ReaderTidy&) = delete;

private:
    QString mFileName;
    bool mHadWal;
    bool mHadShm;
};

// While one lives on a thread, damage the engine reports there is not taken for damage of
// an open catalogue: the thread is looking at a file known or suspected to be damaged.
class ScopedInspection
{
public:
    ScopedInspection();
    ~ScopedInspection();
    ScopedInspection(const ScopedInspection&) = delete;
    ScopedInspection& operator=(const ScopedInspection&) = delete;

private:
    bool mOuter;
};

// Makes the connection refuse every change while the record says suspect or damaged.
void InstallWriteGuard(sqlite3* handle, CatalogueHealth* health);

enum class CheckResult { Sound, Damaged, Unreadable };
// PRAGMA quick_check on a read-only connection of its own; detail holds what it found.
// Gives up (Unreadable) once *stop turns true.
CheckResult QuickCheck(const QString& fileName, QString* detail,
                       const std::atomic<bool>* stop = nullptr);

// Marks the record damaged and tells its handler, once.
void ReportDamage(CatalogueHealth* health, const QString& detail);

// The user's rows as the connection sees them; false when they cannot be read.
bool CountUserRows(sqlite3* db, UserRows* rows);

struct BackupRefresh
{
    enum class Outcome {
        Current,    // the backup is less than a day old: nothing to do
        Written,    // the backup now holds the catalogue as it is
        KeptFuller, // the backup holds more of the user's rows: kept as it was
        Failed,
    };
    Outcome outcome = Outcome::Current;
    QString error;      // Failed: the engine's reason
    UserRows catalogue; // KeptFuller: what each holds
    UserRows backup;
};

// Copies the sound catalogue to its backup file when that is missing or a day old, or
// whenever `replace` is set. A backup that holds more of the user's rows than the
// catalogue is never replaced unless `replace` is set: a catalogue that lost them by
// accident must not take the copy that could bring them back. Written beside it and
// renamed into place only once complete.
BackupRefresh RefreshBackup(const QString& fileName, const QString& backup,
                            const std::atomic<bool>* stop = nullptr, bool replace = false);

} // namespace vevez
