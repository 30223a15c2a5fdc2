#pragma once

#include <cstdint>

// The keyboard scan codes of the keys the game runs press, as the default bindings name them.
namespace DemoKeys
{
inline constexpr uint8_t kUp = 200;
inline constexpr uint8_t kDown = 208;
inline constexpr uint8_t kRight = 205;
inline constexpr uint8_t kLeft = 203;
/// The space bar: the handbrake.
inline constexpr uint8_t kHandbrake = 57;
/// Getting out of the car and into it.
inline constexpr uint8_t kF = 33;
/// Walking: forward, back.
inline constexpr uint8_t kW = 17;
inline constexpr uint8_t kS = 31;
/// Walking: left, right.
inline constexpr uint8_t kA = 30;
inline constexpr uint8_t kD = 32;
/// The left control key: crouching on foot, shooting from the seat.
inline constexpr uint8_t kLeftControl = 29;
/// The horn.
inline constexpr uint8_t kH = 35;
/// The vehicle's action button: the brake that holds a motorbike with the down arrow.
inline constexpr uint8_t kE = 18;
/// Backspace: dismisses a mission's tutorial box.
inline constexpr uint8_t kBackspace = 14;
/// Restarting a mission from the retry prompt.
inline constexpr uint8_t kF9 = 67;
} // namespace DemoKeys
