#pragma once

#include <QString>

class MessageCenter;

// The activity log "Tolvane.log". A clean shutdown rotates it into
// "Tolvane.old.log", so a live log found at start means the last run did
// not end cleanly.
class ActivityLog {
public:
    explicit ActivityLog(QString folder);

    QString folder() const { return folder_; }
    QString livePath() const;
    QString oldPath() const;

    // Appends one time-stamped line; opens and closes the file each time so
    // that every line written survives a crash. Never fails visibly.
    void writeLog(const QString& text) const;
    bool logExists() const;
    // Queues the whole live log as one message without a time, each line
    // preceded by a line break.
    void loadLogIntoMessages(MessageCenter& messages) const;
    // Appends the live log's lines to the old log and deletes the live log.
    void rotateLog() const;

private:
    QString folder_;
};
