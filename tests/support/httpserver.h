/*
 * Serves each test request on a loopback port chosen by the system, so parallel tests never clash
 * on a fixed port. The constructor opens the listening socket, records its port and starts one
 * accept thread. That thread gives every accepted connection its own thread running serve(), which
 * calls the handler. The destructor stops both loops, joins the accept thread before the client
 * threads, and only then closes the listener. The counters are atomics because the serving threads
 * write them while the test thread reads them.
 */
#pragma once

// A small HTTP server on the loopback interface for tests: each connection is read up
// to the end of its request headers and answered by the handler (a whole response,
// headers and all); a handler may wait before answering, as a slow server does.

#include <QByteArray>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class LoopbackHttpServer
{
public:
    // Gets the request line and headers; returns the bytes to send back.
    using Handler = std::function<QByteArray(const QByteArray& request)>;

    explicit LoopbackHttpServer(Handler handler) : mHandler(std::move(handler))
    {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Zero-initialised, so sin_port stays 0 and bind lets the system pick a free port, which
        // getsockname then reads back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(mListen, 512);
        socklen_t length = sizeof address;
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        // Started last, once mListen and mPort are set, because acceptLoop reads the socket
        // straight away.
        mAccept = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackHttpServer()
    {
        // Both loops poll in 50 ms steps and check this flag, so they end within about that time
        // after it is set.
        mStop = true;
        // The accept thread is joined before the swap, so no client thread can be added to
        // mClients after the vector has been emptied and go unjoined.
        mAccept.join();
        std::vector<std::thread> clients;
        {
            const std::lock_guard lock(mLock);
            clients.swap(mClients);
        }
        for (std::thread& client : clients)
            client.join();
        ::close(mListen);
    }

    int port() const { return mPort; }
    QByteArray url(const char* path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(mPort) + path;
    }
    // The destructor joins every client thread, so a handler that waits should check this and give
    // up, or destruction waits for it.
    bool stopping() const { return mStop; }
    int requests() const { return mRequests; }
    // The highest number of connections served at the same time.
    int mostAtOnce() const { return mMostAtOnce; }

private:
    void acceptLoop()
    {
        while (!mStop) {
            pollfd p{mListen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept(mListen, nullptr, nullptr);
            if (fd < 0)
                continue;
            const std::lock_guard lock(mLock);
            // Under the lock because the destructor swaps this vector out from another thread.
            mClients.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd)
    {
        const int now = ++mAtOnce;
        // Raises the peak to now unless it is already higher: on failure compare_exchange_weak
        // reloads seen, so with a peak of 2 and now 3 it stores 3, but if another thread already
        // stored 4 the loop stops.
        for (int seen = mMostAtOnce; now > seen && !mMostAtOnce.compare_exchange_weak(seen, now);)
            ;
        QByteArray request;
        char buffer[4096];
        // Only the headers are awaited; any body is left unread. If the peer closes or the server
        // stops first, the handler still gets the partial request.
        while (!request.contains("\r\n\r\n") && !mStop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, n);
        }
        // Counted before the handler runs, so a slow handler's request already shows in requests()
        // while it waits.
        ++mRequests;
        const QByteArray response = mHandler(request);
        ::send(fd, response.constData(), size_t(response.size()), MSG_NOSIGNAL);
        ::close(fd);
        --mAtOnce;
    }

    Handler mHandler;
    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mRequests{0}, mAtOnce{0}, mMostAtOnce{0};
    std::mutex mLock;
    std::vector<std::thread> mClients;
    std::thread mAccept;
};
