#pragma once

#include <QString>

#include <optional>

// What the maker's signature says a file is: the trusted comment of each
// update file's signature reads "file:<name> version:<version>", the name
// the file is installed under and the version of the update it belongs to.
// Other blank-separated "key:value" words (minisign's timestamp) may stand
// beside them.
class TrustedComment {
public:
    // Nothing unless "file:" and "version:" each appear once, not empty.
    static std::optional<TrustedComment> parse(const QString& comment);
    static QString make(const QString& fileName, const QString& version);

    QString fileName() const { return fileName_; }
    QString version() const { return version_; }

private:
    QString fileName_;
    QString version_;
};
