#pragma once

#include <array>
#include <cstdint>

class AiControlRecord;
struct AiPursuitTargetRef;
struct AiTargetRef;
class VehicleAi;
class VehicleAiGroup;

/// One channel of the vehicle AI manager: its registered records with their AI, its tracked
/// targets with their group (both kept sorted by key address), its avoid set and counts.
struct VehicleAiChannel
{
    static constexpr uint32_t kVehicleCapacity = 5;
    static constexpr uint32_t kTargetCapacity = 6;
    static constexpr uint32_t kAvoidCapacity = 5;

    struct VehicleEntry
    {
        AiControlRecord* m_record = nullptr;
        VehicleAi* m_ai = nullptr;
    };
    struct TargetEntry
    {
        AiPursuitTargetRef* m_target = nullptr;
        VehicleAiGroup* m_group = nullptr;
    };

    std::array<VehicleEntry, kVehicleCapacity> m_vehicles{};
    uint32_t m_vehicleCount = 0;
    std::array<TargetEntry, kTargetCapacity> m_targets{};
    uint32_t m_targetCount = 0;
    std::array<AiTargetRef*, kAvoidCapacity> m_avoidTargets{};
    uint32_t m_avoidCount = 0;
    uint8_t m_aiCount = 0;
    uint8_t m_groupCount = 0;

    VehicleEntry* FindVehicle(const AiControlRecord* record);
    TargetEntry* FindTarget(const AiPursuitTargetRef* target);
    /// Inserts in address order; the caller has checked the room.
    VehicleEntry& InsertVehicle(AiControlRecord* record);
    TargetEntry& InsertTarget(AiPursuitTargetRef* target);
    void EraseVehicle(const AiControlRecord* record);
    void EraseTarget(const AiPursuitTargetRef* target);
};
