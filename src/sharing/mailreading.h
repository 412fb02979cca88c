#pragma once

#include "platform/mailtransport.h"
#include "sharing/sharefiling.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

// The mailbox as the mail window shows it, and reading the chosen messages: their
// attachments saved into the temporary folder, then filed. Plain functions that block:
// the window runs them on a worker thread.

namespace vevez {

struct MailboxRow
{
    int number = 0;   // message number on the server, from 1
    qint64 size = -1; // bytes; -1 unknown
    QString uid;      // UIDL
    QString from;     // From as shown
    QString fromAddress;
    QString subject;
    QString date;
    bool contact = false; // the sender is a contact
    // Already filed once: its UIDL is recorded with the same size and date, and names no
    // other message of the listing.
    bool filed = false;
};

using ListProgress = std::function<void(int done, int total)>;

// Lists the mailbox: count, sizes, UIDLs and each message's headers. contactAddresses
// are the addresses of the contacts in upper case. cancel (may be null) ends the listing
// early with what was listed so far.
bool ListMailbox(const MailServer& server, const QSet<QString>& contactAddressesUpper,
                 const QString& home, QList<MailboxRow>* rows, QString* error,
                 const ListProgress& progress = {}, const std::atomic_bool* cancel = nullptr);

struct MailChoice
{
    int number = 0;
    QString uid;
    qint64 size = -1;
    bool read = false;
    bool remove = false;
    QString date; // the Date header as listed; empty when not known
};

struct ReadOutcome
{
    bool ok = true;
    QString error; // why reading stopped (connection, login, disk)
    int saved = 0; // attachments saved into the temporary folder
    FilingOutcome filing;
};

// Reads the messages ticked "read", saving their attachments into the temporary folder
// (a photo or song that is no package under its "[NOT_VEVEZ]{sender}" name), deletes
// those read when deleteRead is set and those ticked "remove", then files every file of
// the temporary folder. A message known as filed (see MailboxRow::filed) is not read again;
// a message ticked "read" is deleted only when it was read and kept in this run or is so
// known; a message that breaks off on the way stays on the server and leaves nothing
// behind. Messages are found again by UIDL and size in this session's own listing: one that
// changed on the server since it was listed is neither read nor deleted. progress gets bytes
// done of the bytes to read.
ReadOutcome ReadAndFileMail(const MailServer& server, const QList<MailChoice>& choices,
                            bool deleteRead, const QString& home, const QSqlDatabase& db,
                            const MailProgress& progress = {},
                            const std::atomic_bool* cancel = nullptr);

// The record of messages already filed, kept in the home folder per server and user.
QString FiledMailRecordFile(const QString& home);

} // namespace vevez
