#include "platform/mailtransport.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace vevez {

namespace {

void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString ErrorText(CURLcode code, const MailServer& server, const char* detail)
{
    const QString where = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("O servidor de correio \"%1\" não foi encontrado.").arg(server.host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível ligar ao servidor de correio %1.").arg(where);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("O servidor de correio %1 recusou o utilizador ou a palavra-passe.")
            .arg(where);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("O servidor de correio %1 não respondeu a tempo.").arg(where);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("Falhou a ligação segura (TLS) ao servidor de correio %1.")
            .arg(where);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("A ligação ao servidor de correio %1 foi interrompida.").arg(where);
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("A transferência foi interrompida.");
    case CURLE_WRITE_ERROR:
        return QStringLiteral("Não foi possível gravar a mensagem recebida (disco cheio?).");
    default: {
        const QString more = detail && *detail ? QString::fromUtf8(detail)
                                               : QString::fromUtf8(curl_easy_strerror(code));
        return QStringLiteral("Erro no servidor de correio %1: %2").arg(where, more);
    }
    }
}

using CurlPtr = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

CurlPtr NewHandle(const MailServer& server)
{
    InitCurl();
    CurlPtr curl(curl_easy_init(), &curl_easy_cleanup);
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_USERNAME, server.user.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, server.password.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(server.timeoutSeconds));
    // A stalled transfer (a cable pulled) ends instead of hanging the worker forever.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(qMax(server.timeoutSeconds, 5)));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    return curl;
}

QString Url(const char* plain, const char* secure, int securePort, const MailServer& server,
            const QString& path = {})
{
    QUrl url;
    url.setScheme(QString::fromLatin1(server.port == securePort ? secure : plain));
    url.setHost(server.host);
    url.setPort(server.port);
    url.setPath(QStringLiteral("/") + path);
    return url.toString(QUrl::FullyEncoded);
}

struct Transfer
{
    const std::atomic_bool* abort = nullptr;
    QFile* file = nullptr;
    QByteArray* bytes = nullptr;
    QByteArray* headerLines = nullptr;
    const MailProgress* progress = nullptr;
    bool writeFailed = false;
};

size_t ReadBody(char* buffer, size_t size, size_t items, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const qint64 n = t->file->read(buffer, qint64(size * items));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

size_t WriteBody(char* data, size_t size, size_t items, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const qint64 n = qint64(size * items);
    if (t->file) {
        if (t->file->write(data, n) != n) {
            t->writeFailed = true;
            return 0;
        }
    } else if (t->bytes) {
        if (t->bytes->size() + n > 64 * 1024 * 1024)
            return 0; // listings and headers are small; anything else is a hostile server
        t->bytes->append(data, n);
    }
    return size_t(n);
}

size_t WriteHeader(char* data, size_t size, size_t items, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->headerLines && t->headerLines->size() < 1024 * 1024)
        t->headerLines->append(data, qsizetype(size * items));
    return size * items;
}

int Progress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->abort && *t->abort)
        return 1;
    if (!t->progress || !*t->progress)
        return 0;
    const bool upload = ulTotal > 0;
    return (*t->progress)(upload ? ulNow : dlNow, upload ? ulTotal : dlTotal) ? 0 : 1;
}

} // namespace

struct SmtpSession::Private
{
    MailServer server;
    CurlPtr curl{nullptr, &curl_easy_cleanup};
};

SmtpSession::SmtpSession(const MailServer& server) : d(std::make_unique<Private>())
{
    d->server = server;
    d->curl = NewHandle(server);
}

SmtpSession::~SmtpSession() = default;

bool SmtpSession::send(const QString& from, const QStringList& recipients,
                       const QString& messageFile, QString* error, const MailProgress& progress)
{
    QFile file(messageFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Não foi possível ler a mensagem a enviar.");
        return false;
    }
    CURL* h = d->curl.get();
    const QByteArray url = Url("smtp", "smtps", 465, d->server).toUtf8();
    const QByteArray sender = from.toUtf8();
    curl_slist* rcpt = nullptr;
    for (const QString& r : recipients)
        rcpt = curl_slist_append(rcpt, r.toUtf8().constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptGuard(rcpt,
                                                                          &curl_slist_free_all);
    Transfer t;
    t.abort = d->server.abort;
    t.file = &file;
    t.progress = &progress;
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadBody);
    curl_easy_setopt(h, CURLOPT_READDATA, &t);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
    if (rc != CURLE_OK) {
        *error = ErrorText(rc, d->server, detail);
        return false;
    }
    return true;
}

struct Pop3Session::Private
{
    MailServer server;
    CurlPtr curl{nullptr, &curl_easy_cleanup};

    // One POP3 command; its answer body into bytes or file, its reply lines into lines.
    bool run(const QString& path, const QByteArray& command, bool noBody, Transfer& t,
             QString* error)
    {
        CURL* h = curl.get();
        t.abort = server.abort;
        const QByteArray url = Url("pop3", "pop3s", 995, server, path).toUtf8();
        char detail[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST,
                         command.isEmpty() ? nullptr : command.constData());
        curl_easy_setopt(h, CURLOPT_NOBODY, noBody ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &WriteHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
        const CURLcode rc = curl_easy_perform(h);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
        if (rc != CURLE_OK) {
            *error = t.writeFailed ? ErrorText(CURLE_WRITE_ERROR, server, nullptr)
                                   : ErrorText(rc, server, detail);
            return false;
        }
        return true;
    }
};

Pop3Session::Pop3Session(const MailServer& server) : d(std::make_unique<Private>())
{
    d->server = server;
    d->curl = NewHandle(server);
}

Pop3Session::~Pop3Session() = default;

bool Pop3Session::count(int* messages, QString* error)
{
    QByteArray lines;
    Transfer t;
    t.headerLines = &lines;
    if (!d->run({}, "STAT", true, t, error))
        return false;
    // The last "+OK n size" line is the answer to STAT (the greeting and login come first).
    const QList<QByteArray> all = lines.split('\n');
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        const QList<QByteArray> words = all[i].trimmed().split(' ');
        bool ok = false;
        const int n = words.size() >= 3 && words[0] == "+OK" ? words[1].toInt(&ok) : 0;
        if (ok && n >= 0) {
            *messages = n;
            return true;
        }
    }
    *error = ErrorText(CURLE_WEIRD_SERVER_REPLY, d->server, nullptr);
    return false;
}

bool Pop3Session::sizes(QList<qint64>* sizes, QString* error)
{
    QByteArray body;
    Transfer t;
    t.bytes = &body;
    if (!d->run({}, {}, false, t, error))
        return false;
    sizes->clear();
    for (const QByteArray& line : body.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() < 2)
            continue;
        const int n = words[0].toInt();
        if (n != sizes->size() + 1)
            continue; // numbers run from 1 without gaps; anything else is not a listing line
        sizes->append(words[1].toLongLong());
    }
    return true;
}

bool Pop3Session::uniqueIds(QStringList* ids, QString* error)
{
    QByteArray body;
    Transfer t;
    t.bytes = &body;
    if (!d->run({}, "UIDL", false, t, error))
        return false;
    ids->clear();
    for (const QByteArray& line : body.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() < 2 || words[0].toInt() != ids->size() + 1)
            continue;
        ids->append(QString::fromLatin1(words[1]));
    }
    return true;
}

bool Pop3Session::headers(int n, QByteArray* headers, QString* error)
{
    headers->clear();
    Transfer t;
    t.bytes = headers;
    return d->run({}, "TOP " + QByteArray::number(n) + " 0", false, t, error);
}

bool Pop3Session::retrieve(int n, const QString& file, QString* error, const MailProgress& progress)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = ErrorText(CURLE_WRITE_ERROR, d->server, nullptr);
        return false;
    }
    Transfer t;
    t.file = &out;
    t.progress = &progress;
    const bool ok = d->run(QString::number(n), {}, false, t, error) && out.flush();
    out.close();
    if (!ok) {
        if (error->isEmpty())
            *error = ErrorText(CURLE_WRITE_ERROR, d->server, nullptr);
        QFile::remove(file);
    }
    return ok;
}

bool Pop3Session::remove(int n, QString* error)
{
    Transfer t;
    return d->run({}, "DELE " + QByteArray::number(n), true, t, error);
}

} // namespace vevez
