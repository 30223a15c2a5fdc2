#pragma once

#include <cstdint>

// The keyboard scan codes of the keys the game runs press, as the default bindings name them.
namespace DemoKeys
{
inline constexpr uint8_t kUp = 200;
inline constexpr uint8_t kDown = 208;
inline constexpr uint8_t kRight = 205;
/// The space bar: the handbrake.
inline constexpr uint8_t kHandbrake = 57;
} // namespace DemoKeys
