// A stand-in for vevez-decode that misbehaves on request: it crashes on files whose
// name contains "crash", is killed the way the system's out-of-memory killer does it for
// "oom", never answers for "hang", and otherwise answers with a 4x4 green picture. Lets
// the tests drive the helper pool through deaths and hangs.

#include "platform/decodeprotocol.h"

#include <QFileInfo>

#include <csignal>
#include <cstdlib>

#include <unistd.h>

using namespace vevez::platform;

int main()
{
    const int talk = ::dup(0);
    for (;;) {
        QByteArray frame;
        if (decodeprotocol::ReadFrame(talk, &frame, -1) != decodeprotocol::ReadResult::Ok)
            return 0;
        QString file;
        ImageReadRequest request;
        if (!decodeprotocol::DecodeRequest(frame, &file, &request))
            return 1;
        const QString name = QFileInfo(file).fileName();
        if (name.contains(QLatin1String("crash")))
            std::abort();
        if (name.contains(QLatin1String("oom")))
            ::kill(::getpid(), SIGKILL);
        if (name.contains(QLatin1String("hang")))
            ::pause();
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        if (!decodeprotocol::WriteFrame(talk, decodeprotocol::EncodeReply(image, {})))
            return 0;
    }
}
