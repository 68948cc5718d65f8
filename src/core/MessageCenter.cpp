/*
 * Collects message text in pending_, each message ending in CR LF, until take hands all of it
 * over.
 */
#include "core/MessageCenter.h"

#include "platform/LocaleText.h"

#include <utility>

void MessageCenter::addMessage(const QString& text, bool withTime)
{
    if (withTime)
        pending_ += QLatin1Char('(') + LocaleText::timeStamp() + QStringLiteral(") ");
    pending_ += text + QStringLiteral("\r\n");
}

QString MessageCenter::take()
{
    // The text is returned and the collection left empty, so each message is taken once.
    return std::exchange(pending_, QString());
}
