/*
 * Lays out a test root with an "ftp" folder that the FTP server serves and a "manifest" folder
 * that the site reads. put writes files into the FTP tree, and publish writes the update.ini
 * manifest that offers them.
 */
#include "UpdatePublisher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

UpdatePublisher::UpdatePublisher(QString root) : root_(std::move(root))
{
    QDir(root_).mkpath(QStringLiteral("ftp"));
    QDir(root_).mkpath(QStringLiteral("manifest"));
}

bool UpdatePublisher::start()
{
    site_.setUpdatesFolder(root_ + QStringLiteral("/manifest"));
    return site_.listen(QHostAddress(QStringLiteral("127.0.0.1"))) && ftp_.start(root_ + QStringLiteral("/ftp"));
}

QString UpdatePublisher::put(const QString& path, const QByteArray& bytes) const
{
    // path is appended as it stands, so it must begin with "/": "/a/x" becomes root/ftp/a/x.
    const QString local = root_ + QStringLiteral("/ftp") + path;
    QDir().mkpath(QFileInfo(local).path());
    QFile file(local);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return local;
}

void UpdatePublisher::publish(const QString& question, const QStringList& urls) const
{
    QFile manifest(root_ + QStringLiteral("/manifest/update.ini"));
    if (!manifest.open(QIODevice::WriteOnly))
        return;
    // The version is fixed at 0.5, the same as TestSigner::kUpdateVersion, and the file URLs are
    // joined with ", ".
    manifest.write("[update]\nversion=0.5\nquestion=" + question.toUtf8() + "\nfiles=" + urls.join(QStringLiteral(", ")).toUtf8()
        + "\n");
}
