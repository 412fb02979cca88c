#include "platform/mailtransport.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QUrl>

#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <mutex>

namespace vevez {

namespace {

// A line of a listing (LIST, UIDL) is a number and a size or an id, a few dozen bytes; a
// line longer than this is a server gone wrong, not a listing to go on reading.
constexpr qsizetype kMaxListingLine = 4096;
// A whole listing: ample for a mailbox of a million messages.
constexpr qsizetype kMaxListingBytes = 64 * 1024 * 1024;
// The header lines of one message (TOP n 0).
constexpr qsizetype kMaxHeaderBytes = 8 * 1024 * 1024;
// A message may come larger than LIST said (servers count line ends their own way); past a
// quarter more, and at least this much more, the server is sending something else.
constexpr qint64 kRetrieveMargin = 1024 * 1024;
// Free space a message being received never takes: the catalogue and the rest of the system
// need some too. Smaller disks keep a twentieth of their size.
constexpr qint64 kFreeSpaceReserve = 32 * 1024 * 1024;

void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString Where(const MailServer& server)
{
    return QStringLiteral("%1:%2").arg(server.host).arg(server.port);
}

QString ErrorText(CURLcode code, const MailServer& server, const char* detail)
{
    const QString where = Where(server);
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

QString SizeText(qint64 bytes)
{
    const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    const double kb = bytes / 1024.0;
    return kb >= 1024 ? pt.toString(kb / 1024, 'f', 1) + QStringLiteral(" Mb")
                      : pt.toString(kb, 'f', 1) + QStringLiteral(" Kb");
}

// What was said on the connection: which of the commands that matter for a message was
// sent last (only its verb: the lines of a login carry the password), the server's reply to
// it, and its last refusal with the command refused. A refusal stands until a later command
// succeeds; curl's own QUIT after a refusal does not count.
struct Dialogue
{
    QByteArray command;
    QByteArray reply;
    QByteArray pending; // the lines of a multi-line SMTP reply so far
    QByteArray refusal;
    QByteArray refused;
};

struct Transfer
{
    const std::atomic_bool* abort = nullptr;
    QFile* file = nullptr;
    QByteArray* bytes = nullptr;
    QByteArray* headerLines = nullptr;
    const MailProgress* progress = nullptr;
    bool writeFailed = false;
    // Into bytes: the most that is believable, and whether lines are short (listings).
    qsizetype maxBytes = kMaxListingBytes;
    bool listing = false;
    qsizetype lineLength = 0;
    bool invalidReply = false;
    // Into file: the most that is taken, and what the user is told when it is reached.
    qint64 limit = -1;
    qint64 written = 0;
    QString limitReason;
    bool overLimit = false;
    Dialogue dialogue;
    // The counts curl gave last, and whether it gave any since the session last looked.
    curl_off_t downTotal = 0;
    curl_off_t downNow = 0;
    curl_off_t upTotal = 0;
    curl_off_t upNow = 0;
    bool heard = false;
    // The answer to QUIT is awaited only when the session ends: curl's own QUIT after a
    // failed command goes to a server that has just failed to answer.
    bool quitAwaited = false;
};

size_t ReadBody(char* buffer, size_t size, size_t items, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    if (!t->file)
        return CURL_READFUNC_ABORT;
    const qint64 n = t->file->read(buffer, qint64(size * items));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

size_t WriteBody(char* data, size_t size, size_t items, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const qint64 n = qint64(size * items);
    if (t->file) {
        // A short count ends the transfer: nothing past the limit touches the disk.
        if (t->limit >= 0 && t->written + n > t->limit) {
            t->overLimit = true;
            return 0;
        }
        if (t->file->write(data, n) != n) {
            t->writeFailed = true;
            return 0;
        }
        t->written += n;
    } else if (t->bytes) {
        if (t->bytes->size() + n > t->maxBytes) {
            t->invalidReply = true;
            return 0;
        }
        if (t->listing) {
            for (qint64 i = 0; i < n; ++i) {
                t->lineLength = data[i] == '\n' ? 0 : t->lineLength + 1;
                if (t->lineLength > kMaxListingLine) {
                    t->invalidReply = true;
                    return 0;
                }
            }
        }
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

int Debug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    Dialogue& d = t->dialogue;
    if (type == CURLINFO_HEADER_OUT) {
        const QByteArray verb = QByteArray(data, qsizetype(qMin<size_t>(size, 4))).toUpper();
        const bool known = verb == "MAIL" || verb == "RCPT" || verb == "DATA" || verb == "QUIT";
        d.command = known ? verb : QByteArray();
        d.reply.clear();
        d.pending.clear();
    } else if (type == CURLINFO_HEADER_IN) {
        const QByteArray line = QByteArray(data, qsizetype(qMin<size_t>(size, 512))).trimmed();
        // "550-..." goes on, "550 ..." ends an SMTP reply; POP3 replies are one line.
        const bool more = line.size() >= 4 && line[3] == '-' && std::isdigit(uchar(line[0]));
        if (d.pending.isEmpty())
            d.pending = more ? line.left(3) + ' ' + line.mid(4) : line;
        else if (d.pending.size() < 1024)
            d.pending += ' ' + line.mid(4);
        if (!more) {
            d.reply = d.pending;
            d.pending.clear();
            const bool smtpRefusal =
                d.reply.size() >= 3 && (d.reply[0] == '4' || d.reply[0] == '5') &&
                std::isdigit(uchar(d.reply[1])) && std::isdigit(uchar(d.reply[2]));
            if (smtpRefusal || d.reply.startsWith("-ERR")) {
                d.refusal = d.reply;
                d.refused = d.command;
            } else if (d.command != "QUIT") {
                d.refusal.clear();
            }
        }
    }
    return 0;
}

int Progress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    auto* t = static_cast<Transfer*>(user);
    t->downTotal = dlTotal;
    t->downNow = dlNow;
    t->upTotal = ulTotal;
    t->upNow = ulNow;
    t->heard = true;
    if (t->abort && *t->abort)
        return 1;
    if (!t->quitAwaited && t->dialogue.command == "QUIT")
        return 1;
    if (!t->progress || !*t->progress)
        return 0;
    const bool upload = ulTotal > 0;
    return (*t->progress)(upload ? ulNow : dlNow, upload ? ulTotal : dlTotal) ? 0 : 1;
}

// The server's own words when it refused what was asked (an SMTP reply of class 4 or 5, a
// POP3 "-ERR"), printable and short; empty when it refused nothing.
QString Refusal(const Dialogue& d)
{
    const QByteArray& r = d.refusal;
    if (r.isEmpty())
        return {};
    const bool pop = r.startsWith("-ERR");
    QString text;
    for (const QChar c : QString::fromUtf8(pop ? r.mid(4).trimmed() : r)) {
        if (c.isPrint())
            text += c;
    }
    if (text.size() > 300)
        text = text.left(300) + QStringLiteral("…");
    return text.isEmpty() ? QStringLiteral("-ERR") : text;
}

// Why a command failed, in the user's words.
QString Failure(CURLcode code, const MailServer& server, const char* detail, const Transfer& t)
{
    const QString where = Where(server);
    if (t.overLimit)
        return t.limitReason;
    if (t.invalidReply)
        return QStringLiteral("O servidor de correio %1 enviou uma resposta inválida.").arg(where);
    if (t.writeFailed)
        return ErrorText(CURLE_WRITE_ERROR, server, nullptr);
    const QString refusal = Refusal(t.dialogue);
    if (!refusal.isEmpty() && code != CURLE_LOGIN_DENIED) {
        const QByteArray& command = t.dialogue.refused;
        const QString what = command == "MAIL"   ? QStringLiteral("o remetente")
                             : command == "RCPT" ? QStringLiteral("o destinatário")
                             : command == "DATA" ? QStringLiteral("a mensagem")
                                                 : QStringLiteral("o pedido");
        return QStringLiteral("O servidor de correio %1 recusou %2: %3").arg(where, what, refusal);
    }
    if (code == CURLE_OPERATION_TIMEDOUT && t.dialogue.command == "DATA" &&
        t.dialogue.reply.startsWith("354"))
        return QStringLiteral("O servidor de correio %1 recebeu a mensagem mas não confirmou a "
                              "entrega a tempo; a mensagem pode não ter sido entregue.")
            .arg(where);
    return ErrorText(code, server, detail);
}

// Points the callbacks at a transfer's data; between transfers at the connection's own, as
// curl may still call them (a connection closing) after the transfer's data is gone.
void Attach(CURL* h, Transfer* t)
{
    curl_easy_setopt(h, CURLOPT_READDATA, t);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, t);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, t);
}

// One connection to a server kept across the commands of a session. Transfers run through
// a multi handle of its own rather than curl_easy_perform: curl calls the progress function
// only while data moves or while it blocks for an answer, not while it waits for the answer
// to a command (a server silent after DATA), and closing the program or "Cancelar" must end
// that wait too.
class Connection
{
public:
    explicit Connection(const MailServer& server) : mServer(server)
    {
        InitCurl();
        mEasy = curl_easy_init();
        mMulti = curl_multi_init();
        CURL* h = mEasy;
        curl_easy_setopt(h, CURLOPT_USERNAME, server.user.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, server.password.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(server.timeoutSeconds));
        // A stalled transfer (a cable pulled) ends instead of hanging the worker forever; a
        // server that does not answer a command likewise (curl would wait two minutes).
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(qMax(server.timeoutSeconds, 5)));
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(server.timeoutSeconds, 1)));
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadBody);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &WriteHeader);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        // The dialogue is watched for the server's replies (its reasons for refusing).
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Debug);
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &Opened);
        curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, this);
        curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &Closing);
        curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, this);
        mIdle.abort = server.abort;
        mIdle.quitAwaited = true;
        Attach(h, &mIdle);
    }
    ~Connection()
    {
        // The session's QUIT goes out here (POP3 deletes only then).
        if (mMulti)
            curl_multi_cleanup(mMulti);
        if (mEasy)
            curl_easy_cleanup(mEasy);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    CURL* handle() const { return mEasy; }
    const MailServer& server() const { return mServer; }

    // Runs the transfer set up on handle() with t's data; false with error in the user's
    // words.
    bool perform(Transfer& t, QString* error)
    {
        t.abort = mServer.abort;
        char detail[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(mEasy, CURLOPT_ERRORBUFFER, detail);
        Attach(mEasy, &t);
        CURLcode rc = CURLE_FAILED_INIT;
        if (mEasy && mMulti && curl_multi_add_handle(mMulti, mEasy) == CURLM_OK) {
            rc = run(t);
            curl_multi_remove_handle(mMulti, mEasy);
        }
        Attach(mEasy, &mIdle);
        curl_easy_setopt(mEasy, CURLOPT_ERRORBUFFER, nullptr);
        if (rc == CURLE_OK)
            return true;
        *error = Failure(rc, mServer, detail, t);
        return false;
    }

private:
    CURLcode run(Transfer& t)
    {
        for (;;) {
            int running = 0;
            if (curl_multi_perform(mMulti, &running) != CURLM_OK)
                return drop(CURLE_FAILED_INIT);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(mMulti, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == mEasy) {
                    // A connection left in an unknown state (a timeout, a reply cut short)
                    // is not used again, nor kept waiting for its QUIT; one whose server
                    // refused something in good order is.
                    const CURLcode rc = message->data.result;
                    return rc == CURLE_OK || !Refusal(t.dialogue).isEmpty() ? rc : drop(rc);
                }
            }
            if (!running)
                return drop(CURLE_FAILED_INIT);
            if (!t.heard && Progress(&t, t.downTotal, t.downNow, t.upTotal, t.upNow) != 0)
                return drop(CURLE_ABORTED_BY_CALLBACK);
            t.heard = false;
            curl_multi_poll(mMulti, nullptr, 0, 100, nullptr);
        }
    }

    // Ends the connection at once: nothing more reaches the server (not the end of a message
    // cut short, which would deliver it) and nothing more is awaited from it.
    CURLcode drop(CURLcode rc)
    {
        if (mSocket != CURL_SOCKET_BAD)
            ::shutdown(mSocket, SHUT_RDWR);
        return rc;
    }

    static int Opened(void* user, curl_socket_t socket, curlsocktype)
    {
        static_cast<Connection*>(user)->mSocket = socket;
        return CURL_SOCKOPT_OK;
    }
    static int Closing(void* user, curl_socket_t socket)
    {
        auto* c = static_cast<Connection*>(user);
        if (c->mSocket == socket)
            c->mSocket = CURL_SOCKET_BAD;
        return ::close(socket);
    }

    MailServer mServer;
    Transfer mIdle;
    CURL* mEasy = nullptr;
    CURLM* mMulti = nullptr;
    curl_socket_t mSocket = CURL_SOCKET_BAD;
};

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

// The most of a message to take into folder: the bytes free there (into available) less a
// reserve; -1 when the disk cannot be asked.
qint64 FreeSpaceCeiling(const QString& folder, qint64* available)
{
    const QStorageInfo disk(folder);
    *available = disk.isValid() ? disk.bytesAvailable() : -1;
    if (*available < 0)
        return -1;
    const qint64 reserve = qMin(kFreeSpaceReserve, disk.bytesTotal() / 20);
    return qMax<qint64>(0, *available - reserve);
}

} // namespace

struct SmtpSession::Private
{
    explicit Private(const MailServer& server) : connection(server) {}
    Connection connection;
};

SmtpSession::SmtpSession(const MailServer& server) : d(std::make_unique<Private>(server)) {}

SmtpSession::~SmtpSession() = default;

bool SmtpSession::send(const QString& from, const QStringList& recipients,
                       const QString& messageFile, QString* error, const MailProgress& progress)
{
    QFile file(messageFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Não foi possível ler a mensagem a enviar.");
        return false;
    }
    CURL* h = d->connection.handle();
    const QByteArray url = Url("smtp", "smtps", 465, d->connection.server()).toUtf8();
    const QByteArray sender = from.toUtf8();
    curl_slist* rcpt = nullptr;
    for (const QString& r : recipients)
        rcpt = curl_slist_append(rcpt, r.toUtf8().constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptGuard(rcpt,
                                                                          &curl_slist_free_all);
    Transfer t;
    t.file = &file;
    t.progress = &progress;
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    // The answer to a whole message is awaited a second longer per megabyte it holds:
    // servers scan what they received before they answer.
    const int timeout = d->connection.server().timeoutSeconds;
    const long more = long(file.size() / (1024 * 1024));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(timeout, 1)) + more);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(qMax(timeout, 5)) + more);
    const bool sent = d->connection.perform(t, error);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
    return sent;
}

struct Pop3Session::Private
{
    explicit Private(const MailServer& server) : connection(server) {}
    Connection connection;

    // One POP3 command; its answer body into bytes or file, its reply lines into lines.
    bool run(const QString& path, const QByteArray& command, bool noBody, Transfer& t,
             QString* error)
    {
        CURL* h = connection.handle();
        const QByteArray url = Url("pop3", "pop3s", 995, connection.server(), path).toUtf8();
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST,
                         command.isEmpty() ? nullptr : command.constData());
        curl_easy_setopt(h, CURLOPT_NOBODY, noBody ? 1L : 0L);
        return connection.perform(t, error);
    }

    // A listing: "n value" lines numbered from 1; a line without its value gives an empty
    // one, so that the lines after it keep their numbers.
    bool listing(const QByteArray& command, QList<QByteArray>* values, QString* error)
    {
        QByteArray body;
        Transfer t;
        t.bytes = &body;
        t.listing = true;
        if (!run({}, command, false, t, error))
            return false;
        values->clear();
        for (const QByteArray& line : body.split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words[0].toInt() != values->size() + 1)
                continue;
            values->append(words.value(1));
        }
        return true;
    }
};

Pop3Session::Pop3Session(const MailServer& server) : d(std::make_unique<Private>(server)) {}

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
    *error = ErrorText(CURLE_WEIRD_SERVER_REPLY, d->connection.server(), nullptr);
    return false;
}

bool Pop3Session::sizes(QList<qint64>* sizes, QString* error)
{
    QList<QByteArray> values;
    if (!d->listing({}, &values, error))
        return false;
    sizes->clear();
    for (const QByteArray& value : std::as_const(values)) {
        bool ok = false;
        const qint64 size = value.toLongLong(&ok);
        sizes->append(ok && size >= 0 ? size : -1);
    }
    return true;
}

bool Pop3Session::uniqueIds(QStringList* ids, QString* error)
{
    QList<QByteArray> values;
    if (!d->listing("UIDL", &values, error))
        return false;
    ids->clear();
    for (const QByteArray& value : std::as_const(values))
        ids->append(QString::fromLatin1(value));
    return true;
}

bool Pop3Session::headers(int n, QByteArray* headers, QString* error)
{
    headers->clear();
    Transfer t;
    t.bytes = headers;
    t.maxBytes = kMaxHeaderBytes;
    return d->run({}, "TOP " + QByteArray::number(n) + " 0", false, t, error);
}

bool Pop3Session::retrieve(int n, qint64 announcedSize, const QString& file, QString* error,
                           const MailProgress& progress)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = ErrorText(CURLE_WRITE_ERROR, d->connection.server(), nullptr);
        return false;
    }
    Transfer t;
    t.file = &out;
    t.progress = &progress;
    // A server that goes on sending once past what it announced is stopped there; one that
    // announced nothing believable, before the disk is full.
    const qint64 announcedLimit =
        announcedSize >= 0 ? announcedSize + qMax(announcedSize / 4, kRetrieveMargin) : -1;
    qint64 available = -1;
    const qint64 spaceLimit = FreeSpaceCeiling(QFileInfo(file).absolutePath(), &available);
    if (announcedLimit >= 0 && (spaceLimit < 0 || announcedLimit <= spaceLimit)) {
        t.limit = announcedLimit;
        t.limitReason = QStringLiteral("O servidor de correio %1 enviou mais do que anunciou "
                                       "para a mensagem %2 (%3 anunciados); a leitura foi "
                                       "interrompida e nada dela foi guardado.")
                            .arg(Where(d->connection.server()))
                            .arg(n)
                            .arg(SizeText(announcedSize));
    } else if (spaceLimit >= 0) {
        t.limit = spaceLimit;
        t.limitReason = QStringLiteral("Não há espaço livre suficiente no disco para receber a "
                                       "mensagem %1 (o disco tem %2 livres); a leitura foi "
                                       "interrompida e nada dela foi guardado.")
                            .arg(n)
                            .arg(SizeText(available));
    }
    const bool ok = d->run(QString::number(n), {}, false, t, error) && out.flush();
    out.close();
    if (!ok) {
        if (error->isEmpty())
            *error = ErrorText(CURLE_WRITE_ERROR, d->connection.server(), nullptr);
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
