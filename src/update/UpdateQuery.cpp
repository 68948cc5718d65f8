#include "update/UpdateQuery.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
constexpr qsizetype kMostFiles = 20;

QString tooLarge()
{
    return QStringLiteral("the answer is larger than %1 bytes").arg(UpdateQuery::kLargestAnswer);
}
}

UpdateQuery::UpdateQuery(QUrl siteBase, std::chrono::milliseconds deadline, QObject* parent)
    : QObject(parent), siteBase_(std::move(siteBase)), deadline_(deadline)
{
    deadlineTimer_.setSingleShot(true);
    connect(&deadlineTimer_, &QTimer::timeout, this,
        [this] { fail(QStringLiteral("no answer within %1 ms").arg(deadline_.count())); });
}

// The manager, a member, goes before the base class cuts the connections:
// the reply it ends must not reach a half-destroyed query.
UpdateQuery::~UpdateQuery()
{
    cancel();
}

void UpdateQuery::fetch(const QString& pathAndQuery)
{
    cancel();
    body_.clear();
    const QNetworkRequest request(QUrl(siteBase_.toString(QUrl::StripTrailingSlash) + pathAndQuery));
    reply_ = network_.get(request);
    // The engine stops reading from the server once this much waits unread.
    reply_->setReadBufferSize(kLargestAnswer + 1);
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateQuery::takeAvailable);
    connect(reply_, &QNetworkReply::finished, this, &UpdateQuery::onFinished);
    deadlineTimer_.start(deadline_);
}

// Appends what the reply holds to the body; past the cap the fetch fails.
void UpdateQuery::takeAvailable()
{
    body_ += reply_->read(kLargestAnswer + 1 - body_.size());
    if (body_.size() > kLargestAnswer)
        fail(tooLarge());
}

void UpdateQuery::onFinished()
{
    if (reply_->error() != QNetworkReply::NoError)
        return fail(reply_->errorString());
    takeAvailable();
    if (!reply_)
        return;
    cancel();
    emit answered(QString::fromUtf8(body_));
}

// The reply is let go before the signal, whose receiver may start the next fetch.
void UpdateQuery::fail(const QString& reason)
{
    cancel();
    emit failed(reason);
}

void UpdateQuery::cancel()
{
    deadlineTimer_.stop();
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_.clear();
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
    // It may be in the middle of one of its own signals.
    reply->deleteLater();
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
