#pragma once

// Delivery started on the keys as a player starts it once a title start has begun play in either
// era: free roam opens Delivery from the first step with its marker beside the start; F gets the
// player out of the red car and W, A, S, D walk it onto the marker, which starts the mission.
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/Vector4.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/WalkOnKeys.h"
#include "tools/content/DemoMissionData.h"
#include "world/seams/MissionProgressTree.h"

#include <cmath>
#include <cstdint>

namespace DeliveryStartKeys
{
inline constexpr int32_t kDelivery = DemoMissionData::kDeliveryId;
/// Delivery's status while it is played.
inline constexpr int32_t kPlayed = 5;
/// Delivery's marker, and how near its middle the player walks.
inline constexpr float kMarkerX = 4.0f;
inline constexpr float kMarkerZ = -420.0f;
inline constexpr float kOnMarker = 0.5f;
/// Steps F is held.
inline constexpr int32_t kTap = 10;

inline int32_t DeliveryStatus()
{
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    return tree != nullptr ? tree->GetMissionStatus(kDelivery) : -1;
}

/// The way from the red car onto the marker, one call a world step.
class Way
{
public:
    /// The way's step `in` steps after it began; true once Delivery is played, the keys let go.
    bool Step(const CharacterInterface& character, int32_t in)
    {
        if (!m_out)
        {
            m_out = GetOutOnKeys(character, in, kTap, m_f);
            return false;
        }
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        Vector4 at;
        character.GetPosition(at);
        const bool played = DeliveryStatus() == kPlayed;
        const bool away = std::hypot(at.x - kMarkerX, at.z - kMarkerZ) > kOnMarker;
        WalkTowardOnKeys(m_walk, at, Vector4{kMarkerX, at.y, kMarkerZ, 1.0f}, away && !played);
        return played;
    }
    void Release()
    {
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
    }

private:
    WalkKeys m_walk;
    bool m_f = false;
    bool m_out = false;
};
} // namespace DeliveryStartKeys
