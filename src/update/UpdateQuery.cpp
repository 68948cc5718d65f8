#include "update/UpdateQuery.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace {
constexpr qsizetype kMostFiles = 20;
}

UpdateQuery::UpdateQuery(QUrl siteBase, std::chrono::milliseconds timeout)
    : siteBase_(std::move(siteBase)), timeout_(timeout)
{
}

std::optional<QString> UpdateQuery::fetchText(const QString& pathAndQuery)
{
    QNetworkRequest request(QUrl(siteBase_.toString(QUrl::StripTrailingSlash) + pathAndQuery));
    request.setTransferTimeout(static_cast<int>(timeout_.count()));
    const std::unique_ptr<QNetworkReply> reply(network_.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (reply->error() != QNetworkReply::NoError) {
        lastError_ = reply->errorString();
        return std::nullopt;
    }
    lastError_.clear();
    return QString::fromUtf8(reply->readAll());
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
