#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Filing what mail brought: the files saved in the temporary folder become a contact's
// received photos (Shared/n, with a FavoritasPart row carrying the message text) or music
// (Shared/n/Sound). Runs on the thread that reads the mail, with that thread's catalogue
// connection. Only photos and music are filed, and nothing received is ever opened.

namespace vevez {

struct FilingOutcome
{
    QStringList photos;   // full paths filed in a contact's folder
    QStringList music;    // full paths filed in a contact's Sound folder
    QStringList problems; // Portuguese messages, one per file that could not be filed
};

class ShareFiling
{
public:
    ShareFiling(const QSqlDatabase& db, const QString& home);

    // The contact whose address this is (letter case aside), made when there is none:
    // named after the address up to its "@", with its folder Shared/n. -1 on failure.
    int contactFor(const QString& address, QString* error);

    // Every file of the temporary folder, in name order without regard to case. comments
    // maps a file name to the text of the message that brought it.
    FilingOutcome fileTemporaryFolder(const QHash<QString, QString>& comments);

    // One file of the temporary folder; false when it is left there (not ours, or it
    // could not be filed: *outcome says why).
    bool fileOne(const QString& path, const QString& comment, FilingOutcome* outcome);

private:
    bool filePackage(const QString& path, const QString& comment, FilingOutcome* outcome);
    bool fileReceived(int contact, const QString& source, const QString& name,
                      const QString& comment, FilingOutcome* outcome);
    bool recordPhoto(int contact, const QString& file, const QString& comment, QString* error);

    QSqlDatabase mDb;
    QString mHome;
};

} // namespace vevez
