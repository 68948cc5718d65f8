#pragma once

#include "PyFtpServer.h"
#include "SiteServer.h"

#include <QStringList>
#include <QUrl>

// A maker's update as the program finds it: the built-in site answering from
// a manifest folder, and a real FTP server holding the files.
class UpdatePublisher {
public:
    explicit UpdatePublisher(QString root);

    bool start();
    QUrl siteBase() const { return site_.baseUrl(); }
    SiteServer& site() { return site_; }

    // Puts bytes on the FTP server at path; returns the file's local copy.
    QString put(const QString& path, const QByteArray& bytes) const;
    QString url(const QString& path) const { return ftp_.url(path); }
    // Offers version 0.5 with the given question and files.
    void publish(const QString& question, const QStringList& urls) const;

private:
    QString root_;
    SiteServer site_;
    PyFtpServer ftp_;
};
