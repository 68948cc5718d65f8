// Runs a program and writes its peak RSS (KiB) and CPU seconds, from wait4,
// to a file. twinvq_bench starts the encoder through it because a child's
// ru_maxrss starts from the RSS its parent had when it forked: the bench is
// large, this parent stays at about a mebibyte.
//
// Usage: twinvq_bench_rss FIGURES_FILE PROGRAM [ARGUMENT...]
// Exits with the program's status, or 128 plus the signal that ended it.

#include <cerrno>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fputs("usage: twinvq_bench_rss FIGURES_FILE PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    pid_t waited = -1;
    do
        waited = wait4(pid, &status, 0, &usage);
    while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return 127;
    std::FILE* figures = std::fopen(argv[1], "w");
    if (!figures)
        return 127;
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::fprintf(figures, "%ld %.6f\n", usage.ru_maxrss, cpu);
    std::fclose(figures);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
