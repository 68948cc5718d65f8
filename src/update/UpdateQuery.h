#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QNetworkReply;

// The requests to the maker's update service: one fetch of a path as text
// at a time. Each request ends within its deadline, and an answer larger
// than any the service gives is refused.
class UpdateQuery : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLargestAnswer = 64 * 1024;

    UpdateQuery(QUrl siteBase, std::chrono::milliseconds deadline, QObject* parent = nullptr);
    ~UpdateQuery() override;

    // Starts fetching siteBase + pathAndQuery and returns at once; the fetch
    // ends with answered() or failed(), unless it is cancelled first. A
    // fetch still running is cancelled.
    void fetch(const QString& pathAndQuery);
    // Ends a running fetch at once, without a signal.
    void cancel();

    // The entries of a file-list reply: lines split on LF, up to
    // the first empty one, at most 20. A CR stays part of its entry.
    static QStringList fileList(const QString& reply);

signals:
    void answered(const QString& text);
    // The request failed, the server answered with an error, too much or
    // not in time.
    void failed(const QString& reason);

private:
    void takeAvailable();
    void onFinished();
    void fail(const QString& reason);

    QUrl siteBase_;
    std::chrono::milliseconds deadline_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    QTimer deadlineTimer_;
};
