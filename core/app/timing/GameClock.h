#pragma once

#include <cstdint>
#include <type_traits>

/// The clock of the world's fixed steps, read by drawing and timed effects. A bare record: the
/// world step writes the interpolation fraction (its phase between two steps, 0 right after a
/// step), the in-game state counts the ticks. Service 38, made by the game world as a plain
/// record and released with DestroyPlainService.
struct GameClock
{
    float m_interpolationFraction;   ///< [0, 1): how far drawing is between the last two steps
    int32_t m_worldTickCount;        ///< world steps taken

    /// The record in its table slot; null while it does not exist.
    static GameClock* Get();
};

static_assert(sizeof(GameClock) == 8, "two 32-bit fields");
static_assert(std::is_trivially_destructible_v<GameClock>, "released without a destructor");
