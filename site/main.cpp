#include "SiteServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

namespace {

const char *const description =
    "Serves the Brellis web site that Tolvane's web panel talks to, on 127.0.0.1,\n"
    "until stopped.\n"
    "\n"
    "To publish an update, put update.ini into the --updates folder; it is read\n"
    "again on every request:\n"
    "\n"
    "  [update]\n"
    "  version=0.5\n"
    "  question=exe\n"
    "  files=ftp://ftp.brellis.example/tolvane/tolvane-0.5.bin, ftp://ftp.brellis.example/tolvane/readme.txt\n"
    "\n"
    "  version   offered to every client whose version is numerically lower\n"
    "  question  the update information reply: exe, res or grg:TAG:SettingName\n"
    "  files     comma-separated ftp:// URLs the client downloads";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvane-site"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.4"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    parser.addHelpOption();
    parser.addVersionOption();
    // The default value "0" means that, without --port, a free port is picked.
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on; 0 picks a free one."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption updatesOption(QStringLiteral("updates"),
                                           QStringLiteral("Folder holding update.ini."),
                                           QStringLiteral("FOLDER"));
    parser.addOptions({portOption, updatesOption});
    parser.process(app);

    bool portOk = false;
    // toUShort fails on non-numbers and on anything above 65535, which ends the program with
    // status 2.
    const quint16 port = parser.value(portOption).toUShort(&portOk);
    if (!portOk) {
        qCritical("tolvane-site: --port needs a number from 0 to 65535.");
        return 2;
    }

    SiteServer site;
    // Without --updates the value is empty, which the manifest treats as nothing published.
    site.setUpdatesFolder(parser.value(updatesOption));
    if (!site.listen(QHostAddress::LocalHost, port)) {
        qCritical("tolvane-site: cannot listen on 127.0.0.1 port %u", unsigned(port));
        return 1;
    }
    // The printed URL carries the port actually bound, which matters when port 0 was asked for.
    qInfo("tolvane-site: serving %s", qPrintable(site.baseUrl().toString()));
    // Requests are served only inside the event loop; exec returns when the application quits.
    return app.exec();
}
