#pragma once

#include <QtGlobal>

// The unit the settings file keeps window and column sizes in, as the
// program's first versions wrote them: fifteen to the pixel.
namespace Twips {

constexpr int kPerPixel = 15;

constexpr int fromPixels(int pixels)
{
    return pixels * kPerPixel;
}

constexpr int toPixels(double twips)
{
    return qRound(twips / kPerPixel);
}

}
