#pragma once

#include <QList>
#include <QString>

class AppContext;
class TemporaryFiles;

// Names a Windows program can open for paths it cannot (characters outside
// Windows-1252, or ones Windows forbids in names): a link (or a
// copy) under an ASCII name in the temporary folder for an input, and an
// ASCII name there for an output, which is moved to its real name when the
// encoder is done. Paths that fit are handed over as they are.
class Windows1252Aliases {
public:
    Windows1252Aliases(AppContext& context, TemporaryFiles& temporaries);
    ~Windows1252Aliases();

    QString input(const QString& path);
    QString output(const QString& path);
    // Moves a finished output to its real name when keepOutput is set,
    // otherwise removes it, and removes every alias.
    void finish(bool keepOutput);

private:
    struct Alias {
        QString alias;
        QString real;
        bool isOutput = false;
    };

    static bool replaceWith(const QString& from, const QString& to);
    QString folder() const;
    QString freeName(const QString& folder, const QString& real) const;

    AppContext& context_;
    TemporaryFiles& temporaries_;
    QList<Alias> aliases_;
};
