#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class RideCharacter;
class VehicleBody;
struct ApproachPath;
struct CharacterBody;

/// A wait the ride controller counts down: running, its duration (-1 unset) and the time gone.
struct RideTimer
{
    bool m_running = false;
    float m_duration = -1.0f;
    float m_elapsed = 0.0f;

    void Start(float duration)
    {
        m_running = true;
        m_duration = duration;
        m_elapsed = 0.0f;
    }
    void Advance(float step);
    bool IsExpired() const { return !m_running && m_duration >= 0.0f && m_elapsed == m_duration; }
    void Clear() { *this = RideTimer{}; }
};

/// The modes of a character seated in a car.
enum ECarRideMode : int32_t
{
    ECarRideMode_Inactive = 0,
    ECarRideMode_PassengerSeated = 1,
    ECarRideMode_WheelSeated = 2,
};

/// What runs beside the mode on layer 1.
enum ECarRideSubMode : int32_t
{
    ECarRideSubMode_None = 0,
    ECarRideSubMode_IdleFidget = 1,
    ECarRideSubMode_ClosingDoor = 3,
};

/// What animates a character seated in a car, closes its doors and starts its way out. The seated
/// poses hold a clip: at the wheel the steering clip held mid-sweep, elsewhere the passenger's pose.
class CarRideController
{
public:
    static constexpr int32_t kWheelAnimation = 198;
    static constexpr int32_t kPassengerAnimation = 233;
    static constexpr int32_t kReachForDoorAnimation = 134;
    static constexpr float kHeldPhase = 0.5f;
    /// The wait after sitting down before empty front doors are closed.
    static constexpr float kDoorWait = 3.0f;
    /// Below this speed the car counts as stopped (the character's first speed constant).
    static constexpr float kStopSpeed = 0.5f;
    /// At this speed getting out is a bail-out (the character's second speed constant).
    static constexpr float kBailOutSpeed = 5.0f;

    void Attach(CharacterInterface* character, CharacterBody* body);
    /// One character step; acts only in a car.
    void Update(float step);
    void ReleaseClips();
    bool IsBusy() const;

    // --- Riding ----------------------------------------------------------------------------------
    /// The character sits: seat state 4, the seat pose clip snapped on layer 0, its own door closed
    /// when asked, the held weapon cleared when asked.
    void BeginRiding(bool closeDoor, bool clearWeapon);
    /// The door node of a seat position: 1 → 31, 2 → 32, 3 → 54, 4 → 55, else 0.
    static int32_t SeatDoorNode(int32_t seatPosition);

    // --- Leaving --------------------------------------------------------------------------------
    /// Plans the way out and hands the character to the on-foot controller, waits, or puts it
    /// outside at once.
    void BeginLeaving();
    /// Puts the character outside at once at the pose (null: where it is).
    void FinishLeaving(const Matrix44* pose);
    /// The seat type whose door to use (-1 none, -2 the seat type is not 0-7), with its path.
    int32_t PlanApproach(ApproachPath& path);
    /// The ground under the seat's exit, as a direction in the vehicle's axes.
    static bool FindExitGround(VehicleBody* vehicle, int32_t seatType, Vector4& outNormal);
    /// The exit of a car on its side with the forward axis turned by the yaw.
    static bool PlanSideExit(VehicleBody* vehicle, int32_t seatType, const Vector4& up, const Vector4& groundUp,
                             float yaw, ApproachPath& path);

    // --- Doors -----------------------------------------------------------------------------------
    void CloseOwnDoor(bool force);
    void EndDoorClose();
    void CloseFrontDoors(bool justSeated);
    bool IsSeatFree(int32_t seatType) const;
    void SendDoorBreakCommand(bool useDoorNode);
    void ClearDoorFlags();
    void PrepareDoorForDraw();
    /// Whether the vehicle's model is the special entry model.
    static bool IsSpecialEntryModel(const VehicleBody* vehicle);
    /// Whether every existing seat slot of the vehicle is blocked by the asked seat tests.
    static bool AreAllSeatsBlocked(VehicleBody* vehicle, bool testA, bool testB);

    // --- State -----------------------------------------------------------------------------------
    int32_t GetMode() const { return m_mode; }
    int32_t GetSubMode() const { return m_subMode; }
    int32_t GetDoorNode() const { return m_doorNode; }
    float GetDoorOpening() const { return m_doorOpening; }
    bool IsDoorClosing() const { return m_doorClosing; }
    bool IsDoorCommandPending() const { return m_doorCommandPending; }
    void SetDoorCommandPending(bool pending) { m_doorCommandPending = pending; }
    const RideTimer& GetDoorTimer() const { return m_doorTimer; }
    RideTimer& DoorTimer() { return m_doorTimer; }

private:
    void HoldSeatedPose();
    void PlayUpperBody(int32_t animation, float rate, float phase);
    float FadeOutUpperLayer();
    void ClearControls(VehicleBody& vehicle);
    bool IsInPlayersList() const;
    void NormalExit(VehicleBody* vehicle, int32_t plannedSeat, const ApproachPath& path, bool sideExit);
    void ExitAtOnce(VehicleBody* vehicle, const ApproachPath& path);
    void ClearAfterLeaving(bool keepLayer3Timer);

    CharacterInterface* m_character = nullptr;
    RideCharacter* m_rider = nullptr;
    CharacterBody* m_body = nullptr;
    int32_t m_mode = ECarRideMode_Inactive;
    int32_t m_subMode = ECarRideSubMode_None;
    bool m_onMotorbike = false;
    float m_doorOpening = 0.0f;
    int32_t m_doorNode = 0;
    bool m_wheelStart = false;
    RideTimer m_fidgetTimer;
    RideTimer m_layer3Timer;
    RideTimer m_doorTimer;
    bool m_doorClosing = false;
    bool m_doorCommandPending = false;
    bool m_upperBodyForward = true;
    float m_modelEntryValues[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
