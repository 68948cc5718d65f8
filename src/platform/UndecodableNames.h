#pragma once

#include <QString>
#include <QStringList>

// The entries of a folder whose names are not UTF-8 ("caf\xe9.wav" from an
// old archive). Qt's listings leave them out, and no path Qt holds opens
// them; they can only be named, with U+FFFD in place of the bytes.
class UndecodableNames {
public:
    static QStringList in(const QString& folder);
};
