#pragma once

#include <QList>
#include <QUrl>

// Hands a file or URL to the system's default handler. Tests switch to
// recording so that nothing is really opened.
class ShellOpen {
public:
    static void open(const QUrl& url);

    static void beginRecording();
    static void endRecording();
    static const QList<QUrl>& opened();

private:
    static bool recording_;
    static QList<QUrl> opened_;
};
