#pragma once

#include <QList>
#include <QUrl>

// Hands a file or URL to the desktop's opener (xdg-open). The opener's end
// is watched: when it cannot be started or ends with a failure (no browser,
// no handler), a message box names the address so that the user can copy
// it. Tests switch to recording so that nothing is really opened.
class ShellOpen {
public:
    static void open(const QUrl& url);

    static void beginRecording();
    static void endRecording();
    static const QList<QUrl>& opened();

private:
    static void reportFailure(const QUrl& url);

    static bool recording_;
    static QList<QUrl> opened_;
};
