#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace twinvqbench {

// What a finished child cost: its own CPU time and peak resident memory.
struct ChildUsage {
    bool succeeded = false;
    double cpuSeconds = 0;
    long maxRssKb = 0;
};

// Starts argv[0] (looked up in PATH) with stdout and stderr going to logPath.
// Returns -1 when it cannot be started.
pid_t startChild(const std::vector<std::string>& argv, const std::string& logPath);
ChildUsage waitChild(pid_t pid);
ChildUsage runChild(const std::vector<std::string>& argv, const std::string& logPath);
// Takes the program's figures that twinvq_bench_rss wrote in place of its
// own; false when the file holds none.
bool readLauncherFigures(const std::string& path, ChildUsage& usage);

}
