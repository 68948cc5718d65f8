#pragma once

#include <QString>

// Messages collected during a run and shown together in the message window.
class MessageCenter {
public:
    // Appends the text and a line end, with "(" + time stamp + ") " before it
    // when withTime is set.
    void addMessage(const QString& text, bool withTime);
    QString pendingMessages() const { return pending_; }
    // Appends lines collected elsewhere, as they are.
    void append(const QString& lines) { pending_ += lines; }
    // Hands the collected messages over and empties the collection.
    QString take();

private:
    QString pending_;
};
