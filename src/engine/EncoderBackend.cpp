#include "engine/EncoderBackend.h"

#include "engine/NttBackend.h"
#include "engine/OwnBackend.h"
#include "engine/RunOptions.h"
#include "engine/SoundVqBackend.h"
#include "platform/EncoderProcess.h"

std::unique_ptr<EncoderBackend> EncoderBackend::forRun(const RunOptions& options)
{
    if (options.encoder == EncoderKind::SoundVq)
        return std::make_unique<SoundVqBackend>(options);
    if (options.encoder == EncoderKind::Own)
        return std::make_unique<OwnBackend>(options);
    return std::make_unique<NttBackend>(options);
}

// Killed at once: what it wrote goes with its temporary name anyway.
void EncoderBackend::stop(EncoderProcess& process) const
{
    process.kill();
}
