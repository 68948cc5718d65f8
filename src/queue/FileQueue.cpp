/*
 * Admits files to the queue list, keeps the queued size in the shared context, and lays out the
 * list's columns for the chosen encoder. Adding goes through an Admission, and nested admissions
 * share one counter. The outermost admission clears the list of passed-over files when it opens.
 * When it closes, it tells the status listener and posts one message about files refused because
 * the list was full. admit skips listed paths, examines each new file and appends a filled row.
 */
#include "queue/FileQueue.h"

#include "core/AppContext.h"
#include "core/EncoderChoice.h"
#include "core/Product.h"
#include "platform/Dialogs.h"
#include "platform/LocaleText.h"
#include "queue/SourceFile.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"

#include <QFileInfo>
#include <QHeaderView>

#include <algorithm>

namespace {
// Counted from one: header section order − 1 holds the column, so Artist lands at section 5 after
// Title, as createColumns places it.
constexpr int kArtistOrder = 6;
constexpr int kCopyrightOrder = 7;

using Field = QueueRow::Field;

QueueModel::Column artistColumn()
{
    return {QStringLiteral("Artist:"), QStringLiteral("Artist"), Field::Artist, 0.11, Qt::AlignLeft};
}

QueueModel::Column copyrightColumn()
{
    return {QStringLiteral("Copyright:"), QStringLiteral("Copyright"), Field::Copyright, 0.11, Qt::AlignLeft};
}

// Example: "song.mp3" gives "mp3", which admit shows as "MP3".
QString lastThree(const QString& path)
{
    return path.right(3);
}
}

FileQueue::FileQueue(AppContext& context, QueueList& list, Dialogs& dialogs, QWidget* dialogOwner)
    : context_(context), list_(list), dialogs_(dialogs), dialogOwner_(dialogOwner)
{
}

FileQueue::Admission::Admission(FileQueue& queue) : queue_(queue)
{
    queue_.beginAdmission();
}

FileQueue::Admission::~Admission()
{
    queue_.endAdmission();
}

void FileQueue::beginAdmission()
{
    // Only the outermost admission resets; inner ones, such as addFileToQueue during a folder
    // walk, only count.
    if (openAdmissions_++ > 0)
        return;
    // The status bar names what the latest admission passed over.
    statusChanged_ = !notAdded_.isEmpty();
    notAdded_.clear();
}

// Nothing is drawn while files are admitted, so the status line is told
// once, when they are in.
void FileQueue::endAdmission()
{
    if (--openAdmissions_ > 0)
        return;
    if (statusChanged_ && statusListener_)
        statusListener_();
    statusChanged_ = false;
    // Example: three refused files give "3 files were not added to the list: it holds at most" the
    // limit; leftOut_ then starts again from zero.
    if (leftOut_ == 0)
        return;
    context_.messages().addMessage(leftOut_ == 1
            ? QStringLiteral("1 file was not added to the list: it holds at most ") + QString::number(kMaxRows)
                + QStringLiteral(" files.")
            : QString::number(leftOut_) + QStringLiteral(" files were not added to the list: it holds at most ")
                + QString::number(kMaxRows) + QStringLiteral(" files."),
        true);
    leftOut_ = 0;
}

void FileQueue::addFileToQueue(const QString& path)
{
    Admission single(*this);
    admit(path);
}

void FileQueue::refuseOverLimit()
{
    // Only the first refusal in an admission shows the dialog; later ones are just counted for the
    // closing message.
    if (leftOut_++ > 0)
        return;
    dialogs_.message(dialogOwner_, Product::kName,
        QStringLiteral("You may only encode ") + QString::number(kMaxRows) + QStringLiteral(" files at a time!"),
        Dialogs::Icon::None);
}

void FileQueue::admit(const QString& path)
{
    QueueModel& model = list_.rows();
    if (model.contains(path))
        return;
    // Only files with an audio ending are refused for the limit; others go on to examine, which
    // gives its own reason.
    if (model.rowCount() >= kMaxRows && SourceFile::hasAudioEnding(path)) {
        refuseOverLimit();
        return;
    }
    QString why;
    const std::optional<SourceFile> source = SourceFile::examine(path, &why);
    if (!source) {
        notAdded_.add(path, why);
        statusChanged_ = true;
        return;
    }
    // The row is filled before it is listed, so the list takes it in once.
    QueueRow row;
    row.path = path;
    row.setValue(Field::Type, lastThree(path).toUpper());
    if (source->mp3)
        fillMp3Values(row, source->probe);
    else
        row.setValue(Field::Bitrate, QStringLiteral("---"));
    row.setValue(Field::Size, sizeText(source->bytes));
    model.appendRow(std::move(row));
    context_.queuedKilobytes = float(context_.queuedKilobytes + source->bytes / 1024.0);
    statusChanged_ = true;
}

void FileQueue::fillMp3Values(QueueRow& row, const Mp3Probe& probe)
{
    row.setValue(Field::Bitrate, QString::number(probe.bitrateKbps));
    row.setValue(Field::Title, probe.title);
    row.setValue(Field::Artist, probe.artist);
    row.setValue(Field::Copyright, probe.copyright);
    row.setValue(Field::Comment, probe.comment);
}

QString FileQueue::sizeText(qint64 bytes)
{
    // Example: 524288 bytes is under 1 MiB and gives formatWhole(512) with "KB"; 3145728 bytes
    // gives formatDecimal(3.0) with "MB".
    if (bytes < 1048576)
        return LocaleText::formatWhole(bytes / 1024.0) + QStringLiteral("KB");
    return LocaleText::formatDecimal(bytes / 1048576.0) + QStringLiteral("MB");
}

void FileQueue::removeRows(const QList<int>& ascending)
{
    QueueModel& model = list_.rows();
    for (int position : ascending) {
        const QFileInfo info(model.row(position).path);
        // The current size of each file still present is subtracted before its row goes; a
        // vanished file subtracts nothing.
        if (info.isFile())
            context_.queuedKilobytes = float(context_.queuedKilobytes - info.size() / 1024.0);
    }
    model.removeRowsAt(ascending);
    if (statusListener_)
        statusListener_();
}

void FileQueue::recount()
{
    const QueueModel& model = list_.rows();
    double kilobytes = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        kilobytes += QFileInfo(model.row(row).path).size() / 1024.0;
    context_.queuedKilobytes = float(kilobytes);
    if (statusListener_)
        statusListener_();
}

QString FileQueue::statusText() const
{
    const int rows = list_.count();
    if (rows == 0)
        return QStringLiteral("Ready!");
    const double kilobytes = context_.queuedKilobytes;
    QString size;
    // Thresholds are in kilobytes: 2048 gives formatDecimal(2) with "MB", and 1048576 or more
    // switches to GB.
    if (kilobytes < 1024)
        size = LocaleText::formatWhole(kilobytes) + QStringLiteral("KB");
    else if (kilobytes < 1048576)
        size = LocaleText::formatDecimal(kilobytes / 1024) + QStringLiteral("MB");
    else
        size = LocaleText::formatDecimal(kilobytes / 1048576) + QStringLiteral("GB");
    return QStringLiteral("Queued: ") + size + QStringLiteral(" in ") + QString::number(rows) + QStringLiteral(" files");
}

void FileQueue::createColumns(EncoderKind encoder)
{
    std::vector<QueueModel::Column> columns = {
        {QStringLiteral("File name:"), QStringLiteral("Name"), std::nullopt, 0.3, Qt::AlignLeft},
        {QStringLiteral("Type:"), QStringLiteral("Type"), Field::Type, 0.065, Qt::AlignHCenter},
        {QStringLiteral("BR:"), QStringLiteral("Bitrate"), Field::Bitrate, 0.05, Qt::AlignHCenter},
        {QStringLiteral("File size:"), QStringLiteral("Filesize"), Field::Size, 0.1, Qt::AlignHCenter},
        {QStringLiteral("Title:"), QStringLiteral("Title"), Field::Title, 0.11, Qt::AlignLeft},
    };
    // The fractions add up to 0.955 with the three tag columns and 0.985 with the one wide Comment
    // column.
    if (EncoderChoice::writesEveryTag(encoder)) {
        columns.push_back(artistColumn());
        columns.push_back(copyrightColumn());
        columns.push_back({QStringLiteral("Comment:"), QStringLiteral("Comment"), Field::Comment, 0.11, Qt::AlignLeft});
    } else {
        columns.push_back({QStringLiteral("Comment:"), QStringLiteral("Comment"), Field::Comment, 0.36, Qt::AlignLeft});
    }
    list_.rows().setColumns(columns);
    QList<double> fractions;
    QList<int> pixels;
    for (const QueueModel::Column& column : columns) {
        fractions.append(column.widthFraction);
        pixels.append(storedWidth(column));
    }
    list_.setColumnWidths(fractions, pixels);
}

int FileQueue::storedWidth(const QueueModel::Column& column) const
{
    return std::max(context_.settings().value<Setting::ColumnWidth>(column.key), 0);
}

void FileQueue::storeColumnWidths()
{
    // Nothing is stored until the list reports its columns laid out, so header sizes from before
    // then never reach the settings.
    if (!list_.columnsLaidOut())
        return;
    const std::vector<QueueModel::Column>& columns = list_.rows().columns();
    for (int i = 0; i < int(columns.size()); ++i) {
        context_.settings().set<Setting::ColumnWidth>(columns[size_t(i)].key, list_.header()->sectionSize(i));
    }
}

void FileQueue::switchColumns(EncoderKind encoder)
{
    QueueModel& model = list_.rows();
    const int width = list_.width();
    if (EncoderChoice::writesEveryTag(encoder)) {
        if (model.columnCount() >= kCopyrightOrder)
            return;
        model.insertColumnAt(kArtistOrder, artistColumn());
        model.insertColumnAt(kCopyrightOrder, copyrightColumn());
        for (const auto& [order, column] :
            {std::pair{kArtistOrder, artistColumn()}, std::pair{kCopyrightOrder, copyrightColumn()}}) {
            const int stored = storedWidth(column);
            // A stored width wins; otherwise the column takes its fraction of the list's current
            // width, e.g. 0.11 × 800 = 88 pixels.
            list_.header()->resizeSection(order - 1, stored > 0 ? stored : qRound(column.widthFraction * width));
        }
    } else {
        if (model.columnCount() < kCopyrightOrder)
            return;
        model.removeColumnAt(kArtistOrder);
        model.removeColumnAt(kArtistOrder);
    }
}
