#pragma once

#include "characters/animation/AnimationPlayer.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class RideCharacter;
class VehicleBody;
class Weapon;
struct RideBody;

/// The whole-body machine of a motorbike rider (layer 0, and the feet on layer 2).
enum EBikeFullBodyMode : int32_t
{
    EBikeFullBodyMode_None = 0,
    EBikeFullBodyMode_Standing = 1,
    EBikeFullBodyMode_PullingAway = 2,
    EBikeFullBodyMode_Stopping = 3,
    EBikeFullBodyMode_Reversing = 4,
    EBikeFullBodyMode_Riding = 5,
    EBikeFullBodyMode_Jolted = 6,
    EBikeFullBodyMode_Dead = 7,
};

/// The weapon machine of a motorbike rider (layer 1).
enum EBikeOverlayMode : int32_t
{
    EBikeOverlayMode_None = 0,
    EBikeOverlayMode_Unarmed = 1,
    EBikeOverlayMode_Drawing = 2,
    EBikeOverlayMode_Armed = 3,
    EBikeOverlayMode_Aiming = 4,
    EBikeOverlayMode_LookingBack = 5,
    EBikeOverlayMode_PuttingAway = 6,
    EBikeOverlayMode_Reloading = 7,
};

/// What animates a character riding a motorbike: feet down when it stands, pulling away and
/// stopping, reversing, the riding pose that leans and steers with the bike, jolts, being knocked
/// off, weapons from the saddle, death and getting off.
class BikeRideController
{
public:
    static constexpr int32_t kSeatedAnimation = 186;
    static constexpr int32_t kRidingBaseAnimation = 187;
    static constexpr int32_t kReversingAnimation = 182;
    static constexpr int32_t kFeetDownAnimation = 180;
    static constexpr int32_t kFeetMovingAnimation = 178;
    static constexpr int32_t kRidingFeetAnimation = 185;
    static constexpr int32_t kNoRidingPose = 6;
    /// The bike speed at and below which an attached rider stands.
    static constexpr float kStandingSpeed = 1.0f;
    /// The acceleration above which the rider is jolted.
    static constexpr float kJoltAcceleration = 350.0f;
    /// The speed above which a head-on obstacle knocks the player off.
    static constexpr float kKnockOffSpeed = 31.0f;

    void Attach(CharacterInterface* character, RideBody* body);
    /// One character step; acts only while seated on a motorbike.
    void Update(float step);
    /// Lets the clips go (the character's release).
    void ReleaseAnimations();
    void ReleaseClips();
    /// The character has sat down on the bike; without keep weapon the held weapon is cleared.
    void BeginRiding(bool keepWeapon);
    /// Puts the rider on foot at once at the pose (null: where it is).
    void FinishLeaving(const Matrix44* pose);
    /// Decides the side and hands the character to the on-foot controller, or puts it down at once.
    void GetOff();
    /// 0 or 1 for the first clear side, -1 for none; the ground normal of the last test.
    int32_t ChooseDismountSide(Vector4& groundNormal);
    bool IsDismountSideClear(int32_t side, Vector4 target, Vector4& groundNormal);
    bool IsBusy() const;
    bool IsAiming() const { return m_overlayMode == EBikeOverlayMode_Aiming; }
    bool IsInRecoil() const { return m_recoilCountdown != 0; }

    /// Whether a rider of the player's list was knocked off since the last call (the flag cleared).
    static bool TakeKnockOffFlag();

    // --- State -----------------------------------------------------------------------------------
    int32_t GetFullBodyMode() const { return m_fullBodyMode; }
    int32_t GetOverlayMode() const { return m_overlayMode; }
    /// Puts the two modes and the recoil countdown where a test wants them.
    void SetModes(int32_t fullBodyMode, int32_t overlayMode, int32_t recoilCountdown)
    {
        m_fullBodyMode = fullBodyMode;
        m_overlayMode = overlayMode;
        m_recoilCountdown = recoilCountdown;
    }
    int32_t GetRidingPose() const { return m_ridingPose; }
    int32_t GetAnimationNumber(int32_t layer) const { return m_numbers[layer]; }
    const AnimHandle& GetHandle(int32_t layer) const { return m_handles[layer]; }
    float GetLean() const { return m_lean; }
    float GetSteerFilter() const { return m_steerFilter; }
    const float* GetPoseWeights() const { return m_poseWeights; }
    int32_t GetAimHold() const { return m_aimHold; }

private:
    struct Inputs
    {
        float m_steering = 0.0f;
        float m_handlebar = 0.0f;
        float m_lean = 0.0f;
        float m_throttle = 0.0f;
    };

    VehicleBody* Bike() const;
    Inputs ReadInputs() const;
    int32_t MotionState() const;
    float BikeSpeed() const;
    Vector4 BikeVelocity() const;
    Matrix44 BikeMatrix() const;

    void PlayFullBody(int32_t animation, float fade);
    void PlayDefaultFullBody();
    float PlayOverlay(int32_t animation, int32_t layer, bool once, float fade);
    void FadeOutHandle(int32_t layer, int32_t number);
    void ReleaseEverything();

    void RunFullBodyMode();
    void RunOverlayMode();
    void StartStanding(bool smooth, bool leaning);
    void StartPullingAway();
    void StartStopping();
    void StartReversing();
    void StartRiding();
    void StartJolt(int32_t index);
    bool RunJoltTest();
    void CheckKnockOff();
    void UpdateSteeringBlend(bool onLayer1);
    void UpdateRidingPose(bool jump);

    void StartDraw();
    void StartArmed();
    void StartAim();
    void StartLookBack();
    void StartPutAway();
    void StartReload();
    void UpdateAimBlend(bool matchDurations);
    void FireFromBike();
    void HandleAnimationEvents();
    bool IsArmed() const;
    bool HasAimTarget() const;
    bool WantsPutAway() const;

    CharacterInterface* m_character = nullptr;
    RideCharacter* m_rider = nullptr;
    RideBody* m_body = nullptr;
    int32_t m_fullBodyMode = EBikeFullBodyMode_None;
    int32_t m_overlayMode = EBikeOverlayMode_None;
    AnimHandle m_handles[4];
    int32_t m_numbers[4] = {-1, -1, -1, -1};
    Vector4 m_vehicleVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_steerFilter = 0.0f;
    float m_lean = 0.0f;
    float m_leanVelocity = 0.0f;
    Weapon* m_pendingWeapon = nullptr;
    int32_t m_recoilCountdown = 0;
    int32_t m_ridingPose = kNoRidingPose;
    int32_t m_aimHold = 0;
    bool m_reinitialiseModelState = false;
    bool m_putAwayPending = false;
    bool m_hadAimTarget = false;
    float m_poseWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_aimPhase = 0.6f;
};
