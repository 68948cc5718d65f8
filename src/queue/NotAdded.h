#pragma once

#include <QList>
#include <QString>

// The files one admission passed over, each with why, told together
// instead of in a box per file.
class NotAdded {
public:
    // why follows the file's name: "is empty".
    void add(const QString& path, const QString& why);
    void clear();
    bool isEmpty() const;
    // One line: the count and the first file by its name, "…" for more.
    QString summary() const;
    // Every file by its path with why, one a line.
    QString details() const;

private:
    struct File {
        QString path;
        QString why;
    };
    QList<File> files_;
};
