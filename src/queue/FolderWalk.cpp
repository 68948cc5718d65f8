/*
 * Walks folders with a stack of paths instead of recursion and hands each file whose name has an
 * audio ending to the caller's offer callback. Each folder offers its listed files first, then the
 * names UndecodableNames::in yields for it.
 */
#include "queue/FolderWalk.h"

#include "platform/UndecodableNames.h"
#include "queue/SourceFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <vector>

void FolderWalk::walk(const QString& folder, bool recurse, const std::function<void(const QString&)>& offer)
{
    // Keyed by canonical path, so one folder reached through a link and directly is walked only
    // once.
    QSet<QString> walked;
    std::vector<QString> pending{folder};
    while (!pending.empty()) {
        const QString next = pending.back();
        pending.pop_back();
        const QFileInfo info(next);
        if (!info.isReadable() || walked.contains(info.canonicalFilePath()))
            continue;
        walked.insert(info.canonicalFilePath());
        // One listing serves both the files and the subfolders.
        const QFileInfoList entries = QDir(next).entryInfoList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        QStringList subfolders;
        for (const QFileInfo& entry : entries) {
            if (entry.isDir())
                subfolders.append(entry.filePath());
            else if (SourceFile::hasAudioEnding(entry.fileName()))
                offer(entry.filePath());
        }
        // Offered all the same, so that they can be named as not converted.
        for (const QString& name : UndecodableNames::in(next)) {
            if (SourceFile::hasAudioEnding(name))
                offer(next + QLatin1Char('/') + name);
        }
        if (!recurse)
            continue;
        // Pushing in reverse name order puts the first name on top: with subfolders a and b, b
        // goes in first and a is walked first, keeping name order depth first.
        for (auto it = subfolders.crbegin(); it != subfolders.crend(); ++it)
            pending.push_back(*it);
    }
}
