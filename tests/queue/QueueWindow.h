#pragma once

#include "queue/QueueList.h"
#include "queue/QueueRow.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>

class MainWindow;
class TestEnvironment;

// The real main window of a returning user with the given encoder choice,
// started offscreen, and the gestures the queue tests make on its list.
class QueueWindow {
public:
    QueueWindow(TestEnvironment& env, quint8 encoder);
    ~QueueWindow();

    MainWindow& main() { return *window_; }
    QueueList& list();

    QStringList paths() const;
    QString value(int row, QueueRow::Field field) const;
    // The text a column of the list shows for a row.
    QString cell(int row, int column) const;
    QStringList headers() const;
    // The list's width when start-up created its columns.
    int columnsWidth() const { return columnsWidth_; }

    // Left click on a row; with Ctrl it joins the selection.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Clicks the first row, then Ctrl-clicks the others.
    void selectRows(const QList<int>& rows);
    // A point of the list's viewport below the last row.
    QPoint emptyPoint();

private:
    std::unique_ptr<MainWindow> window_;
    int columnsWidth_ = 0;
};
