// vevez-decode: the helper process that reads pictures for Vevez with the decoders
// that must not run inside the program (see decoderpool.h). It answers requests on
// its standard input, one at a time, until the program closes the connection.

#include "decodeprotocol.h"
#include "helperdecode.h"

#include <QCoreApplication>

#include <exception>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace vevez::platform;

int main(int argc, char** argv)
{
    // A crash here is expected now and then (that is why this process exists); it
    // must not leave a core file in whatever folder the program was started from.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);

    // The decoders print to stdout at times; the talk gets descriptors of its own and
    // the standard ones point where they cannot disturb it.
    const int talk = ::dup(0);
    if (talk < 0)
        return 2;
    ::fcntl(talk, F_SETFD, FD_CLOEXEC);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull >= 0)
        ::dup2(devNull, 0);
    ::dup2(2, 1);

    QCoreApplication app(argc, argv);
    for (;;) {
        QByteArray frame;
        if (decodeprotocol::ReadFrame(talk, &frame, -1) != decodeprotocol::ReadResult::Ok)
            return 0; // the program has gone or closed the connection
        QString file;
        ImageReadRequest request;
        if (!decodeprotocol::DecodeRequest(frame, &file, &request))
            return 1;
        QString error;
        QImage image;
        try {
            image = DecodeLongTail(file, request, &error);
        } catch (const std::exception& e) {
            // Absurd sizes in a damaged file can make an allocation fail in a decoder.
            image = QImage();
            error = QStringLiteral("Não foi possível ler a imagem: %1")
                        .arg(QString::fromLocal8Bit(e.what()));
        }
        if (image.isNull() && error.isEmpty())
            error = QStringLiteral("Não foi possível ler a imagem.");
        if (!decodeprotocol::WriteFrame(talk, decodeprotocol::EncodeReply(image, error)))
            return 0;
    }
}
