#pragma once

#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkReply;

// The requests to the maker's update service: one fetch of a path as text
// at a time, waiting in a local event loop. Each request ends within its
// deadline, and an answer larger than any the service gives is refused.
class UpdateQuery {
public:
    static constexpr qint64 kLargestAnswer = 64 * 1024;

    UpdateQuery(QUrl siteBase, std::chrono::milliseconds deadline);

    // The body of siteBase + pathAndQuery; nothing when the request fails,
    // the server answers with an error, too much or not in time, or the
    // fetch is cancelled.
    std::optional<QString> fetchText(const QString& pathAndQuery);
    QString lastError() const { return lastError_; }
    // Ends a running fetch at once.
    void cancel();

    // The entries of a file-list reply: lines split on LF, up to
    // the first empty one, at most 20. A CR stays part of its entry.
    static QStringList fileList(const QString& reply);

private:
    void stopReply(const QString& reason);

    QUrl siteBase_;
    std::chrono::milliseconds deadline_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    QString lastError_;
};
