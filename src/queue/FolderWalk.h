#pragma once

#include <QString>

#include <functional>

// The MP3 and WAV files of a folder, then of its subfolders depth first
// when asked. Unreadable folders are skipped and no folder is walked twice,
// so links cannot make it loop. Names that are not UTF-8 are offered as
// they read, with U+FFFD in them (see SourceFile::nameNotUtf8).
class FolderWalk {
public:
    static void walk(const QString& folder, bool recurse, const std::function<void(const QString&)>& offer);
};
