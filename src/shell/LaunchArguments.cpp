/*
 * Turns the program's arguments into a LaunchArguments: a request and a list of absolute, cleaned
 * paths. Arguments before the first lone "--" are read as options or paths, and every argument
 * after it is read as a path.
 */
#include "shell/LaunchArguments.h"

#include <QDir>

namespace {

bool isOption(const QString& argument)
{
    return argument.startsWith(QStringLiteral("--")) || argument == QStringLiteral("-h");
}

LaunchArguments refused(const QString& error)
{
    LaunchArguments arguments;
    arguments.request = LaunchArguments::Request::BadUsage;
    arguments.error = error;
    return arguments;
}

}

LaunchArguments LaunchArguments::parse(const QStringList& arguments, const QString& workingFolder)
{
    // indexOf gives -1 when there is no lone "--", and mid(0, -1) then keeps the whole list, so
    // every argument is scanned.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    const QStringList options = arguments.mid(0, end);
    LaunchArguments result;
    // "--convert" is checked before anything else, so an unknown option beside it is not refused
    // here and no paths are collected.
    if (options.contains(QStringLiteral("--convert"))) {
        result.request = Request::Convert;
        return result;
    }
    const QDir working(workingFolder);
    // Empty arguments are dropped. Relative ones are resolved against the working folder and
    // cleaned, so "../a.mp3" given in "/home/u/music" becomes "/home/u/a.mp3".
    const auto add = [&](const QString& path) {
        if (!path.isEmpty())
            result.paths.append(QDir::cleanPath(working.absoluteFilePath(path)));
    };
    // Help wins over Version in either order, because Help always overwrites and Version is set
    // only when Help is not. An unknown option returns at once, dropping any paths already
    // collected.
    for (const QString& argument : options) {
        if (!isOption(argument))
            add(argument);
        else if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h"))
            result.request = Request::Help;
        else if (argument != QStringLiteral("--version"))
            return refused(QStringLiteral("unknown option '%1'").arg(argument));
        else if (result.request != Request::Help)
            result.request = Request::Version;
    }
    // After the lone "--", every argument is a path, even "--help".
    if (end >= 0) {
        for (const QString& path : arguments.mid(end + 1))
            add(path);
    }
    return result;
}

QString LaunchArguments::usage()
{
    return QStringLiteral(
        "Usage: tolvane [FILE|FOLDER...]\n"
        "       tolvane --convert [options] FILE|FOLDER...\n"
        "Opens Tolvane's window with the MP3 and WAV files given, and those in the\n"
        "folders given and their subfolders, in its list. When Tolvane already\n"
        "runs, they join its list and its window comes to the front.\n"
        "\n"
        "  --convert   convert without a window ('tolvane --convert --help')\n"
        "  --help      show this text\n"
        "  --version   show the version\n"
        "  --          what follows is a file or folder, also when it starts with -\n");
}
