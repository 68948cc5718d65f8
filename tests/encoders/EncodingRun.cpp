#include "EncodingRun.h"

#include "EncoderError.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kSteps = 10;

#ifdef _WIN32
[[noreturn]] void hangUntilKilled()
{
    for (;;)
        Sleep(INFINITE);
}

// An access violation nobody handles, as a real Windows program dies.
[[noreturn]] void crash()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 0;
    std::abort();
}

// clock() counts wall time here, so ask for the process's own kernel and user time.
[[noreturn]] void leaveWriterBehind(const std::string&)
{
    throw EncoderError(kExitUsage, "the fork mode needs a native encoder");
}

std::chrono::nanoseconds processCpuTime()
{
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
        throw EncoderError(kExitSimulatedFailure, "cannot read the process CPU time");
    const auto ticks = [](const FILETIME& time) {
        return static_cast<std::int64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    };
    return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
}
#else
[[noreturn]] void hangUntilKilled()
{
    for (;;)
        pause();
}

[[noreturn]] void crash()
{
    // A real crash, but without littering the test folders with core files.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::abort();
}

bool stillNamed(const std::string& path, const struct stat& held)
{
    struct stat named {};
    return stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// A helper the encoder starts and does not wait for: it holds the output open
// and, once the output has been moved away (renamed over the VQF, or
// removed), cuts it to a third through its own handle. It gives up after a
// minute, so that it cannot outlive a test run for long.
void leaveWriterBehind(const std::string& outputPath)
{
    const int output = open(outputPath.c_str(), O_WRONLY);
    if (output < 0)
        throw EncoderError(kExitWriteFailed, "cannot open the output file again");
    const pid_t child = fork();
    if (child < 0)
        throw EncoderError(kExitWriteFailed, "cannot start the process left behind");
    if (child != 0) {
        // Told before this process ends, which may end the child at once.
        logChild(child);
        close(output);
        return;
    }
    struct stat held {};
    fstat(output, &held);
    for (int waitedMs = 0; waitedMs < 60000 && stillNamed(outputPath, held); waitedMs += 10)
        usleep(10000);
    if (ftruncate(output, held.st_size / 3) != 0)
        _exit(1);
    _exit(0);
}

std::chrono::nanoseconds processCpuTime()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}
#endif

// Real work rather than a sleep, so encoders running side by side compete for the cores.
void burnUntil(std::chrono::nanoseconds cpuTime)
{
    volatile std::uint32_t state = 1;
    while (processCpuTime() < cpuTime) {
        for (int i = 0; i < 100000; ++i)
            state = state * 1664525u + 1013904223u;
    }
}

std::size_t stepBytes(std::size_t total, int step)
{
    return total * step / kSteps - total * (step - 1) / kSteps;
}

void writeOrThrow(std::ofstream& out, const std::string& bytes)
{
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out)
        throw EncoderError(kExitWriteFailed, "cannot write the output file");
}

// Stands for a step of encoding work: a sleep, or in burn mode its share of the CPU time.
void paceStep(const EncodingJob& job, std::chrono::nanoseconds cpuAtStart, int step)
{
    if (job.mode == EncoderMode::Burn)
        burnUntil(cpuAtStart + job.cpuBurn * step / kSteps);
    else
        std::this_thread::sleep_for(job.stepDelay);
}

// Zeros where the header belongs: about the right size, but nothing a reader takes for a VQF.
std::string headerFor(const EncodingJob& job)
{
    return job.mode == EncoderMode::NotVqf ? std::string(job.header.size(), '\0') : job.header;
}

// Zeros, or one bits where the bad-frame mode breaks the stream.
std::string streamBytes(const EncodingJob& job, std::size_t from, std::size_t count)
{
    std::string bytes(count, '\0');
    if (job.mode != EncoderMode::BadFrame)
        return bytes;
    const std::size_t brokenFrom = job.bytesPerSecond * 25 / 10;
    const std::size_t brokenTo = job.bytesPerSecond * 27 / 10;
    for (std::size_t at = std::max(from, brokenFrom); at < std::min(from + count, brokenTo); ++at)
        bytes[at - from] = '\xff';
    return bytes;
}

std::size_t dataBytesFor(const EncodingJob& job)
{
    return job.mode == EncoderMode::Truncated ? job.dataSize / 3 : job.dataSize;
}

} // namespace

int runEncoding(const EncodingJob& job, const ProgressCallback& progress)
{
    progress(0);
    if (job.mode == EncoderMode::Fail)
        throw EncoderError(kExitSimulatedFailure, "simulated encoder failure");
    if (job.mode == EncoderMode::Hang)
        hangUntilKilled();

    std::ofstream out(job.outputPath, std::ios::binary | std::ios::trunc);
    if (!out)
        throw EncoderError(kExitWriteFailed, "cannot create the output file");
    if (job.mode == EncoderMode::Empty)
        return 0;
    writeOrThrow(out, headerFor(job));
    const std::chrono::nanoseconds cpuAtStart = processCpuTime();
    const std::size_t dataBytes = dataBytesFor(job);
    std::size_t written = 0;
    for (int step = 1; step <= kSteps; ++step) {
        paceStep(job, cpuAtStart, step);
        const std::size_t count = stepBytes(dataBytes, step);
        writeOrThrow(out, streamBytes(job, written, count));
        written += count;
        if (job.mode == EncoderMode::Crash && step == kSteps / 2)
            crash();
        progress(step * 100 / kSteps);
    }
    if (job.mode == EncoderMode::Fork)
        leaveWriterBehind(job.outputPath);
    return job.mode == EncoderMode::Exit3 ? kExitDespiteOutput : 0;
}
