#include "platform/ShellOpen.h"

#include <QDesktopServices>

bool ShellOpen::recording_ = false;
QList<QUrl> ShellOpen::opened_;

void ShellOpen::open(const QUrl& url)
{
    if (recording_) {
        opened_.append(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void ShellOpen::beginRecording()
{
    recording_ = true;
    opened_.clear();
}

void ShellOpen::endRecording()
{
    recording_ = false;
    opened_.clear();
}

const QList<QUrl>& ShellOpen::opened()
{
    return opened_;
}
