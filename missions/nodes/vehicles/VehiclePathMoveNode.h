#pragma once

// MNTYPE_VEHICLEPATHMOVE and MNTYPE_AI_PATH: drives the vehicle of a character along a mission path
// at a scripted speed, steering toward a point ahead on the path, and stops at its end as "Flags"
// asks. Success when the drive is over.
#include "core/registry/ObjectPoolIds.h"
#include "missions/nodes/vehicles/PathDriving.h"
#include "missions/graph/MissionNode.h"

#include <cstdint>

class EntityInstance;
class PathInstance;
class VehicleBody;
struct Vector4;
struct VehicleControlRecord;

class VehiclePathMoveNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 157;
    static constexpr int kPool = EObjectPool_MissionNodesB;
    /// "Flags": wake the vehicle at the start; give it "Speed" along its forward axis at the start.
    static constexpr uint32_t kWakeFlag = 1u << 18;
    static constexpr uint32_t kLaunchFlag = 1u << 22;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    void OnStop() override {}
    int32_t Poll() override;

    /// What the drive reads of a vehicle at `position` with `heading` and `speed` on `path`.
    static PathDrivingState ReadState(const PathInstance& path, const Vector4& position, float heading, float speed);
    /// The vehicle's control record for the drive's controls at `speed`.
    static VehicleControlRecord RecordOf(const PathDrivingControls& controls, float speed);

    bool IsDriving() const { return m_driving; }
    const PathDrivingControls& GetLastControls() const { return m_last; }

private:
    VehicleBody* Vehicle() const;

    EntityInstance* m_character = nullptr;
    PathInstance* m_path = nullptr;
    float m_speed = 0.0f;
    uint32_t m_flags = 0;
    PathDriver m_driver{0.0f, 0u};
    PathDrivingControls m_last;
    bool m_driving = false;
};
