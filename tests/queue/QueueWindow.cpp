/*
 * Drives a real main window for the queue tests. The constructor seeds the environment as a
 * returning user, saves the encoder choice and starts the window; the other methods read the queue
 * list's model or send mouse clicks to its viewport. The settings are written before
 * startMainWindow, so start-up reads them.
 */
#include "QueueWindow.h"

#include "TestEnvironment.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QTest>

QueueWindow::QueueWindow(TestEnvironment& env, quint8 encoder)
{
    env.seedNormalStart();
    env.settings().save("Settings", "UseEncoder", QString::number(encoder));
    window_ = env.startMainWindow();
    // Taken before the resize, so it is the width at which start-up laid out the columns.
    columnsWidth_ = window_->lvwFiles()->width();
    window_->resize(1000, 700);
}

QueueWindow::~QueueWindow() = default;

QueueList& QueueWindow::list()
{
    return *window_->lvwFiles();
}

QStringList QueueWindow::paths() const
{
    QStringList result;
    const QueueModel& rows = window_->lvwFiles()->rows();
    for (int i = 0; i < rows.rowCount(); ++i)
        result.append(rows.row(i).path);
    return result;
}

QString QueueWindow::value(int row, QueueRow::Field field) const
{
    return window_->lvwFiles()->rows().row(row).value(field);
}

QString QueueWindow::cell(int row, int column) const
{
    const QueueModel& rows = window_->lvwFiles()->rows();
    return rows.data(rows.index(row, column), Qt::DisplayRole).toString();
}

QStringList QueueWindow::headers() const
{
    QStringList result;
    const QueueModel& rows = window_->lvwFiles()->rows();
    for (int column = 0; column < rows.columnCount(); ++column)
        result.append(rows.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    return result;
}

void QueueWindow::clickRow(int row, Qt::KeyboardModifiers modifiers)
{
    QueueList& view = list();
    const QRect rect = view.visualRect(view.rows().index(row, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, rect.center());
}

void QueueWindow::selectRows(const QList<int>& rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        clickRow(rows[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
}

QPoint QueueWindow::emptyPoint()
{
    QueueList& view = list();
    const int count = view.count();
    // Five pixels below the last row's bottom edge, or five pixels from the top when the list is
    // empty.
    const int below = count == 0 ? 5 : view.visualRect(view.rows().index(count - 1, 0)).bottom() + 5;
    return QPoint(view.viewport()->width() / 2, below);
}
