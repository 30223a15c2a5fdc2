/*
 * Finds a read-out's digit sprites and splits a number into decimal digits.
 */
#include "ui/hud/HudDigitStrip.h"

#include "ui/hud/OverlaySet.h"

namespace HudDigitStrip
{
void FindDigits(OverlaySet& set, const int32_t (&ids)[kPlaces], OverlayItem* (&out)[kPlaces])
{
    for (int32_t i = 0; i < kPlaces; ++i)
        out[i] = set.FindSprite(ids[i]);
}

int32_t DigitAt(int64_t value, int32_t place)
{
    // Place 2 of 12345 divides by 100 and takes 123 % 10, which is 3.
    int64_t power = 1;
    for (int32_t i = place; i < kPlaces - 1; ++i)
        power *= 10;
    return int32_t((value / power) % 10);
}
}
