/*
 * Records each request in call order and returns true.
 */
#include "RecordingLauncher.h"

bool RecordingLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    started_.append({program, arguments});
    return true;
}
