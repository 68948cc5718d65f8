#include "engine/FileMessages.h"

namespace FileMessages {

QString about(const QString& path, const QString& text)
{
    return QLatin1Char('\'') + path + QStringLiteral("': ") + text;
}

}
