#include "engine/TemporaryFiles.h"

#include "platform/FileStamp.h"
#include "platform/PathHelpers.h"
#include "platform/ProcessGroup.h"
#include "platform/ProcessIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace {
// Paths are written percent-encoded and absolute ("%2F..."), so these
// words can never be taken for one.
const QByteArray kFolder = "folder";
const QByteArray kProcess = "process";
}

TemporaryFiles::TemporaryFiles(QString recordFolder) : recordFolder_(std::move(recordFolder)) {}

// What could not be removed stays on the record for the next start.
TemporaryFiles::~TemporaryFiles()
{
    forgetRemoved();
}

TemporaryFiles::TemporaryFiles(const Existing& record)
    : recordFolder_(QFileInfo(record.path).path()), recordPath_(record.path)
{
}

void TemporaryFiles::add(const QString& path)
{
    append({Kind::File, path, FileStamp::identity(path)});
}

void TemporaryFiles::addFolder(const QString& path)
{
    append({Kind::Folder, path, FileStamp::identity(path)});
}

void TemporaryFiles::addProcess(const QByteArray& identity)
{
    if (!identity.isEmpty())
        append({Kind::Process, QString(), identity});
}

void TemporaryFiles::removeProcess(const QByteArray& identity)
{
    if (recordPath_.isEmpty())
        return;
    QList<Entry> kept = recorded();
    kept.removeIf([&identity](const Entry& entry) { return entry.kind == Kind::Process && entry.identity == identity; });
    rewrite(kept);
}

void TemporaryFiles::append(const Entry& entry)
{
    if (recordPath_.isEmpty()) {
        QTemporaryFile fresh(recordFolder_ + QStringLiteral("/Tolvane.job-XXXXXX.tempfiles"));
        fresh.setAutoRemove(false);
        if (!fresh.open())
            return;
        recordPath_ = fresh.fileName();
    }
    QFile record(recordPath_);
    if (record.open(QIODevice::WriteOnly | QIODevice::Append))
        record.write(line(entry));
}

// The new record takes the old one's place in one rename: a kill or a full
// disk meanwhile leaves the old one whole, never none or half of one.
void TemporaryFiles::rewrite(const QList<Entry>& entries)
{
    if (entries.isEmpty()) {
        QFile::remove(recordPath_);
        return;
    }
    QByteArray text;
    for (const Entry& entry : entries)
        text += line(entry);
    // commit() alone would put a record cut short by a full disk in place.
    QSaveFile record(recordPath_);
    if (record.open(QIODevice::WriteOnly) && record.write(text) == text.size() && record.flush())
        record.commit();
}

// One a line, so that no file name can break the record.
QByteArray TemporaryFiles::line(const Entry& entry)
{
    const QByteArray path = entry.path.toUtf8().toPercentEncoding();
    if (entry.kind == Kind::File)
        return path + '\t' + entry.identity + '\n';
    if (entry.kind == Kind::Folder)
        return kFolder + '\t' + path + '\t' + entry.identity + '\n';
    return kProcess + '\t' + entry.identity + '\n';
}

QList<TemporaryFiles::Entry> TemporaryFiles::recorded() const
{
    QFile record(recordPath_);
    QList<Entry> entries;
    if (!record.open(QIODevice::ReadOnly))
        return entries;
    const auto path = [](const QByteArray& text) { return QString::fromUtf8(QByteArray::fromPercentEncoding(text)); };
    for (const QByteArray& line : record.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.first() == kProcess)
            entries.append({Kind::Process, QString(), fields.value(1)});
        else if (fields.first() == kFolder)
            entries.append({Kind::Folder, path(fields.value(1)), fields.value(2)});
        else if (!fields.first().isEmpty())
            entries.append({Kind::File, path(fields.first()), fields.value(1)});
    }
    return entries;
}

bool TemporaryFiles::present(const Entry& entry)
{
    if (entry.kind == Kind::Process)
        return ProcessIdentity::alive(entry.identity);
    return QFileInfo::exists(entry.path) || QFileInfo(entry.path).isSymLink();
}

void TemporaryFiles::forgetRemoved()
{
    if (recordPath_.isEmpty())
        return;
    QList<Entry> kept = recorded();
    kept.removeIf([](const Entry& entry) { return !present(entry); });
    rewrite(kept);
}

// Only the very file or folder that was recorded: a later one of the user's
// at the same name is another.
bool TemporaryFiles::removeIfSame(const Entry& entry)
{
    const bool same = entry.identity.isEmpty() ? QFileInfo(entry.path).isFile()
                                               : FileStamp::identity(entry.path) == entry.identity;
    if (!same)
        return false;
    if (entry.kind == Kind::Folder)
        return QDir(entry.path).removeRecursively();
    return PathHelpers::deleteFileRetry(entry.path);
}

TemporaryFiles::Recovery TemporaryFiles::recover()
{
    Recovery recovery;
    const QList<Entry> entries = recorded();
    // An encoder that outlived its Tolvane would go on writing what is
    // about to be removed.
    for (const Entry& entry : entries) {
        if (entry.kind == Kind::Process && ProcessIdentity::alive(entry.identity)) {
            ProcessGroup(ProcessIdentity::pidOf(entry.identity)).kill();
            ++recovery.encodersEnded;
        }
    }
    for (const Entry& entry : entries) {
        if (entry.kind != Kind::Process && removeIfSame(entry))
            recovery.removed << entry.path;
    }
    forgetRemoved();
    return recovery;
}

TemporaryFiles::Recovery TemporaryFiles::recoverAll(const QString& recordFolder)
{
    Recovery all;
    const QStringList records = QDir(recordFolder).entryList(
        {QStringLiteral("Tolvane.tempfiles"), QStringLiteral("Tolvane.job-*.tempfiles")}, QDir::Files, QDir::Name);
    for (const QString& name : records) {
        TemporaryFiles record(Existing{recordFolder + QLatin1Char('/') + name});
        const Recovery recovery = record.recover();
        all.removed += recovery.removed;
        all.encodersEnded += recovery.encodersEnded;
    }
    return all;
}
