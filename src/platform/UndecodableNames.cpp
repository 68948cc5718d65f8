/*
 * Lists a folder with the raw directory calls and keeps the names that Qt's own listings leave
 * out.
 */
#include "platform/UndecodableNames.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>

QStringList UndecodableNames::in(const QString& folder)
{
    QStringList names;
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        const QString decoded = QString::fromUtf8(name);
        // Invalid bytes decode to U+FFFD, so such a name no longer encodes back to its own bytes.
        if (decoded.toUtf8() != name)
            names << decoded;
    }
    ::closedir(listing);
    return names;
}
