#pragma once

#include "engine/FileStatus.h"
#include "engine/RunProgress.h"
#include "platform/MessageIcon.h"
#include "queue/QueueRow.h"

#include <QString>

// What a conversion run tells whoever shows it: the main window, or the
// terminal of a run without one. The engine hands out data, never widgets.
class EngineHost {
public:
    virtual ~EngineHost() = default;

    // A message the user must acknowledge.
    virtual void message(const QString& caption, const QString& text, MessageIcon icon) = 0;
    // The status icon of the row that batch entry `index` (from 1)
    // describes.
    virtual void setRowStatus(int index, QueueRow::Status status) = 0;
    // What the progress window of a one-file-at-a-time run shows; the
    // window is created when first needed after it was unloaded.
    virtual void showStatus(const FileStatus& status) = 0;
    virtual void unloadStatusWindow() = 0;
    // Where a run of several files at once stands.
    virtual void showRunProgress(const RunProgress& progress) = 0;
    // A row's progress while it converts; negative when it is over.
    virtual void setRowProgress(int index, int percent) = 0;
    // The run is over: shows the collected messages and gives the list
    // back to the user.
    virtual void RestoreUI() = 0;
    // Points the web panel at a page of the maker's site.
    virtual void NavigateTo(const QString& page) = 0;
    // Paints the window now, so a finished row shows before the next file.
    virtual void repaintNow() = 0;
};
