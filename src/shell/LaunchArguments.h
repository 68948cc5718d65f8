#pragma once

#include <QString>
#include <QStringList>

// What a start of the window was asked (a file manager's "Open With", a
// command line): files and folders to list, or a question answered without
// a window. What starts with "--" is an option until a lone "--"; "-h" is
// the only short one, so "-x.wav" stays a file.
struct LaunchArguments {
    enum class Request { Open, Convert, Help, Version, BadUsage };

    Request request = Request::Open;
    // Why the command line was refused, for BadUsage.
    QString error;
    // Absolute; relative ones are taken from the working folder of the start.
    QStringList paths;

    // The arguments without the program's name. "--convert" anywhere before
    // "--" makes the whole command line the conversion's.
    static LaunchArguments parse(const QStringList& arguments, const QString& workingFolder);
    static QString usage();
};
