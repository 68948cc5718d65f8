#pragma once

#include "EncoderEnv.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

struct EncodingJob {
    std::string outputPath;
    std::string header;
    std::size_t dataSize = 0;
    EncoderMode mode = EncoderMode::Ok;
    std::chrono::milliseconds stepDelay{0};
    // Process CPU time the burn mode spends in place of the step delays.
    std::chrono::milliseconds cpuBurn{0};
    // Of the bit stream, for the bad-frame mode to place its broken frame.
    std::size_t bytesPerSecond = 0;
};

// Called with 0..100 as the output grows.
using ProgressCallback = std::function<void(int percent)>;

// Writes the output in steps so a cancel can catch it half done, and returns the
// exit code. The job's mode decides how it misbehaves: fail throws, hang never
// returns, crash aborts midway, fork leaves a process behind that holds the
// output open and cuts it to a third once the output is moved away (natively
// only), the others write faulty output or exit with 3.
// The bit stream is zeros, which decode as silence; bad-frame fills 2.5 s to
// 2.7 s with one bits, so the first frame starting there has a window type
// no decoder takes.
int runEncoding(const EncodingJob& job, const ProgressCallback& progress);
