/*
 * Keeps kCapacity + 1 entries so that index i is slot i and slot 0 is never handed out; any other
 * index gets an empty entry.
 */
#include "core/BatchArray.h"

BatchArray::BatchArray() : entries_(kCapacity + 1) {}

void BatchArray::clear()
{
    // Empties every entry but keeps the size, so indexes 1..kCapacity stay valid.
    std::fill(entries_.begin(), entries_.end(), BatchEntry());
}

BatchEntry& BatchArray::entry(int index)
{
    if (index < 1 || index > kCapacity) {
        // Reset on each call, so whatever was written through an earlier out-of-range reference is
        // lost.
        beyond_ = BatchEntry();
        return beyond_;
    }
    return entries_[size_t(index)];
}

const BatchEntry& BatchArray::entry(int index) const
{
    // One shared empty entry answers every out-of-range read.
    static const BatchEntry empty;
    return index < 1 || index > kCapacity ? empty : entries_[size_t(index)];
}
