/*
 * Reads and writes the trusted comment of an update file's signature. parse splits the text on
 * runs of spaces and tabs and pulls the file name and version out through valueOf, which refuses a
 * key that is missing, repeated or empty. make joins the two values as "file:<name>
 * version:<version>", with one space between them.
 */
#include "update/TrustedComment.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
const QString kFileKey = QStringLiteral("file:");
const QString kVersionKey = QStringLiteral("version:");

// The value of the one word that starts with key; nothing when there is
// none, more than one, or it is empty.
std::optional<QString> valueOf(const QStringList& words, const QString& key)
{
    std::optional<QString> value;
    for (const QString& word : words) {
        if (!word.startsWith(key))
            continue;
        // A second word with the same key voids the value, so "file:a file:b" gives nothing.
        if (value)
            return std::nullopt;
        value = word.mid(key.size());
    }
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}
}

std::optional<TrustedComment> TrustedComment::parse(const QString& comment)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    const QStringList words = comment.split(blanks, Qt::SkipEmptyParts);
    const auto fileName = valueOf(words, kFileKey);
    const auto version = valueOf(words, kVersionKey);
    if (!fileName || !version)
        return std::nullopt;
    TrustedComment parsed;
    parsed.fileName_ = *fileName;
    parsed.version_ = *version;
    return parsed;
}

QString TrustedComment::make(const QString& fileName, const QString& version)
{
    return kFileKey + fileName + QLatin1Char(' ') + kVersionKey + version;
}
