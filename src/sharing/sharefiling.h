#pragma once

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>

// Filing what mail brought: the files saved in the temporary folder become a contact's
// received photos (Shared/n, with a FavoritasPart row carrying the message text) or music
// (Shared/n/Sound). Runs on the thread that reads the mail, with that thread's catalogue
// connection. Only photos and music are filed, and nothing received is ever opened.
//
// A received file never replaces another: a file of that name with other contents keeps
// its place and the newcomer takes a numbered name ("IMG_0001 (2).jpg"); the same file
// received again is kept once. Every problem is reported once: a package refused (damaged,
// hostile, of no sender) goes to tmpdir/recusados, kept there for kRefusedKeptDays; a
// package whose volumes are not all there waits silently for kIncompleteWaitDays.

namespace vevez {

inline constexpr int kRefusedKeptDays = 30;
inline constexpr int kIncompleteWaitDays = 7;

struct FilingOutcome
{
    QStringList photos;   // full paths filed in a contact's folder
    QStringList music;    // full paths filed in a contact's Sound folder
    QStringList problems; // Portuguese messages, one per file that could not be filed
    QStringList putAside; // files moved to tmpdir/recusados
};

class ShareFiling
{
public:
    // cancel (may be null) stops the filing between files; what is left waits in the
    // temporary folder for the next read.
    ShareFiling(const QSqlDatabase& db, const QString& home,
                const std::atomic_bool* cancel = nullptr);

    // The contact whose address this is (letter case aside), made when there is none:
    // named after the address up to its "@", with its folder Shared/n. -1 on failure.
    int contactFor(const QString& address, QString* error);

    // Moves an attachment decoded into savedPath into the temporary folder, under the name
    // filing reads: a package or a volume of one keeps its name, a photo or a song without
    // a package takes "[NOT_VEVEZ]{sender}name". Anything else is removed and reported.
    // The name it got there, or empty.
    QString takeAttachment(const QString& savedPath, const QString& rawName,
                           const QString& senderAddress, FilingOutcome* outcome);

    // Every file of the temporary folder, in name order without regard to case. comments
    // maps a file name to the text of the message that brought it. Refused packages kept
    // longer than kRefusedKeptDays are removed first.
    FilingOutcome fileTemporaryFolder(const QHash<QString, QString>& comments);

    // One file of the temporary folder (a volume stands for its set); false when it is
    // left there (not ours, waiting for more volumes, or it could not be filed: *outcome
    // says why).
    bool fileOne(const QString& path, const QString& comment, FilingOutcome* outcome);

private:
    bool filePackage(const QString& path, const QString& comment, FilingOutcome* outcome);
    bool fileReceived(int contact, const QString& source, const QString& name,
                      const QString& comment, FilingOutcome* outcome);
    bool recordPhoto(int contact, const QString& file, const QString& comment, QString* error);
    // Reports a problem of a file of the temporary folder once in this read; it stays.
    void report(const QString& path, const QString& problem, FilingOutcome* outcome);
    // Reports a package's problem and moves its files to tmpdir/recusados.
    void refuse(const QStringList& files, const QString& problem, FilingOutcome* outcome);
    void fileOrphanVolumes(const QStringList& names, FilingOutcome* outcome);
    void forgetOldRefused();
    bool cancelled() const { return mCancel && *mCancel; }

    QSqlDatabase mDb;
    QString mHome;
    const std::atomic_bool* mCancel = nullptr;
    QSet<QString> mReported; // files whose problem this read has reported
};

} // namespace vevez
