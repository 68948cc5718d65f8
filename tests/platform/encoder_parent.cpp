// Starts the program given on the command line as an encoder (with its
// window hidden after "--hidden"), prints the encoder's process number and
// waits until killed: a Tolvane that dies while its encoder runs.

#include "platform/EncoderProcess.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool hidden = !arguments.isEmpty() && arguments.first() == QStringLiteral("--hidden");
    if (hidden)
        arguments.removeFirst();
    if (arguments.isEmpty())
        return 2;
    const QString program = arguments.takeFirst();
    EncoderProcess encoder;
    if (!encoder.start(program, arguments, {}, false, !hidden))
        return 1;
    std::printf("%lld\n", encoder.processId());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
