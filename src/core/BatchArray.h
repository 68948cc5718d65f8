#pragma once

#include "core/BatchEntry.h"

#include <vector>

// The entries of a run, indexed from 1; the first entry with an empty file
// name ends the run. Entry i describes row i of the file list.
class BatchArray {
public:
    static constexpr int kCapacity = 10000;

    BatchArray();

    void clear();
    // An empty entry for any index outside 1..capacity.
    BatchEntry& entry(int index);
    const BatchEntry& entry(int index) const;

private:
    std::vector<BatchEntry> entries_;
    BatchEntry beyond_;
};
