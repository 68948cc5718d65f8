/*
 * Runs a program as a child process with both output streams sent to a log file, waits for it, and
 * reports whether it exited with 0. It also reports the CPU time and peak memory the kernel
 * accounted to it, and readLauncherFigures can replace those figures with ones read from a file.
 */
#include "twinvq_bench_child.h"

#include <cerrno>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace twinvqbench {

namespace {

double seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

}

pid_t startChild(const std::vector<std::string>& argv, const std::string& logPath)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Stdout is opened first and then copied onto fd 2, so both streams share one file and offset.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

ChildUsage waitChild(pid_t pid)
{
    ChildUsage usage;
    int status = 0;
    rusage resources {};
    if (pid < 0)
        return usage;
    pid_t waited = -1;
    // A call interrupted by a signal is retried. Any other failure returns usage with succeeded
    // false.
    do
        waited = wait4(pid, &status, 0, &resources);
    while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return usage;
    usage.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    usage.cpuSeconds = seconds(resources.ru_utime) + seconds(resources.ru_stime);
    usage.maxRssKb = resources.ru_maxrss;
    return usage;
}

ChildUsage runChild(const std::vector<std::string>& argv, const std::string& logPath)
{
    return waitChild(startChild(argv, logPath));
}

bool readLauncherFigures(const std::string& path, ChildUsage& usage)
{
    std::ifstream file(path);
    return bool(file >> usage.maxRssKb >> usage.cpuSeconds);
}

}
