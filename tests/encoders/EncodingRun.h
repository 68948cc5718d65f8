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
};

// Called with 0..100 as the output grows.
using ProgressCallback = std::function<void(int percent)>;

// Writes the output in steps so a cancel can catch it half done. In hang mode it
// never returns, in crash mode it aborts midway, in fail mode it throws.
void runEncoding(const EncodingJob& job, const ProgressCallback& progress);
