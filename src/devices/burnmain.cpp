// vevez-burn: the command-line burner that Vevez starts for its burn window. It takes the
// options of the list file ("@FILE", --write, --drivename, --speed, --iso, --dvd,
// --audio, --erase, --entire, --real, --underrun_prot, --close_session) and carries them
// out with xorriso (data discs, erasing) and cdrskin (audio CDs, decoded by ffmpeg).
//
// Two options exist for tests: --image FILE writes the disc into an image file instead of
// a drive, and --print shows the commands instead of running them.
//
// Exit status: 0 done, 1 bad options or files, 2 a burning program failed or is missing.

#include "burnlist.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

using namespace vevez::devices;

namespace {

QTextStream& Err()
{
    static QTextStream stream(stderr);
    return stream;
}

int Run(const BurnCommand& command)
{
    if (QStandardPaths::findExecutable(command.program).isEmpty()) {
        Err() << "vevez-burn: o programa \"" << command.program << "\" não está instalado.\n";
        Err().flush();
        return 2;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(command.program, command.arguments);
    if (!process.waitForStarted(-1)) {
        Err() << "vevez-burn: não foi possível iniciar \"" << command.program << "\".\n";
        Err().flush();
        return 2;
    }
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        Err() << "vevez-burn: \"" << command.program << "\" terminou com o código "
              << process.exitCode() << ".\n";
        Err().flush();
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BurnRequest request;
    QString error;
    if (!ParseBurnArguments(app.arguments().mid(1), &request, &error)) {
        Err() << "vevez-burn: " << error << "\n";
        return 1;
    }
    QTemporaryDir wavFolder;
    QList<BurnCommand> commands;
    if (!BurnCommands(request, wavFolder.path(), &commands, &error)) {
        Err() << "vevez-burn: " << error << "\n";
        return 1;
    }
    if (request.printOnly) {
        QTextStream out(stdout);
        for (const BurnCommand& command : commands) {
            out << command.program << "\n";
            for (const QString& argument : command.arguments)
                out << "  " << argument << "\n";
            out << "\n";
        }
        return 0;
    }
    for (const BurnCommand& command : commands) {
        if (command.program == u"cdrskin") {
            // The decoded tracks must fit on one CD before the drive is touched.
            QList<double> seconds;
            for (const QString& argument : command.arguments) {
                if (argument.endsWith(QLatin1String(".wav")))
                    seconds << double(QFileInfo(argument).size() - 44) / 176400.0;
            }
            const QString layout = CheckAudioLayout(seconds);
            if (!layout.isEmpty()) {
                Err() << "vevez-burn: " << layout << "\n";
                return 1;
            }
        }
        if (const int status = Run(command); status != 0)
            return status;
    }
    return 0;
}
