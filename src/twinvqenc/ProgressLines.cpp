#include "ProgressLines.h"

#include <algorithm>
#include <cstdio>

ProgressLines::ProgressLines(std::uint64_t total) : total_(total)
{
    show(0);
}

void ProgressLines::advance(std::uint64_t done)
{
    // The resampler's estimate of the total may fall short by a sample or
    // two: 100 waits for the real end.
    if (total_ > 0)
        show(int(std::min<std::uint64_t>(done * 100 / total_, 99)));
}

void ProgressLines::complete()
{
    show(100);
}

void ProgressLines::show(int percent)
{
    if (percent == shown_)
        return;
    shown_ = percent;
    std::printf("progress %d\n", percent);
    std::fflush(stdout);
}
