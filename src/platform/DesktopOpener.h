#pragma once

#include "platform/Opener.h"

#include <QObject>

class Dialogs;

// Hands a file or URL to the desktop's opener (xdg-open). The opener's end
// is watched: when it cannot be started or ends with a failure (no browser,
// no handler), a message box names the address so that the user can copy
// it.
class DesktopOpener final : public Opener {
public:
    explicit DesktopOpener(Dialogs& dialogs);

    void open(const QUrl& url) override;

private:
    void reportFailure(const QUrl& url);

    Dialogs& dialogs_;
    // An opener still running when this goes (a browser still starting at
    // the end) is no longer reported on.
    QObject watching_;
};
