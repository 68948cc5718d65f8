/*
 * Picks the list by channel count; an encoder that does not offer every rate gets only its first
 * two.
 */
#include "engine/BitrateChoices.h"

#include "core/EncoderChoice.h"

QList<int> BitrateChoices::offered(EncoderKind encoder, int channels)
{
    const bool every = EncoderChoice::offersEveryBitrate(encoder);
    if (channels == 1)
        return every ? QList<int>{48, 40, 32, 24, 20, 16, 10, 8} : QList<int>{48, 40};
    return every ? QList<int>{96, 80, 64, 48, 40, 32, 20, 16} : QList<int>{96, 80};
}
