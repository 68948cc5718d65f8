/*
 * Appends each URL to opened_, in call order.
 */
#include "RecordingOpener.h"

void RecordingOpener::open(const QUrl& url)
{
    opened_.append(url);
}
