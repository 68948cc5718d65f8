#pragma once

#include <QSet>
#include <QString>

#include <memory>

class DesktopNotice;
class QueueModel;
class QWidget;

// A long run often ends while the user works elsewhere: then the desktop
// says how it went, and a click on that notice brings the window back.
// The rows counted are those whose icon the run set.
class RunEndNotice {
public:
    explicit RunEndNotice(QWidget& window);
    ~RunEndNotice();

    void rowSet(const QString& path) { touched_.insert(path); }
    void runEnded(const QueueModel& rows);

    static QString text(int converted, int failed);

private:
    QWidget& window_;
    std::unique_ptr<DesktopNotice> notice_;
    QSet<QString> touched_;
};
