// HEAD requests against a real HTTP server on loopback: the size rule, the status rule,
// redirections, time limits, and many requests at once giving what one after another
// would.

#include "platform/httphead.h"
#include "support/httpserver.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>

using namespace vevez;

namespace {

// Builds the canned reply for the path in the request line; for example, "HEAD /len/5120 HTTP/1.0"
// gets a 200 with Content-Length 5120. When lastRequestOk is given, it records whether the request
// was a HEAD in HTTP/1.0 carrying the exact User-Agent and Accept lines, so a test can check each
// request that HeadRequest sends.
QByteArray Answer(const QByteArray& request, std::atomic<bool>* lastRequestOk = nullptr)
{
    const QByteArray line = request.left(request.indexOf("\r\n"));
    // The path is the second space-separated field of the request line; value(1) gives an empty
    // array when the line has none, and that path falls through to the 404.
    const QByteArray path = line.split(' ').value(1);
    if (lastRequestOk)
        *lastRequestOk = line.startsWith("HEAD ") && line.endsWith("HTTP/1.0") &&
                         request.contains("User-Agent: Mozilla/4.0 (compatible; ICS)\r\n") &&
                         request.contains("Accept: image/gif, image/x-xbitmap, image/jpeg, "
                                          "image/pjpeg, */*\r\n");
    auto reply = [](const QByteArray& status, const QByteArray& headers) -> QByteArray {
        return "HTTP/1.0 " + status + "\r\n" + headers + "Connection: close\r\n\r\n";
    };
    if (path.startsWith("/len/"))
        return reply("200 OK", "Content-Length: " + path.mid(5) + "\r\n");
    if (path.startsWith("/status/"))
        return reply(QByteArray(path.mid(8) + " X"), "Content-Length: 77\r\n");
    if (path == "/redirect")
        return reply("302 Found", "Location: /len/5120\r\nContent-Length: 3\r\n");
    if (path == "/loop")
        return reply("302 Found", "Location: /loop\r\n");
    if (path == "/none")
        return reply("200 OK", "Content-Type: text/html\r\n");
    if (path == "/negative")
        return reply("200 OK", "Content-Length: -12\r\n");
    if (path == "/huge")
        return reply("200 OK", "Content-Length: 99999999999999999999999999\r\n");
    // A lower-case name, two spaces and a blank inside the number; the size rule must still read
    // 4096.
    if (path == "/lower")
        return reply("200 OK", "content-length:  4 096\r\n");
    if (path == "/slow") {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return reply("200 OK", "Content-Length: 1\r\n");
    }
    return reply("404 Not Found", {});
}

TEST(HeadRequest, SizeAndStatusRules)
{
    std::atomic<bool> wellFormed{false};
    LoopbackHttpServer server([&](const QByteArray& r) { return Answer(r, &wellFormed); });
    // Expected results: a missing or negative length gives 0, and a length beyond the qint64 range
    // gives its maximum. Statuses below 400, and also 401 and 407, count as success with their
    // length, while other 4xx and 5xx statuses and an endless redirection fail with a message.
    const struct
    {
        const char* path;
        bool ok;
        qint64 size;
    } cases[] = {
        {"/len/5120", true, 5120},
        {"/len/0", true, 0},
        {"/none", true, 0},
        {"/negative", true, 0},
        {"/huge", true, std::numeric_limits<qint64>::max()},
        {"/lower", true, 4096},
        {"/redirect", true, 5120}, // the size of the page redirected to
        {"/status/401", true, 77},
        {"/status/407", true, 77},
        {"/status/399", true, 77},
        {"/status/400", false, 0},
        {"/status/404", false, 0},
        {"/status/500", false, 0},
        {"/loop", false, 0},
    };
    for (const auto& c : cases) {
        const HeadResult result = HeadRequest(QString::fromLatin1(server.url(c.path)));
        EXPECT_EQ(result.ok, c.ok) << c.path << " " << result.error.toStdString();
        if (c.ok)
            EXPECT_EQ(result.size, c.size) << c.path;
        else
            EXPECT_FALSE(result.error.isEmpty()) << c.path;
        // Checked after each case because the handler overwrites the flag on every request, so it
        // reflects the last request sent, including the second hop of a redirection.
        EXPECT_TRUE(wellFormed) << c.path;
    }
}

TEST(HeadRequest, ContentLengthLines)
{
    EXPECT_EQ(ContentLengthOf("HTTP/1.0 200 OK\r\nContent-Length: 5120\r\n"), 5120);
    // The first line naming it counts, whatever else it says.
    EXPECT_EQ(ContentLengthOf("X-Old-Content-Length: 7\r\nContent-Length: 5120\r\n"), 7);
    // Case is ignored and the comma inside the number is skipped, so 1,024 reads as 1024.
    EXPECT_EQ(ContentLengthOf("CONTENT-LENGTH: 1,024\r\n"), 1024);
    EXPECT_EQ(ContentLengthOf("Content-Length: -12\r\n"), 0);
    EXPECT_EQ(ContentLengthOf("Content-Type: text/html\r\n"), 0);
}

TEST(HeadRequest, UnreachableSlowAndAbandoned)
{
    LoopbackHttpServer server([](const QByteArray& r) { return Answer(r); });
    // Nothing listens on the port of a server that has gone.
    int closedPort = 0;
    {
        LoopbackHttpServer gone([](const QByteArray&) { return QByteArray(); });
        closedPort = gone.port();
    }
    EXPECT_FALSE(HeadRequest(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)).ok);
    EXPECT_FALSE(HeadRequest(QStringLiteral("file:///etc/passwd")).ok);
    EXPECT_FALSE(HeadRequest(QStringLiteral("not an address")).ok);

    // One clock covers both slow requests: the 300 ms limit and the cancel after 200 ms must
    // together finish well under the 2 s the server sleeps on each.
    const auto start = std::chrono::steady_clock::now();
    const HeadResult slow = HeadRequest(QString::fromLatin1(server.url("/slow")), 300);
    EXPECT_FALSE(slow.ok);
    EXPECT_TRUE(slow.error.contains(QStringLiteral("a tempo"))) << slow.error.toStdString();

    // A request in flight is abandoned as soon as the flag is raised.
    std::atomic<bool> cancel{false};
    std::thread raise([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    // A 10 s limit, so only the raised flag can end this request before the server answers.
    EXPECT_FALSE(HeadRequest(QString::fromLatin1(server.url("/slow")), 10000, &cancel).ok);
    raise.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
}

TEST(HeadRequest, ManyAtOnceGiveWhatOneAfterAnotherGives)
{
    LoopbackHttpServer server([](const QByteArray& r) { return Answer(r); });
    QStringList urls;
    // Sixty addresses that cycle through four kinds; the /len/ ones get distinct sizes, for
    // example i = 4 gives /len/4.
    for (int i = 0; i < 60; ++i) {
        const char* kinds[] = {"/len/", "/redirect", "/status/404", "/none"};
        QByteArray kind = kinds[i % 4];
        if (kind == "/len/")
            kind += QByteArray::number(i);
        urls << QString::fromLatin1(server.url(kind.constData()));
    }
    // Results must line up with the addresses by index, whatever order the requests finish in.
    const QList<HeadResult> together = HeadRequests(urls, 8);
    ASSERT_EQ(together.size(), urls.size());
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const HeadResult alone = HeadRequest(urls[i]);
        EXPECT_EQ(together[i].ok, alone.ok) << i;
        EXPECT_EQ(together[i].size, alone.size) << i;
        EXPECT_EQ(together[i].status, alone.status) << i;
    }
    // The server must have held more than one connection at the same moment, which shows the
    // requests really overlapped.
    EXPECT_GT(server.mostAtOnce(), 1);
}

} // namespace
