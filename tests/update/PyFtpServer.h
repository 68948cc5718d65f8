#pragma once

#include <QProcess>
#include <QString>

// A real anonymous, read-only FTP server (pyftpdlib) on 127.0.0.1 serving
// one folder, for as long as the object lives.
class PyFtpServer {
public:
    ~PyFtpServer();

    bool start(const QString& folder);
    QString url(const QString& path) const;
    quint16 port() const { return port_; }

private:
    QProcess process_;
    quint16 port_ = 0;
};
