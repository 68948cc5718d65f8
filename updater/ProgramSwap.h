#pragma once

#include <QString>

// Puts a new program file in place of the old one in a single step, so the
// old program stays whole if anything goes wrong.
class ProgramSwap {
public:
    ProgramSwap(QString oldProgram, QString newProgram);

    // False, with the reason in error(), when the old file was left as it was.
    bool replace();
    QString error() const { return error_; }

private:
    QString oldProgram_;
    QString newProgram_;
    QString error_;
};
