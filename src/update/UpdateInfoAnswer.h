#pragma once

#include <QSize>
#include <QString>

class UserSettings;

// Builds the answer to the update service's question: "grg" asks for a
// setting, "res" for the screen size, "exe" for the program's name.
class UpdateInfoAnswer {
public:
    UpdateInfoAnswer(const UserSettings& settings, QString executablePath, QSize screenPixels);

    // The fragment for an update-information reply, its values
    // percent-encoded for the query; empty for a question it does not know.
    QString fragmentFor(const QString& reply) const;

private:
    const UserSettings& settings_;
    QString executablePath_;
    QSize screenPixels_;
};
