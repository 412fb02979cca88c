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
// threads. Error texts are Portuguese sentences; passwords never appear in them.

namespace vevez {

struct MailServer
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    int timeoutSeconds = 20;
    // Set while a transfer runs: it stops within a second (the program is closing).
    const std::atomic_bool* abort = nullptr;
};

// Bytes done and total; returning false abandons the transfer (the program is closing).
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
    // LIST: the size of each message, message n at index n - 1.
    bool sizes(QList<qint64>* sizes, QString* error);
    // UIDL: the server's unique id of each message, message n at index n - 1.
    bool uniqueIds(QStringList* ids, QString* error);
    // TOP n 0: the header lines of message n.
    bool headers(int n, QByteArray* headers, QString* error);
    // RETR n into file (replaced); a transfer that breaks leaves no file.
    bool retrieve(int n, const QString& file, QString* error, const MailProgress& progress = {});
    // DELE n: takes effect when the session ends.
    bool remove(int n, QString* error);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vevez
