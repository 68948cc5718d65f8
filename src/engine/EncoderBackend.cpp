#include "engine/EncoderBackend.h"

#include "engine/NttBackend.h"
#include "engine/RunOptions.h"
#include "engine/SoundVqBackend.h"

std::unique_ptr<EncoderBackend> EncoderBackend::forRun(const RunOptions& options)
{
    if (options.encoder == 1)
        return std::make_unique<SoundVqBackend>(options);
    return std::make_unique<NttBackend>(options);
}
