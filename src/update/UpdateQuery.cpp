#include "update/UpdateQuery.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {
constexpr qsizetype kMostFiles = 20;

// Appends what the reply holds to body; false once body is over the cap.
bool takeAvailable(QNetworkReply& reply, QByteArray& body)
{
    body += reply.read(UpdateQuery::kLargestAnswer + 1 - body.size());
    return body.size() <= UpdateQuery::kLargestAnswer;
}

QString tooLarge()
{
    return QStringLiteral("the answer is larger than %1 bytes").arg(UpdateQuery::kLargestAnswer);
}
}

UpdateQuery::UpdateQuery(QUrl siteBase, std::chrono::milliseconds deadline)
    : siteBase_(std::move(siteBase)), deadline_(deadline)
{
}

std::optional<QString> UpdateQuery::fetchText(const QString& pathAndQuery)
{
    // Declared before the reply, whose handlers fill it, so that it outlives them.
    QByteArray body;
    const QNetworkRequest request(QUrl(siteBase_.toString(QUrl::StripTrailingSlash) + pathAndQuery));
    const std::unique_ptr<QNetworkReply> reply(network_.get(request));
    reply_ = reply.get();
    lastError_.clear();
    // The engine stops reading from the server once this much waits unread.
    reply->setReadBufferSize(kLargestAnswer + 1);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        if (!takeAvailable(*reply, body))
            stopReply(tooLarge());
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&] {
        stopReply(QStringLiteral("no answer within %1 ms").arg(deadline_.count()));
    });
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(deadline_);
    if (!reply->isFinished())
        loop.exec();
    // The wait may also end because the application quits.
    if (!reply->isFinished())
        stopReply(QStringLiteral("the request was ended"));
    reply_.clear();
    if (!lastError_.isEmpty())
        return std::nullopt;
    if (reply->error() != QNetworkReply::NoError) {
        lastError_ = reply->errorString();
        return std::nullopt;
    }
    if (!takeAvailable(*reply, body)) {
        lastError_ = tooLarge();
        return std::nullopt;
    }
    return QString::fromUtf8(body);
}

void UpdateQuery::cancel()
{
    if (reply_)
        stopReply(QStringLiteral("cancelled"));
}

void UpdateQuery::stopReply(const QString& reason)
{
    if (lastError_.isEmpty())
        lastError_ = reason;
    if (reply_ && !reply_->isFinished())
        reply_->abort();
}

QStringList UpdateQuery::fileList(const QString& reply)
{
    QStringList files;
    QString rest = reply;
    while (!rest.isEmpty() && files.size() < kMostFiles) {
        const qsizetype lineEnd = rest.indexOf(QLatin1Char('\n'));
        const QString entry = lineEnd < 0 ? rest : rest.left(lineEnd);
        if (entry.isEmpty())
            break;
        files.append(entry);
        rest = lineEnd < 0 ? QString() : rest.mid(lineEnd + 1);
    }
    return files;
}
