// Starts the program given on the command line as an encoder, prints the
// encoder's process number and waits until killed: a Tolvane that dies
// while its encoder runs.

#include "platform/EncoderProcess.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    EncoderProcess encoder;
    if (!encoder.start(arguments.takeFirst(), arguments, {}, false))
        return 1;
    std::printf("%lld\n", encoder.processId());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
