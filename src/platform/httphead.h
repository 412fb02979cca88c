#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>

// HEAD requests for the size of web pages (watching internet favourites for changes),
// over libcurl. Every request has a time limit, follows redirections (a loop of them
// fails) and can be abandoned at once when the program closes.

namespace vevez {

struct HeadResult
{
    bool ok = false;
    int status = 0;
    qint64 size = 0; // from the Content-Length line of the last response; 0 when none
    QString error;   // Portuguese, when !ok
};

// The size a response's header block gives: all the decimal digits, in order, of the
// first line whose upper-case text contains "CONTENT-LENGTH" (more digits than a 64-bit
// integer holds read as the largest one); 0 without such a line, or for a negative value.
qint64 ContentLengthOf(const QByteArray& headers);

inline constexpr int kHeadTimeoutMs = 10000;

// One request. A status of 400 or above, other than 401 and 407, fails.
HeadResult HeadRequest(const QString& url, int timeoutMs = kHeadTimeoutMs,
                       const std::atomic<bool>* cancel = nullptr);

// Many requests, up to `parallel` of them in flight at once; the results are in the
// order of the addresses and the same as one request after another would give.
QList<HeadResult> HeadRequests(const QStringList& urls, int parallel = 8,
                               int timeoutMs = kHeadTimeoutMs,
                               const std::atomic<bool>* cancel = nullptr);

} // namespace vevez
