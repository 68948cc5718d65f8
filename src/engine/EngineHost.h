#pragma once

#include "engine/RunProgress.h"
#include "platform/DialogSeam.h"
#include "queue/QueueRow.h"

#include <QList>
#include <QString>

class QueueList;
class QWidget;
class StatusWindow;

// What a conversion run needs from the screen. The main window provides it;
// the engine knows nothing else of the window.
class EngineHost {
public:
    virtual ~EngineHost() = default;

    // The owner of the engine's message boxes and dialogs.
    virtual QWidget* dialogOwner() = 0;
    // A message box the user must acknowledge.
    virtual void message(const QString& caption, const QString& text, DialogSeam::Icon icon) = 0;
    // "lvwFiles", the list a run is built from; it must not change during
    // a run.
    virtual QueueList& fileList() = 0;
    // Row text and status icon of the row that batch entry `index` (from 1)
    // describes.
    virtual QString rowText(int index) const = 0;
    virtual void setRowStatus(int index, QueueRow::Status status) = 0;
    // The progress window of a run, created when first needed after it was
    // unloaded.
    virtual StatusWindow& statusWindow() = 0;
    virtual void unloadStatusWindow() = 0;
    // Where a run of several files at once stands, in its own window.
    virtual void showRunProgress(const RunProgress& progress) = 0;
    // A row's progress while it converts; negative when it is over.
    virtual void setRowProgress(int index, int percent) = 0;
    virtual void setListButtonsEnabled(bool enabled) = 0;
    // Takes rows off the list before a run, at ascending positions.
    virtual void removeRows(const QList<int>& ascending) = 0;
    // Shows the collected messages and gives the list back to the user.
    virtual void RestoreUI() = 0;
    // Points the web panel at a page of the maker's site.
    virtual void NavigateTo(const QString& page) = 0;
    // Paints the window now, so a finished row shows before the next file.
    virtual void repaintNow() = 0;
};
