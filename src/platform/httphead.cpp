/*
 * Sends HTTP HEAD requests through libcurl and reports the status and Content-Length of the final
 * response. Prepare builds a Transfer that holds the easy handle, its header list, its error
 * buffer and the header bytes OnHeader collects; Finish turns the outcome into a HeadResult.
 * HeadRequest runs one transfer to its end. HeadRequests keeps up to `parallel` transfers in a
 * multi handle, each tagged with its index so results land in address order. The optional cancel
 * flag is read by OnProgress, which aborts a transfer once it is set.
 */
#include "httphead.h"

#include <curl/curl.h>

#include <limits>
#include <memory>
#include <mutex>

namespace vevez {

namespace {

void GlobalInit()
{
    static std::once_flag once;
    // curl_global_init is not thread-safe, so call_once runs it a single time before the first
    // easy handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Heap-allocated through unique_ptr so its address stays fixed: libcurl keeps pointers to headers,
// error and the Transfer itself (header and progress data). It must outlive every use of the
// handle.
struct Transfer
{
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    QByteArray received; // the header block of the latest response
    QByteArray url;
    char error[CURL_ERROR_SIZE] = {};
    const std::atomic<bool>* cancel = nullptr;

    ~Transfer()
    {
        if (handle)
            curl_easy_cleanup(handle);
        curl_slist_free_all(headers);
    }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // A new status line starts a new response (after a redirection): its headers are
    // the ones that count.
    if (bytes >= 5 && qstrncmp(data, "HTTP/", 5) == 0)
        transfer->received.clear();
    transfer->received.append(data, qsizetype(bytes));
    // Returning any count other than bytes makes libcurl abort the transfer.
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<Transfer*>(user);
    // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK; libcurl calls this
    // repeatedly while the transfer runs.
    return transfer->cancel && transfer->cancel->load() ? 1 : 0;
}

std::unique_ptr<Transfer> Prepare(const QString& url, int timeoutMs,
                                  const std::atomic<bool>* cancel)
{
    GlobalInit();
    auto transfer = std::make_unique<Transfer>();
    transfer->url = url.trimmed().toUtf8();
    transfer->cancel = cancel;
    CURL* h = curl_easy_init();
    transfer->handle = h;
    // A Transfer without a handle is still returned; callers check handle, and Finish reports the
    // failure.
    if (!h)
        return transfer;
    transfer->headers = curl_slist_append(
        nullptr, "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    curl_easy_setopt(h, CURLOPT_URL, transfer->url.constData());
    // NOBODY makes the request a HEAD.
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, transfer->headers);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; ICS)");
    // An empty proxy string turns off any proxy, including one named in environment variables.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // Only web addresses: a favourite's address must not read local files.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    // Keeps libcurl from using signals for its timeouts, which is needed when transfers run on
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, transfer.get());
    // Progress must be switched on, or OnProgress is never called and cancel is ignored.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, transfer.get());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, transfer->error);
    return transfer;
}

HeadResult Finish(Transfer& transfer, CURLcode code)
{
    HeadResult result;
    if (!transfer.handle) {
        result.error = QStringLiteral("Não foi possível preparar o pedido.");
        return result;
    }
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    // libcurl refuses a Content-Length it cannot use (a negative one), but the server
    // did answer: its status and headers are read as they came.
    if (code == CURLE_WEIRD_SERVER_REPLY && transfer.received.startsWith("HTTP/")) {
        const QList<QByteArray> words =
            transfer.received.left(transfer.received.indexOf('\n')).split(' ');
        bool number = false;
        const int parsed = words.value(1).trimmed().toInt(&number);
        if (number) {
            status = parsed;
            code = CURLE_OK;
        }
    }
    result.status = int(status);
    if (code != CURLE_OK) {
        const QString detail =
            QString::fromUtf8(transfer.error[0] ? transfer.error : curl_easy_strerror(code));
        if (code == CURLE_OPERATION_TIMEDOUT)
            result.error = QStringLiteral("O servidor de \"%1\" não respondeu a tempo.")
                               .arg(QString::fromUtf8(transfer.url));
        else if (code == CURLE_TOO_MANY_REDIRECTS)
            result.error = QStringLiteral("O endereço \"%1\" redirecciona sem fim.")
                               .arg(QString::fromUtf8(transfer.url));
        else
            result.error = QStringLiteral("Não foi possível contactar \"%1\" (%2).")
                               .arg(QString::fromUtf8(transfer.url), detail);
        return result;
    }
    // 401 and 407 are treated as answers: ok is set and their Content-Length is still read.
    if (status >= 400 && status != 401 && status != 407) {
        result.error = QStringLiteral("O servidor de \"%1\" respondeu com o erro %2.")
                           .arg(QString::fromUtf8(transfer.url))
                           .arg(status);
        return result;
    }
    result.ok = true;
    result.size = ContentLengthOf(transfer.received);
    return result;
}

} // namespace

// "Content-Length: 1234\r" gives 1234; the name itself holds no digits. The overflow test keeps
// value * 10 + digit within qint64.
qint64 ContentLengthOf(const QByteArray& headers)
{
    for (const QByteArray& line : headers.split('\n')) {
        if (!line.toUpper().contains("CONTENT-LENGTH"))
            continue;
        // A negative length is no length (and libcurl drops such a line anyway).
        const qsizetype colon = line.indexOf(':');
        if (colon >= 0 && line.mid(colon + 1).trimmed().startsWith('-'))
            return 0;
        qint64 value = 0;
        for (char c : line) {
            if (c < '0' || c > '9')
                continue;
            const int digit = c - '0';
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::numeric_limits<qint64>::max();
            value = value * 10 + digit;
        }
        return value;
    }
    return 0;
}

HeadResult HeadRequest(const QString& url, int timeoutMs, const std::atomic<bool>* cancel)
{
    std::unique_ptr<Transfer> transfer = Prepare(url, timeoutMs, cancel);
    if (!transfer->handle)
        return Finish(*transfer, CURLE_FAILED_INIT);
    return Finish(*transfer, curl_easy_perform(transfer->handle));
}

QList<HeadResult> HeadRequests(const QStringList& urls, int parallel, int timeoutMs,
                               const std::atomic<bool>* cancel)
{
    QList<HeadResult> results(urls.size());
    CURLM* multi = curl_multi_init();
    if (!multi) {
        for (qsizetype i = 0; i < urls.size(); ++i)
            results[i] = HeadRequest(urls[i], timeoutMs, cancel);
        return results;
    }
    std::vector<std::unique_ptr<Transfer>> transfers(size_t(urls.size()));
    qsizetype next = 0;
    int running = 0;
    // A parallel below 1 counts as 1. A failed Prepare fills its result at once and does not count
    // as running.
    auto startNext = [&] {
        while (running < qMax(1, parallel) && next < urls.size()) {
            const qsizetype i = next++;
            transfers[size_t(i)] = Prepare(urls[i], timeoutMs, cancel);
            Transfer& t = *transfers[size_t(i)];
            if (!t.handle) {
                results[i] = Finish(t, CURLE_FAILED_INIT);
                continue;
            }
            // The index is stored as libcurl's private pointer and read back when the transfer
            // ends.
            curl_easy_setopt(t.handle, CURLOPT_PRIVATE, reinterpret_cast<void*>(i));
            curl_multi_add_handle(multi, t.handle);
            ++running;
        }
    };
    startNext();
    while (running > 0) {
        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            char* index = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &index);
            const qsizetype i = reinterpret_cast<qsizetype>(index);
            const CURLcode code = message->data.result;
            // Removed from the multi handle before reset() frees it through ~Transfer; cleaning up
            // an easy handle still attached to a multi handle is not allowed.
            curl_multi_remove_handle(multi, message->easy_handle);
            results[i] = Finish(*transfers[size_t(i)], code);
            transfers[size_t(i)].reset();
            --running;
        }
        // Free slots are refilled after completions; the poll then waits up to 100 ms for activity
        // so the loop does not spin.
        startNext();
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_cleanup(multi);
    return results;
}

} // namespace vevez
