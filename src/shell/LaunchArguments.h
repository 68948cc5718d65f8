#pragma once

#include <QStringList>

// The files and folders a start was given (a file manager's "Open With", a
// command line), as absolute paths. Options are no files: what starts with
// "--" is left to whoever handles options.
class LaunchArguments {
public:
    // The arguments without the program's name; relative paths are taken
    // from the working folder of the start.
    static QStringList paths(const QStringList& arguments, const QString& workingFolder);
};
