#pragma once

#include <cstdint>

/// What a shot that hit a character was: handed to the character with the damage. The weapon fire
/// fills it.
struct ShotDescription
{
    int32_t m_weaponType = 0;
};
