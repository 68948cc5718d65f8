/*
 * Builds the lines that name a file, always in single quotes.
 */
#include "engine/FileMessages.h"

namespace FileMessages {

QString quoted(const QString& path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

QString about(const QString& path, const QString& text)
{
    return quoted(path) + QStringLiteral(": ") + text;
}

}
