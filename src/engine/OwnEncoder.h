#pragma once

#include <QString>

class Paths;

// Whether Tolvane's own encoder can run: its program and its tables beside
// Tolvane, the tables whole.
class OwnEncoder {
public:
    // Empty when it can; otherwise why not, in one line naming the file.
    static QString problem(const Paths& paths);
};
