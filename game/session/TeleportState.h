#pragma once

#include "core/app/flow/GameState.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "game/session/GroundProbe.h"

#include <cstdint>

class VehicleBody;

/// Moves the player (with the vehicle, or into a given vehicle) to a target, settles it on the
/// ground and goes back to the state before (service 151, a leaf of play). Once the spooler is
/// idle, each update probes for the ground; from then on every update places the player again, and
/// the fourth such placement ends the teleport. A teleport that ends a menu (mode 1) fades in from
/// black and posts "Play" unless the player is inside a mission.
class TeleportState final : public GameState
{
public:
    enum EMode : uint8_t
    {
        EMode_Plain = 0,
        EMode_EndsMenu = 1,
    };
    /// Settled placements after which the teleport ends.
    static constexpr int32_t kSettledPlacements = 4;
    /// Updates after which the HUD items are suppressed: two seconds.
    static constexpr int32_t kHudSuppressTicks = 240;
    /// The black fade a teleport ends with, seconds.
    static constexpr float kFadeSeconds = 1.0f;
    /// The countdown that locks pause input while the teleport starts.
    static constexpr int kCountdownKind = 3;
    static constexpr uint32_t kCountdownMilliseconds = 1000;

    /// The target as a placement matrix (row 3 the position, row 2 the forward axis).
    void SetTarget(uint8_t mode, const Matrix44& target, bool withVehicle);
    /// The target as a position and a heading (radians), upright.
    void SetTargetPosition(uint8_t mode, const Vector4& position, float heading, bool withVehicle);
    /// The player gets into the vehicle at the seat, where it stands.
    void SetTargetVehicle(VehicleBody* vehicle, int32_t seat);

    void Enter() override;
    void Update() override;
    void Exit() override;

    const Matrix44& GetTarget() const { return m_target; }
    float GetHeading() const { return m_heading; }
    bool IsActive() const { return m_active; }
    int32_t GetPlacementCount() const { return m_placements; }

private:
    void Place();
    void Finish();

    Matrix44 m_target = Matrix44::Identity();
    GroundProbe m_probe;
    int32_t m_placements = 0;
    bool m_active = false;
    bool m_withVehicle = false;
    uint8_t m_mode = EMode_Plain;
    float m_heading = 0.0f;
    VehicleBody* m_vehicle = nullptr;
    VehicleBody* m_targetVehicle = nullptr;
    int32_t m_targetSeat = 0;
    bool m_groundFound = false;
    int32_t m_placementsAfterGround = 0;
    int32_t m_ticks = 0;
    bool m_finished = false;
};
