#pragma once

#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

// The requests to the maker's update service: one fetch of a path as text
// at a time, waiting in a local event loop.
class UpdateQuery {
public:
    UpdateQuery(QUrl siteBase, std::chrono::milliseconds timeout);

    // The body of siteBase + pathAndQuery; nothing when the request fails,
    // the server answers with an error or no answer comes in time.
    std::optional<QString> fetchText(const QString& pathAndQuery);
    QString lastError() const { return lastError_; }

    // The entries of a file-list reply: lines split on LF, up to
    // the first empty one, at most 20. A CR stays part of its entry.
    static QStringList fileList(const QString& reply);

private:
    QUrl siteBase_;
    std::chrono::milliseconds timeout_;
    QNetworkAccessManager network_;
    QString lastError_;
};
