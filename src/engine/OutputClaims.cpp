/*
 * Keeps four tables in step: holders_ maps each claimed VQF path to its entry, held_ maps the
 * entry back to that path, waiting_ lists the entries queued behind each holder, and ready_
 * collects the entries freed to start. A caller asks holder for a source, then calls take or wait.
 * When the entry ends, release frees its path and moves its waiters into ready_, and takeReady
 * hands them out one at a time.
 */
#include "engine/OutputClaims.h"

#include "platform/PathHelpers.h"

#include <QFileInfo>

namespace {
// The VQF itself is not resolved, as a link at its name is replaced, not
// written through.
QString canonicalVqf(const QString& source)
{
    const QString vqf = PathHelpers::stripExtension(source) + QStringLiteral(".vqf");
    // canonicalFilePath is empty for a folder that does not exist, so the path is then kept
    // unresolved; for "/m/a.wav" in a linked "/m" the result is the real folder plus "/a.vqf".
    const QString folder = QFileInfo(PathHelpers::folderOf(vqf)).canonicalFilePath();
    return folder.isEmpty() ? vqf : folder + QLatin1Char('/') + PathHelpers::fileNameOf(vqf);
}
}

void OutputClaims::clear()
{
    holders_.clear();
    held_.clear();
    waiting_.clear();
    ready_.clear();
}

std::optional<int> OutputClaims::holder(const QString& source) const
{
    const auto found = holders_.constFind(canonicalVqf(source));
    return found == holders_.cend() ? std::nullopt : std::optional<int>(found.value());
}

void OutputClaims::take(const QString& source, int index)
{
    const QString vqf = canonicalVqf(source);
    holders_.insert(vqf, index);
    held_.insert(index, vqf);
}

void OutputClaims::wait(int holder, int index)
{
    waiting_[holder].append(index);
}

void OutputClaims::release(int index, bool converted)
{
    // A converted VQF stays in holders_, so a later entry still finds it held and is refused; its
    // waiters are still moved to ready.
    if (!converted && held_.contains(index))
        holders_.remove(held_.take(index));
    for (const int waiting : waiting_.take(index))
        ready_.insert(waiting);
}

std::optional<int> OutputClaims::takeReady()
{
    if (ready_.empty())
        return std::nullopt;
    // std::set is ordered, so begin() is the lowest index, which is the earliest in the list.
    const int index = *ready_.begin();
    ready_.erase(ready_.begin());
    return index;
}
