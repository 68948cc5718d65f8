/*
 * Keeps the live log as UTF-8 text with CR LF line ends, one time-stamped line per write. Rotation
 * moves its lines onto the end of the old log and then deletes it. Both loading into messages and
 * rotating read it through readLines.
 */
#include "core/ActivityLog.h"

#include "core/MessageCenter.h"
#include "platform/LocaleText.h"
#include "platform/PathHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace {
const QByteArray kLineEnd("\r\n");

// A line ends at CR LF or at a lone CR; a final line end adds no empty line.
std::optional<QStringList> readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll());
    // A read error after readAll counts as unreadable, like a file that cannot be opened.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // A lone LF does not break a line: "x\r\ny\rz\r\n" gives "x", "y", "z" and a last empty piece,
    // which is then dropped.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n?")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
}

ActivityLog::ActivityLog(QString folder) : folder_(std::move(folder)) {}

QString ActivityLog::livePath() const
{
    return folder_ + QStringLiteral("/Tolvane.log");
}

QString ActivityLog::oldPath() const
{
    return folder_ + QStringLiteral("/Tolvane.old.log");
}

void ActivityLog::writeLog(const QString& text) const
{
    QFile file(livePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // Each line reads "[" + time stamp + "] " + text + CR LF.
    file.write(QByteArray("[") + LocaleText::timeStamp().toUtf8() + "] " + text.toUtf8() + kLineEnd);
}

bool ActivityLog::logExists() const
{
    return QFileInfo(livePath()).isFile();
}

void ActivityLog::loadLogIntoMessages(MessageCenter& messages) const
{
    const auto lines = readLines(livePath());
    if (!lines)
        return;
    QString text;
    for (const QString& line : *lines)
        text += QStringLiteral("\r\n") + line;
    messages.addMessage(text, false);
}

void ActivityLog::rotateLog() const
{
    const auto lines = readLines(livePath());
    if (!lines) {
        // An unreadable live log cannot be kept; clear it so the next start
        // does not warn about it forever.
        PathHelpers::deleteFileRetry(livePath());
        return;
    }
    QFile old(oldPath());
    // The live log is deleted below whether or not the old log could be opened.
    if (old.open(QIODevice::WriteOnly | QIODevice::Append)) {
        for (const QString& line : *lines)
            old.write(line.toUtf8() + kLineEnd);
        old.close();
    }
    PathHelpers::deleteFileRetry(livePath());
}
