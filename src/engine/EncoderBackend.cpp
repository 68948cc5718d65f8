#include "engine/EncoderBackend.h"

#include "engine/NttBackend.h"
#include "engine/OwnBackend.h"
#include "engine/RunOptions.h"
#include "engine/SoundVqBackend.h"
#include "platform/EncoderProcess.h"

#include <algorithm>

std::unique_ptr<EncoderBackend> EncoderBackend::forRun(const RunOptions& options)
{
    if (options.encoder == EncoderKind::SoundVq)
        return std::make_unique<SoundVqBackend>(options);
    if (options.encoder == EncoderKind::Own)
        return std::make_unique<OwnBackend>(options);
    return std::make_unique<NttBackend>(options);
}

// TwinVQ has a constant bit rate: the whole stream will be seconds x bit
// rate / 8 bytes.
int EncoderBackend::percentFromOutput(qint64 bytes, double seconds) const
{
    const double whole = seconds * options_.channelBitrate * options_.channelCount * 1000.0 / 8.0;
    if (whole <= 0)
        return 0;
    return std::clamp(int(bytes * 100 / whole), 0, 99);
}

// Killed at once: what it wrote goes with its temporary name anyway.
void EncoderBackend::stop(EncoderProcess& process) const
{
    process.kill();
}
