#pragma once

#include "core/MessageCenter.h"
#include "platform/MessageIcon.h"

#include <QString>
#include <QStringList>

class EngineHost;

// What one entry of a run has to say. Its lines for the message window are
// kept until the entries before it have spoken, so the window lists the
// files in list order whatever order they finish in. A box the user must
// acknowledge shows at once while one file converts at a time; with several
// it becomes a line, so that no box stalls the other files.
class EntryMessages {
public:
    EntryMessages(EngineHost& host, bool boxes);

    void add(const QString& text);
    // The line that only says how the file ended, which a host may say in
    // its own words.
    void addVerdict(const QString& text);
    void box(const QString& caption, const QString& text, MessageIcon icon);
    QString lines() const { return lines_.pendingMessages(); }
    // What it said besides its verdict, without time stamps.
    QStringList details() const { return details_; }

private:
    EngineHost& host_;
    bool boxes_;
    MessageCenter lines_;
    QStringList details_;
};
