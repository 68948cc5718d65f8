#pragma once

// A program installed in the same folder as the running one.
class SiblingProgram {
public:
    // Replaces this process with that program, handing it the same
    // arguments; returns only when it could not be started. Call it before
    // anything else starts: nothing of this process survives.
    static void replaceProcess(const char* name, char* argv[]);
};
