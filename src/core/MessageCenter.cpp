#include "core/MessageCenter.h"

#include "core/MessageWindow.h"
#include "platform/LocaleText.h"

void MessageCenter::AddMessage(const QString& text, bool withTime)
{
    if (withTime)
        pending_ += QLatin1Char('(') + LocaleText::TimeStamp() + QStringLiteral(") ");
    pending_ += text + QStringLiteral("\r\n");
}

void MessageCenter::ShowMessages(QWidget* owner)
{
    if (pending_.isEmpty())
        return;
    MessageWindow window(owner);
    window.setText(pending_);
    pending_.clear();
    window.showModal();
}
