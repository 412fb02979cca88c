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

QSet<QString> FiledIds(const QString& home, const MailServer& server)
{
    QSet<QString> ids;
    QFile file(FiledMailRecordFile(home));
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    const QString key = ServerKey(server) + u'\t';
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(key))
            ids.insert(text.mid(key.size()));
    }
    return ids;
}

bool RecordFiled(const QString& home, const MailServer& server, const QString& uid, QString* error)
{
    QByteArray all;
    QFile file(FiledMailRecordFile(home));
    if (file.open(QIODevice::ReadOnly))
        all = file.readAll();
    file.close();
    all += (ServerKey(server) + u'\t' + uid + u'\n').toUtf8();
    // The record is kept short: the newest 20000 lines are plenty for any mailbox.
    QList<QByteArray> lines = all.split('\n');
    if (lines.size() > 20000)
        all = lines.mid(lines.size() - 20000).join('\n');
    return WriteFileDurably(FiledMailRecordFile(home), all, error);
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
    const QSet<QString> filed = FiledIds(home, server);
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
        row.filed = !row.uid.isEmpty() && filed.contains(row.uid);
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
        const QSet<QString> filed = FiledIds(home, server);
        for (const MailChoice& c : choices) {
            if (cancel && *cancel)
                break;
            QString why;
            if (c.read && !(c.uid.size() && filed.contains(c.uid))) {
                const QString message =
                    QDir(temp).filePath(QStringLiteral(".message-%1.eml").arg(c.number));
                const MailProgress step = [&](qint64 done, qint64) {
                    return !progress || progress(before + done, total);
                };
                bool ok = pop.retrieve(c.number, message, &why, step);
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
                if (!c.uid.isEmpty() && !RecordFiled(home, server, c.uid, &why)) {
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
            }
            if ((c.read && deleteRead) || c.remove)
                pop.remove(c.number, &why); // a deletion that fails leaves the message; no harm
        }
    } // the session ends here with QUIT: only now does the server drop deleted messages
    const FilingOutcome rest = filing.fileTemporaryFolder(comments);
    outcome.filing.photos += rest.photos;
    outcome.filing.music += rest.music;
    outcome.filing.problems += rest.problems;
    outcome.filing.putAside += rest.putAside;
    return outcome;
}

} // namespace vevez
