/*
 * Answers what the chosen encoder allows: SoundVq and Own write every tag and offer every bit
 * rate, any other kind does neither. Without a stored choice, the NTT encoder is used if its file
 * is in place, else Own.
 */
#include "core/EncoderChoice.h"

#include "platform/Paths.h"
#include "platform/UserSettings.h"

#include <QFileInfo>

bool EncoderChoice::writesEveryTag(EncoderKind encoder)
{
    return encoder == EncoderKind::SoundVq || encoder == EncoderKind::Own;
}

bool EncoderChoice::offersEveryBitrate(EncoderKind encoder)
{
    return encoder == EncoderKind::SoundVq || encoder == EncoderKind::Own;
}

EncoderKind EncoderChoice::fallback(const Paths& paths)
{
    // isFile is false both for a missing path and for a folder.
    return QFileInfo(paths.nttEncoderPath()).isFile() ? EncoderKind::Ntt : EncoderKind::Own;
}

EncoderKind EncoderChoice::stored(const UserSettings& settings, const Paths& paths)
{
    // value_or takes its argument evaluated, so the file check runs even when a choice is stored.
    return settings.stored<Setting::UseEncoder>().value_or(fallback(paths));
}
