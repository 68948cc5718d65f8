#pragma once

#include <cstdint>

// "progress N" on stdout, flushed, each time the whole percentage of the
// input read changes; the caller reads nothing else there.
class ProgressLines {
public:
    // total: the samples expected in all; none counts as nothing to read.
    explicit ProgressLines(std::uint64_t total);
    void advance(std::uint64_t done);
    // The input is read to its end.
    void complete();

private:
    void show(int percent);

    std::uint64_t total_;
    int shown_ = -1;
};
