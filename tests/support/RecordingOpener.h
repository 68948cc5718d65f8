#pragma once

#include "platform/Opener.h"

#include <QList>
#include <QUrl>

// Keeps what would have been opened, and opens nothing.
class RecordingOpener final : public Opener {
public:
    void open(const QUrl& url) override;

    const QList<QUrl>& opened() const { return opened_; }

private:
    QList<QUrl> opened_;
};
