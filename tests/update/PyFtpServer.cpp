/*
 * Runs pyftpdlib as a child process under the Python interpreter the build names, serving one
 * folder on 127.0.0.1. start picks a port by a throwaway listen, launches the module on it, and
 * waits up to ten seconds for its start line. url composes addresses on that port, and the
 * destructor kills and reaps the process.
 */
#include "PyFtpServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>

namespace {
quint16 freePort()
{
    QTcpServer probe;
    // The probe listens on a system-chosen port and closes when it goes out of scope; 0 means no
    // port was found.
    return probe.listen(QHostAddress(QStringLiteral("127.0.0.1"))) ? probe.serverPort() : 0;
}
}

PyFtpServer::~PyFtpServer()
{
    process_.kill();
    process_.waitForFinished();
}

bool PyFtpServer::start(const QString& folder)
{
    port_ = freePort();
    // Merging the channels makes the start line visible whichever stream the module writes it to.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(TOLVANE_PYFTPDLIB_PYTHON),
        {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
            QStringLiteral("-p"), QString::number(port_), QStringLiteral("-d"), folder});
    // It reports its start once it listens.
    QByteArray output;
    const QDeadlineTimer deadline(10000);
    while (!output.contains("starting FTP server") && !deadline.hasExpired()) {
        // Each wait uses only the time left before the deadline, and output arriving in pieces is
        // gathered until the line appears.
        if (!process_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
        output += process_.readAll();
    }
    return output.contains("starting FTP server");
}

QString PyFtpServer::url(const QString& path) const
{
    return QStringLiteral("ftp://127.0.0.1:%1%2").arg(port_).arg(path);
}
