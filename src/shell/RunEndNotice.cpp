/*
 * Posts a desktop notice when a run ends, counting converted and failed rows among the paths the
 * run set. No notice is posted while the window is active. A click on the notice brings the window
 * forward.
 */
#include "shell/RunEndNotice.h"

#include "core/Product.h"
#include "platform/DesktopNotice.h"
#include "queue/QueueModel.h"
#include "shell/WindowFront.h"

#include <QWidget>

RunEndNotice::RunEndNotice(QWidget& window) : window_(window), notice_(std::make_unique<DesktopNotice>())
{
    QObject::connect(notice_.get(), &DesktopNotice::clicked, &window_, [this] { WindowFront::bring(window_); });
}

RunEndNotice::~RunEndNotice() = default;

void RunEndNotice::runEnded(const QueueModel& rows)
{
    // Emptied at every run end, even when no notice follows, so the next run counts only its own
    // rows.
    const QSet<QString> touched = std::exchange(touched_, {});
    if (touched.isEmpty() || window_.isActiveWindow())
        return;
    int converted = 0;
    int failed = 0;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QueueRow& row = rows.row(i);
        if (!touched.contains(row.path))
            continue;
        converted += row.status == QueueRow::Status::Green;
        failed += row.status == QueueRow::Status::Red;
    }
    if (converted + failed > 0)
        notice_->show(Product::kName, text(converted, failed));
}

QString RunEndNotice::text(int converted, int failed)
{
    // For example 1 and 2 give "1 file converted, 2 failed"; only the file count turns singular.
    return QString::number(converted) + (converted == 1 ? QStringLiteral(" file") : QStringLiteral(" files"))
        + QStringLiteral(" converted, ") + QString::number(failed) + QStringLiteral(" failed");
}
