#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;

// The Brellis web site as Tolvane's web panel sees it: the program's own pages,
// rotating adverts, the update service, and a few pages of the maker's site.
class SiteServer : public QObject
{
    Q_OBJECT

public:
    explicit SiteServer(QObject *parent = nullptr);

    // Port 0 picks a free port; port() tells which one was bound.
    bool listen(const QHostAddress &address, quint16 port = 0);
    quint16 port() const;
    QUrl baseUrl() const;

    // Folder holding update.ini; empty or missing means "no update published".
    void setUpdatesFolder(const QString &folder);

    // What followed the "1" of the last getupdateexe request.
    QString lastUpdateFragment() const;

private:
    void addSitePages();
    void addProgramPages();
    void addUpdateService();
    QHttpServerResponse welcomePage(const QHttpServerRequest &request) const;
    QHttpServerResponse advertPage();
    QHttpServerResponse updateService(const QHttpServerRequest &request);

    QHttpServer *m_server;
    QHostAddress m_address;
    quint16 m_port = 0;
    QString m_updatesFolder;
    QString m_lastUpdateFragment;
    qsizetype m_nextAdvert = 0;
};
