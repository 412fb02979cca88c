#include "sharing/mailreading.h"

#include "core/durablefile.h"
#include "platform/mimemessage.h"
#include "sharing/sharenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace vevez {

namespace {

QString ServerKey(const MailServer& server)
{
    return QStringLiteral("%1@%2:%3").arg(server.user, server.host).arg(server.port);
}

// The Date header as a record field: one line, no tabs.
QString DateField(const QString& date)
{
    QString d = date;
    d.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    return d.simplified();
}

// The messages filed before, one "server, UIDL, size, date" line each. A message is taken
// for one of them only when its UIDL names no other message of the listing and its size
// (and date, where both are known) agree: servers exist that repeat or reuse ids, and a
// message taken for a filed one is not read and may be deleted.
class FiledRecord
{
public:
    FiledRecord(const QString& home, const MailServer& server)
    {
        QFile file(FiledMailRecordFile(home));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QString key = ServerKey(server) + u'\t';
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line).trimmed();
            if (!text.startsWith(key))
                continue;
            // Lines of older versions hold the UIDL alone: without a size, never enough.
            const QStringList fields = text.mid(key.size()).split(u'\t');
            bool ok = false;
            const qint64 size = fields.value(1).toLongLong(&ok);
            if (ok && size >= 0)
                mSeen.insert(fields[0], {size, fields.value(2)});
        }
    }

    bool knows(const QString& uid, qint64 size, const QString& date,
               const QStringList& listedIds) const
    {
        if (uid.isEmpty() || size < 0 || listedIds.count(uid) != 1)
            return false;
        const QString listed = DateField(date);
        for (auto it = mSeen.constFind(uid); it != mSeen.cend() && it.key() == uid; ++it) {
            if (it->first == size &&
                (it->second.isEmpty() || listed.isEmpty() || it->second == listed))
                return true;
        }
        return false;
    }

private:
    QMultiHash<QString, std::pair<qint64, QString>> mSeen;
};

bool RecordFiled(const QString& home, const MailServer& server, const QString& uid, qint64 size,
                 const QString& date, QString* error)
{
    QByteArray all;
    QFile file(FiledMailRecordFile(home));
    if (file.open(QIODevice::ReadOnly))
        all = file.readAll();
    file.close();
    all += (ServerKey(server) + u'\t' + uid + u'\t' + QString::number(size) + u'\t' +
            DateField(date) + u'\n')
               .toUtf8();
    // The record is kept short: the newest 20000 lines are plenty for any mailbox.
    QList<QByteArray> lines = all.split('\n');
    if (lines.size() > 20000)
        all = lines.mid(lines.size() - 20000).join('\n');
    return WriteFileDurably(FiledMailRecordFile(home), all, error);
}

// The number of a chosen message in this session's listing. The mailbox may have changed
// since it was listed (another mail program read or deleted messages), and the numbers then
// name other messages: the one at the listed number must still have the listed UIDL and
// size, or one message alone must have that UIDL and size. 0 when it is not there as listed.
int CurrentNumber(const MailChoice& c, const QList<qint64>& sizes, const QStringList& ids)
{
    const auto same = [&](int n) {
        return n >= 1 && n <= sizes.size() && sizes[n - 1] == c.size && ids.value(n - 1) == c.uid;
    };
    if (same(c.number))
        return c.number;
    if (!c.uid.isEmpty() && ids.count(c.uid) == 1 && same(int(ids.indexOf(c.uid)) + 1))
        return int(ids.indexOf(c.uid)) + 1;
    return 0;
}

} // namespace

QString FiledMailRecordFile(const QString& home)
{
    return QDir(home).filePath(QStringLiteral("mailfiled.lst"));
}

bool ListMailbox(const MailServer& server, const QSet<QString>& contactAddressesUpper,
                 const QString& home, QList<MailboxRow>* rows, QString* error,
                 const ListProgress& progress, const std::atomic_bool* cancel)
{
    rows->clear();
    Pop3Session pop(server);
    QList<qint64> sizes;
    QStringList ids;
    if (!pop.sizes(&sizes, error))
        return false;
    if (!pop.uniqueIds(&ids, error))
        ids.clear(); // a server without UIDL still lists; filing twice is then guarded by deletion
    const FiledRecord filed(home, server);
    for (int n = 1; n <= sizes.size(); ++n) {
        if (cancel && *cancel)
            break;
        MailboxRow row;
        row.number = n;
        row.size = sizes[n - 1];
        row.uid = n <= ids.size() ? ids[n - 1] : QString();
        QByteArray headers;
        if (!pop.headers(n, &headers, error))
            return false;
        const ReceivedMail summary = ReadMailHeaders(headers);
        row.from = summary.from;
        row.fromAddress = summary.fromAddress;
        row.subject = summary.subject;
        row.date = summary.date;
        row.contact =
            !row.fromAddress.isEmpty() && contactAddressesUpper.contains(row.fromAddress.toUpper());
        row.filed = filed.knows(row.uid, row.size, row.date, ids);
        rows->append(row);
        if (progress)
            progress(n, int(sizes.size()));
    }
    return true;
}

ReadOutcome ReadAndFileMail(const MailServer& server, const QList<MailChoice>& choices,
                            bool deleteRead, const QString& home, const QSqlDatabase& db,
                            const MailProgress& progress, const std::atomic_bool* cancel)
{
    ReadOutcome outcome;
    const QString temp = TempFolder(home);
    QDir().mkpath(temp);
    QHash<QString, QString> comments;
    qint64 total = 0;
    for (const MailChoice& c : choices)
        total += c.read ? qMax<qint64>(0, c.size) : 0;
    qint64 before = 0;
    ShareFiling filing(db, home, cancel);
    {
        Pop3Session pop(server);
        QList<qint64> sizes;
        QStringList ids;
        QString why;
        if (!pop.sizes(&sizes, &why)) {
            outcome.ok = false;
            outcome.error = why;
            sizes.clear(); // nothing is read or deleted
        } else if (!pop.uniqueIds(&ids, &why)) {
            ids.clear();
        }
        const FiledRecord filed(home, server);
        bool changed = false;
        for (const MailChoice& c : choices) {
            if (cancel && *cancel)
                break;
            const int n = outcome.ok ? CurrentNumber(c, sizes, ids) : 0;
            if (n == 0) {
                changed = changed || (outcome.ok && (c.read || c.remove));
                continue;
            }
            const bool known = filed.knows(c.uid, c.size, c.date, ids);
            bool kept = false;
            if (c.read && !known) {
                const QString message =
                    QDir(temp).filePath(QStringLiteral(".message-%1.eml").arg(c.number));
                const MailProgress step = [&](qint64 done, qint64) {
                    return !progress || progress(before + done, total);
                };
                bool ok = pop.retrieve(n, c.size, message, &why, step);
                // A transfer that ended early without the server's final line is short.
                if (ok && c.size > 0 && QFileInfo(message).size() < c.size - c.size / 50 - 64) {
                    ok = false;
                    why = QStringLiteral("A ligação ao servidor de correio foi interrompida.");
                }
                ReceivedMail mail;
                if (ok)
                    ok = ReadMimeMessage(message, temp, &mail, &why);
                QFile::remove(message);
                if (!ok) {
                    outcome.ok = false;
                    outcome.error = why;
                    break; // the message stays on the server; nothing of it was kept
                }
                QStringList placed;
                for (const ReceivedAttachment& a : std::as_const(mail.attachments)) {
                    const QString name = filing.takeAttachment(a.savedPath, a.name,
                                                               mail.fromAddress, &outcome.filing);
                    if (name.isEmpty())
                        continue;
                    ++outcome.saved;
                    if (!mail.text.trimmed().isEmpty())
                        comments.insert(name, mail.text);
                    placed.append(name);
                }
                if (!c.uid.isEmpty() &&
                    !RecordFiled(home, server, c.uid, c.size,
                                 mail.date.isEmpty() ? c.date : mail.date, &why)) {
                    outcome.ok = false;
                    outcome.error = why;
                    break;
                }
                // Filed at once: every send numbers its packages from 1, so the next
                // message may bring a package of the same name. A last volume completes
                // its set here too; earlier volumes wait for it.
                for (const QString& name : std::as_const(placed))
                    filing.fileOne(QDir(temp).filePath(name), comments.value(name),
                                   &outcome.filing);
                before += qMax<qint64>(0, c.size);
                kept = true;
            }
            // Never a message ticked "read" that was neither kept now nor known as filed.
            if ((c.read && deleteRead && (kept || known)) || c.remove)
                pop.remove(n, &why); // a deletion that fails leaves the message; no harm
        }
        if (changed)
            outcome.filing.problems.append(
                QStringLiteral("A caixa de correio mudou no servidor desde que foi listada (outro "
                               "programa de correio?): as mensagens que mudaram não foram lidas "
                               "nem apagadas. Liste o correio de novo."));
    } // the session ends here with QUIT: only now does the server drop deleted messages
    const FilingOutcome rest = filing.fileTemporaryFolder(comments);
    outcome.filing.photos += rest.photos;
    outcome.filing.music += rest.music;
    outcome.filing.problems += rest.problems;
    outcome.filing.putAside += rest.putAside;
    return outcome;
}

} // namespace vevez
