#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// SMTP and POP3 through libcurl. STARTTLS is used whenever the server offers it; ports 465
// (SMTP) and 995 (POP3) speak TLS from the first byte. Calls block: they are made on worker
// threads. Error texts are Portuguese sentences; passwords never appear in them. A server that
// refuses something is quoted in them (its reply line), so the user learns why.

namespace vevez {

struct MailServer
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    // For connecting, for each answer of the server and for a transfer that stops moving;
    // the answer to a message sent is awaited a second longer per megabyte it holds.
    int timeoutSeconds = 20;
    // Set while a transfer runs: it stops at once (the program is closing).
    const std::atomic_bool* abort = nullptr;
};

// Bytes done and total; returning false abandons the transfer at once. It is also called
// about once a second while nothing moves (a silent server), so it can give up on one.
using MailProgress = std::function<bool(qint64 done, qint64 total)>;

// One connection kept open across messages while the object lives.
class SmtpSession
{
public:
    explicit SmtpSession(const MailServer& server);
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    // Sends the message in messageFile (CRLF line ends) from the address to the recipients.
    bool send(const QString& from, const QStringList& recipients, const QString& messageFile,
              QString* error, const MailProgress& progress = {});

private:
    struct Private;
    std::unique_ptr<Private> d;
};

class Pop3Session
{
public:
    explicit Pop3Session(const MailServer& server);
    // Ends the session with QUIT, which is when the server removes deleted messages.
    ~Pop3Session();
    Pop3Session(const Pop3Session&) = delete;
    Pop3Session& operator=(const Pop3Session&) = delete;

    // STAT: the number of messages.
    bool count(int* messages, QString* error);
    // LIST: the size of each message, message n at index n - 1; -1 where the server gave
    // none. A listing line past any sane length is an invalid reply, not a listing.
    bool sizes(QList<qint64>* sizes, QString* error);
    // UIDL: the server's unique id of each message, message n at index n - 1; empty where
    // the server gave none. Servers are not trusted to keep them unique.
    bool uniqueIds(QStringList* ids, QString* error);
    // TOP n 0: the header lines of message n.
    bool headers(int n, QByteArray* headers, QString* error);
    // RETR n into file (replaced); a transfer that breaks leaves no file. Reading stops when
    // the server sends well past announcedSize (LIST's size; -1 when unknown) or when the
    // disk of file would be nearly full, with a message that says which.
    bool retrieve(int n, qint64 announcedSize, const QString& file, QString* error,
                  const MailProgress& progress = {});
    // DELE n: takes effect when the session ends.
    bool remove(int n, QString* error);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vevez
