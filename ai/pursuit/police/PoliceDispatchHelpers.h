#pragma once

#include "ai/pursuit/police/PoliceDataRecords.h"
#include "core/app/seams/CharacterInterface.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cstdint>

/// What the steps of a dispatch cycle share: who counts as alive and as a wheelman, and the lamps
/// of a police vehicle sent after someone.
namespace PoliceDispatchHelpers
{
/// The lamps of a police vehicle sent after someone: control channels 80 to 83.
inline constexpr int32_t kFirstLamp = 80;
inline constexpr int32_t kLampCount = 4;

inline bool IsAlive(const CharacterInterface* character)
{
    return character != nullptr && !character->IsDead() && character->GetHealth() > 0.0f;
}

inline bool IsWheelman(const PoliceDataRecordA& member)
{
    return member.m_state == EPoliceMemberState_Driving && member.m_vehicle != nullptr &&
           member.m_vehicle->m_wheelman == &member;
}

inline void SetLamps(VehicleBody* vehicle)
{
    if (vehicle == nullptr)
        return;
    for (int32_t lamp = kFirstLamp; lamp < kFirstLamp + kLampCount; ++lamp)
        vehicle->SetLightsById(lamp, true, false);
}
} // namespace PoliceDispatchHelpers
