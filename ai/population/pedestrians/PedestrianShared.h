#pragma once

// Small helpers the pedestrian files share.
#include "ai/population/traffic/TrafficOccupant.h"
#include "core/app/timing/GameClock.h"
#include "core/maths/Vector4.h"
#include "world/static/GroundBsp.h"

#include <cstdint>

namespace PedestrianShared
{
/// The character list of the pedestrians' own characters (the player keeps list 0).
inline constexpr int32_t kCharacterList = 1;
/// The list of the officers on foot.
inline constexpr int32_t kOfficerList = 2;

/// Now, world steps / 120.
inline float NowSeconds()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? float(clock->m_worldTickCount) / 120.0f : 0.0f;
}

inline float HorizontalSquared(const Vector4& a, const Vector4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

/// The height of the ground under a point, looked for from 2.5 above it; `fallback` when none.
inline float GroundHeight(const Vector4& point, float fallback)
{
    if (GroundBsp* ground = GroundBsp::GetMade())
    {
        const float height = ground->QueryGround(Vector4{point.x, point.y + 2.5f, point.z, 1.0f}).m_groundHeight;
        if (height > GroundBsp::kNoGround)
            return height;
    }
    return fallback;
}

/// A character's kind by its list: 1 an officer, 3 a civilian (the pedestrians' own and the
/// traffic's drivers), 2 any other (the player, the mission's people).
inline int32_t KindOfList(int32_t list)
{
    if (list == kCharacterList || list == TrafficOccupant::kCharacterList)
        return 3;
    return list == kOfficerList ? 1 : 2;
}
} // namespace PedestrianShared
