#pragma once

#include <QList>
#include <QString>

// E-mail messages as the sharing feature writes and reads them, through GMime. Nothing of
// GMime leaves mimemessage.cpp.

namespace vevez {

struct OutgoingMail
{
    QString fromName;
    QString fromAddress;
    QString to; // one address
    QString cc; // one address, or empty
    QString subject;
    QString body;           // plain text
    QString attachmentFile; // the one file attached
    QString mailer;         // X-Mailer
};

// Writes the whole message (headers, a plain-text part and the attachment in base64, CRLF
// line ends) to messageFile. False with a Portuguese reason.
bool WriteMimeMessage(const OutgoingMail& mail, const QString& messageFile, QString* error);

struct ReceivedAttachment
{
    QString name;      // the name as the sender gave it: made safe by the caller
    QString savedPath; // where its decoded bytes were written
};

struct ReceivedMail
{
    QString from;        // the From text, decoded ("Ana <ana@example.com>")
    QString fromAddress; // the address alone
    QString subject;
    QString date; // the Date header as written
    QString text; // the first plain-text part that is not an attachment
    QList<ReceivedAttachment> attachments;
};

// The header summary of a message (the answer to "TOP n 0"): From, Subject, Date.
ReceivedMail ReadMailHeaders(const QByteArray& headers);

// Reads the message in messageFile; every attachment, at any depth (nested multiparts,
// forwarded messages), is decoded into saveFolder under a temporary name that the caller
// renames or removes. Names come from the disposition's filename (RFC 2231 continuations
// included) or, failing that, the content type's name. False when the file is no message,
// a write fails (full disk) or nothing can be read; attachments written so far are removed.
bool ReadMimeMessage(const QString& messageFile, const QString& saveFolder, ReceivedMail* mail,
                     QString* error);

} // namespace vevez
