#include "shell/LaunchArguments.h"

#include <QDir>

QStringList LaunchArguments::paths(const QStringList& arguments, const QString& workingFolder)
{
    const QDir working(workingFolder);
    QStringList paths;
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(QStringLiteral("--")))
            continue;
        paths.append(QDir::cleanPath(working.absoluteFilePath(argument)));
    }
    return paths;
}
