#pragma once

#include <cstdint>

struct OverlayItem;
class OverlaySet;

/// The digit sprites of a read-out, most significant first: five places, ten-thousands to units,
/// any of which the overlay file may lack.
namespace HudDigitStrip
{
inline constexpr int32_t kPlaces = 5;

/// Looks up the sprites of the ids (-1: no item) into `out`.
void FindDigits(OverlaySet& set, const int32_t (&ids)[kPlaces], OverlayItem* (&out)[kPlaces]);
/// The integer digit of `value` at a place (0 the ten-thousands, 4 the units).
int32_t DigitAt(int64_t value, int32_t place);
}
