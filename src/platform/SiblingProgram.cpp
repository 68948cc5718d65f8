/*
 * Replaces the running process with a program from its own folder, whose path comes from the
 * /proc/self/exe link.
 */
#include "platform/SiblingProgram.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

void SiblingProgram::replaceProcess(const char* name, char* argv[])
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    std::string program(self, size_t(length));
    // Cuts after the last slash, so /opt/t/tolvane becomes /opt/t/ before the name is appended.
    program.resize(program.rfind('/') + 1);
    program += name;
    // execv returns only when it fails, so the message is printed only then.
    execv(program.c_str(), argv);
    std::fprintf(stderr, "tolvane: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
}
