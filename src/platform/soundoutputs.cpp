#include "soundoutputs.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <pulse/pulseaudio.h>

#include <functional>

namespace vevez {
namespace {

QPointer<SoundOutputs> gInstance;

bool alsaHasPlayback()
{
    // procfs files report a size of 0: read to the end rather than by size.
    QFile pcm(QStringLiteral("/proc/asound/pcm"));
    return pcm.open(QIODevice::ReadOnly) && AlsaListsPlayback(pcm.readAll());
}

} // namespace

bool AlsaListsPlayback(const QByteArray& pcmListing)
{
    // One line a device: "00-00: ALC257 Analog : ALC257 Analog : playback 1 : capture 1".
    for (const QByteArray& line : pcmListing.split('\n')) {
        for (const QByteArray& part : line.split(':')) {
            if (part.trimmed().startsWith("playback "))
                return true;
        }
    }
    return false;
}

// The connection to the sound server. libpulse runs it on a thread of its own; its
// callbacks run there with the loop's lock held and hand what they learn to the window's
// thread, so nothing here ever waits on the server.
struct SoundOutputs::Server
{
    SoundOutputs* owner = nullptr;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr; // the current attempt; older ones are silenced
    int attempt = 0;               // which connection an answer belongs to
    int sinks = 0;                 // counted by the listing under way

    // Hands an answer to the window's thread, where it counts only if no newer
    // connection was started meanwhile.
    void post(std::function<void()> step)
    {
        QMetaObject::invokeMethod(
            owner,
            [self = this, step = std::move(step), from = attempt] {
                if (from == self->attempt)
                    step();
            },
            Qt::QueuedConnection);
    }

    // Every change of the outputs is answered by counting them all again: the count is
    // what matters, and a listing is a single request.
    void listSinks(pa_context* c)
    {
        sinks = 0;
        if (pa_operation* op = pa_context_get_sink_info_list(c, &Server::onSink, this))
            pa_operation_unref(op);
        else
            post([o = owner] { o->onServerGone(); });
    }

    static void onSink(pa_context* c, const pa_sink_info* info, int last, void* data)
    {
        auto* self = static_cast<Server*>(data);
        if (c != self->context)
            return;
        if (last < 0) {
            self->post([o = self->owner] { o->onServerGone(); });
        } else if (last) {
            self->post([o = self->owner, n = self->sinks] { o->onOutputs(n); });
        } else if (info) {
            ++self->sinks;
        }
    }

    static void onEvent(pa_context* c, pa_subscription_event_type_t type, uint32_t, void* data)
    {
        auto* self = static_cast<Server*>(data);
        if (c == self->context &&
            (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK)
            self->listSinks(c);
    }

    static void onState(pa_context* c, void* data)
    {
        auto* self = static_cast<Server*>(data);
        if (c != self->context)
            return;
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            pa_context_set_subscribe_callback(c, &Server::onEvent, self);
            if (pa_operation* op =
                    pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr))
                pa_operation_unref(op);
            self->listSinks(c);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->post([o = self->owner] { o->onServerGone(); });
            break;
        default:
            break;
        }
    }

    // Drops the current connection without a word from it. Called with the lock held.
    void dropContext()
    {
        if (!context)
            return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
};

SoundOutputs& SoundOutputs::instance()
{
    if (!gInstance)
        gInstance = new SoundOutputs(QCoreApplication::instance());
    return *gInstance;
}

SoundOutputs::SoundOutputs(QObject* parent)
    : QObject(parent), mServer(std::make_unique<Server>()), mRetry(new QTimer(this))
{
    mServer->owner = this;
    mRetry->setSingleShot(true);
    mRetry->setInterval(kSoundServerRetry);
    connect(mRetry, &QTimer::timeout, this, &SoundOutputs::connectToServer);
    mServer->loop = pa_threaded_mainloop_new();
    if (mServer->loop && pa_threaded_mainloop_start(mServer->loop) == 0) {
        connectToServer();
        return;
    }
    // No client library loop: only a sound card can be told of.
    if (mServer->loop) {
        pa_threaded_mainloop_free(mServer->loop);
        mServer->loop = nullptr;
    }
    QTimer::singleShot(0, this, &SoundOutputs::onServerGone);
}

SoundOutputs::~SoundOutputs()
{
    if (!mServer->loop)
        return;
    pa_threaded_mainloop_lock(mServer->loop);
    mServer->dropContext();
    pa_threaded_mainloop_unlock(mServer->loop);
    pa_threaded_mainloop_stop(mServer->loop);
    pa_threaded_mainloop_free(mServer->loop);
}

void SoundOutputs::connectToServer()
{
    if (!mServer->loop) {
        onServerGone();
        return;
    }
    mRetry->stop();
    pa_threaded_mainloop_lock(mServer->loop);
    mServer->dropContext();
    ++mServer->attempt;
    bool started = false;
    if (pa_mainloop_api* api = pa_threaded_mainloop_get_api(mServer->loop)) {
        mServer->context = pa_context_new(api, "Vevez");
        if (mServer->context) {
            pa_context_set_state_callback(mServer->context, &Server::onState, mServer.get());
            // Watching must not start a server of its own.
            started =
                pa_context_connect(mServer->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
        }
    }
    pa_threaded_mainloop_unlock(mServer->loop);
    if (!started)
        QTimer::singleShot(0, this, &SoundOutputs::onServerGone);
}

void SoundOutputs::refresh()
{
    mRefreshing = true;
    if (!mConnected || !mServer->loop) {
        connectToServer();
        return;
    }
    pa_threaded_mainloop_lock(mServer->loop);
    if (mServer->context && pa_context_get_state(mServer->context) == PA_CONTEXT_READY)
        mServer->listSinks(mServer->context);
    else
        mServer->post([this] { onServerGone(); });
    pa_threaded_mainloop_unlock(mServer->loop);
}

void SoundOutputs::onServerGone()
{
    mConnected = false;
    settle(alsaHasPlayback());
    if (!mRetry->isActive())
        mRetry->start();
}

void SoundOutputs::onOutputs(int count)
{
    mConnected = true;
    settle(count > 0);
}

void SoundOutputs::settle(bool available)
{
    const bool changed = !mKnown || available != mAvailable;
    mKnown = true;
    mAvailable = available;
    if (changed)
        emit availabilityChanged(available);
    if (mRefreshing) {
        mRefreshing = false;
        emit refreshed();
    }
}

} // namespace vevez
