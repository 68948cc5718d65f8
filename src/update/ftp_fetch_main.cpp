// ftp_fetch URL LOCALFILE: downloads one file with the update's FTP client,
// printing each progress line. Exit status 0 when the file arrived, 1 when
// the download failed, 2 for wrong arguments.

#include "platform/SettingsStore.h"
#include "update/FtpClient.h"
#include "platform/UserSettings.h"
#include "update/UpdateSettings.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        err << "usage: ftp_fetch URL LOCALFILE\n";
        return 2;
    }
    SettingsStore store;
    const UserSettings settings(store);
    FtpClient client;
    client.setPassword(UpdateSettings(settings).anonymousPassword());
    QObject::connect(&client, &FtpClient::progress, [&out](const QString& line) { out << line << '\n'; });
    QObject::connect(&client, &FtpClient::finished, [&](bool ok, const QString& reason) {
        out.flush();
        if (!ok)
            err << "ftp_fetch: " << reason << '\n';
        app.exit(ok ? 0 : 1);
    });
    if (!client.download(arguments[1], arguments[2])) {
        err << "ftp_fetch: not an ftp://host/path URL: " << arguments[1] << '\n';
        return 2;
    }
    return app.exec();
}
