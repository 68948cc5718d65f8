#include "EncodingRun.h"

#include "EncoderError.h"

#include <cstdlib>
#include <fstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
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
#endif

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

} // namespace

void runEncoding(const EncodingJob& job, const ProgressCallback& progress)
{
    progress(0);
    if (job.mode == EncoderMode::Fail)
        throw EncoderError(kExitSimulatedFailure, "simulated encoder failure");
    if (job.mode == EncoderMode::Hang)
        hangUntilKilled();

    std::ofstream out(job.outputPath, std::ios::binary | std::ios::trunc);
    writeOrThrow(out, job.header);
    for (int step = 1; step <= kSteps; ++step) {
        std::this_thread::sleep_for(job.stepDelay);
        writeOrThrow(out, std::string(stepBytes(job.dataSize, step), '\0'));
        if (job.mode == EncoderMode::Crash && step == kSteps / 2)
            crash();
        progress(step * 100 / kSteps);
    }
}
