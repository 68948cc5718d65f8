/*
 * Collects one entry's messages. Every line goes into the entry's own MessageCenter; add also
 * keeps it as a detail, and addVerdict does not. box either asks the host for a message or falls
 * back to add.
 */
#include "engine/EntryMessages.h"

#include "engine/EngineHost.h"

EntryMessages::EntryMessages(EngineHost& host, bool boxes) : host_(host), boxes_(boxes) {}

void EntryMessages::add(const QString& text)
{
    lines_.addMessage(text, true);
    details_.append(text);
}

void EntryMessages::addVerdict(const QString& text)
{
    lines_.addMessage(text, true);
}

void EntryMessages::box(const QString& caption, const QString& text, MessageIcon icon)
{
    // boxes_ is true only when the run converts one file at a time, as FileConversion constructs
    // it.
    if (boxes_)
        host_.message(caption, text, icon);
    else
        add(text);
}
