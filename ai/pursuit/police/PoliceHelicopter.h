#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/PositionedObject.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"
#include "vehicle_use/weapons/Weapon.h"
#include "world/seams/ParticleEffectHandle.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/WorldProps.h"

#include <cstdint>

class ParticleEffectLibrary;
struct FlashRecord;

/// The attachment points of the unit's body, in its frame (x right, y up, z forward; metres): they
/// differ between the two eras' models.
struct PoliceHelicopterOffsets
{
    Vector4 m_mainRotor;
    Vector4 m_tailRotor;
    Vector4 m_muzzle;
    Vector4 m_lamp;
    Vector4 m_smoke;

    static const PoliceHelicopterOffsets& ForEra(bool eraNow);
};

/// The police unit (object type 32, pool 19 of one): a kinematic helicopter made of three world
/// props (body, main rotor, tail rotor) with a gun, a searchlight glow, rotor-wash dust, damage
/// smoke and a looping rotor sound. Its controller pulls it toward a goal and a wanted velocity
/// every world step; hits and hard knocks make it wobble, then crash in a spin and explode.
class PoliceHelicopter final : public PositionedObject, public PoliceUnit, public PropOwner
{
public:
    static constexpr float kStepsPerSecond = 120.0f;
    static constexpr uint32_t kDefaultSeed = 123435;
    static constexpr float kRiseAboveStart = 20.0f;
    static constexpr float kGroundLevelFloor = 1.842506f;
    static constexpr float kFlightLevelScale = 0.12258667f;
    static constexpr float kInFlightLevel = 20.0f;
    static constexpr float kMainRotorStep = 0.01934587f;
    static constexpr float kTailRotorStep = 0.03869174f;
    static constexpr float kSmokeDamage = 0.25f;
    static constexpr uint32_t kSmokeEffect = 378342071u;
    static constexpr uint32_t kDustEffect = 378342042u;
    static constexpr uint8_t kGroundProbePeriod = 30;
    static constexpr float kGroundProbeDrop = 2.0f;
    static constexpr float kGroundProbeLength = 100.0f;
    static constexpr float kPropRange = 800.0f;
    static constexpr float kCrashDropPerStep = 0.0275f;
    static constexpr float kExplodingDrop = 15.0f;
    static constexpr int32_t kNoExplosionMission = 455;
    static constexpr float kDamagedWobble = 2.0f;
    static constexpr float kCrashWobble = 5.0f;
    static constexpr float kTailHit = 0.05f;
    static constexpr float kBodyHit = 0.025f;
    static constexpr float kKnockHit = 0.75f;
    static constexpr float kKnockImpulse = 1000.0f;
    static constexpr uint8_t kBurst = 3;
    static constexpr int32_t kPauseMean = 15;
    static constexpr int32_t kPauseSpread = 7;
    static constexpr uint16_t kReloadTime = 360;
    static constexpr float kAimSpread = 0.75f;
    static constexpr float kFireReachSquared = 3500.0f;
    static constexpr float kCrowdRadiusSquared = 25.0f;
    static constexpr float kLuckyShot = 0.1f;
    static constexpr float kLightReachSquared = 7000.0f;
    static constexpr float kLightSize = 3.5f;
    static constexpr uint32_t kFlashModelKey = 1;
    /// The model keys of the look-up table: the body armed and not, by era, and the two rotors.
    static constexpr uint32_t kBodyKeyNowArmed = 87;
    static constexpr uint32_t kBodyKeyNow = 88;
    static constexpr uint32_t kBodyKeyThenArmed = 90;
    static constexpr uint32_t kBodyKeyThen = 91;
    static constexpr uint32_t kMainRotorKey = 4;
    static constexpr uint32_t kTailRotorKey = 5;
    static constexpr int32_t kWeaponTypeNow = 10;
    static constexpr int32_t kWeaponTypeThen = 4;
    /// The kind query's answer.
    static constexpr int32_t kKind = 7;
    /// The target-reference kinds that may name the unit.
    static constexpr int32_t kSpawnedUnitReference = 12;
    static constexpr int32_t kUnitReference = 13;

    PoliceHelicopter();
    ~PoliceHelicopter() override;
    PoliceHelicopter(const PoliceHelicopter&) = delete;
    PoliceHelicopter& operator=(const PoliceHelicopter&) = delete;

    // PositionedObject.
    void GetPosition(Vector4& out) const override { out = m_position; }
    void GetMatrix(Matrix44& out) const override { out = BodyMatrix(); }
    float GetHeading() const override;
    Vector4 GetForward() const override { return m_forward; }
    float GetSpeed() const override { return m_velocity.Length3(); }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    float GetWidth() const override { return m_extents.x; }
    float GetLength() const override { return m_extents.z; }
    float GetHeight() const override { return m_extents.y; }

    // PoliceUnit.
    void Start(const PoliceUnitStart& start) override;
    void SetGoal(float x, float y, float z) override;
    void SetWantedVelocity(const Vector4& velocity) override { m_wantedVelocity = velocity; }
    void SetCommandedHeading(float heading) override { m_heading = heading; }
    void Tick() override;
    void Engage(CharacterInterface* target) override;
    void Update() override;
    bool CanTarget(const CharacterInterface* target) const override;
    void EmitLight(RenderView& view) override;
    float GetDamage() const override { return m_damage; }
    bool IsCrashing() const override { return m_crashing != 0; }
    bool IsDestroyed() const override { return m_destroyed != 0; }
    PositionedObject* GetPositionedObject() override { return this; }
    void SetFireEnabled(bool enabled) override { m_fireEnabled = enabled ? 1 : 0; }
    void SetVulnerability(float vulnerability) override { m_vulnerability = vulnerability; }

    // PropOwner: a contact on one of the unit's props; the answer lets the hit break the prop.
    bool AllowHit(Prop* prop, uint32_t serial, const PropImpact& impact, uint32_t context) override;

    int32_t GetKind() const { return kKind; }
    /// Sets the flight factor from the height above ground: 0 at or below 1.842506 m, 1 from 10 m.
    void SetFlightLevel(float level);
    /// Where others aim at the unit.
    Vector4 GetTargetPoint() const;
    /// The main rotor's world matrix.
    Matrix44 GetAimedPartMatrix() const { return MainRotorMatrix(); }
    /// The body prop's handle word for target references (0 without a body prop).
    uint32_t GetBodyPropValue() const { return m_bodyProp.m_serial; }
    /// A muzzle flash (the look-up key + 24 of the template's key) at the matrix, newest first in
    /// the instance lists' 20; false when it could not be made.
    static bool AddTransientInstance(const Matrix44& matrix, uint32_t modelKey, uint8_t flags, FlashRecord** out);
    /// Starts the crash (damage 1, wobble 5), or carries it on: the goal sinks 3.3 m a second, and
    /// past 15 m an exploding unit explodes outside the mission that forbids it.
    void CrashStep();
    void Explode();

    /// What a mission's path flight keeps in the unit between steps: the guide point that follows
    /// the path (placed at the unit on the first step) and the speed along it.
    struct PathFlight
    {
        Vector4 m_guide{0.0f, 0.0f, 0.0f, 1.0f};
        float m_speed = 0.0f;
        bool m_guided = false;
    };
    PathFlight& GetPathFlight() { return m_pathFlight; }
    /// The heading the unit is commanded to face (without the flight's yaw wobble).
    float GetCommandedHeading() const { return m_heading; }
    /// Places the unit where a path flight took it: position, velocity and heading; the goal and
    /// the wanted velocity follow them, so that the unit's own flight holds it there, and the
    /// props are moved.
    void PlaceOnPath(const Vector4& position, const Vector4& velocity, float heading);

    // What the owner and the tests read.
    const Vector4& GetGoal() const { return m_goal; }
    Vector4 GetHome() const override { return m_home; }
    const Vector4& GetRight() const { return m_right; }
    const Vector4& GetUp() const { return m_up; }
    float GetFlightFactor() const { return m_flightFactor; }
    float GetWobble() const { return m_wobble; }
    float GetTiltSide() const { return m_tiltSide; }
    float GetTiltForward() const { return m_tiltForward; }
    float GetFacingHeading() const { return GetHeading(); }
    float GetCrashDrop() const { return m_crashDrop; }
    float GetGroundHeight() const { return m_groundHeight; }
    float GetMainRotorAngle() const { return m_mainRotorAngle; }
    float GetTailRotorAngle() const { return m_tailRotorAngle; }
    uint16_t GetShotCooldown() const { return m_shotCooldown; }
    uint8_t GetBurstLeft() const { return m_burstLeft; }
    bool IsEngaging() const { return m_engaging != 0; }
    bool IsAggressive() const { return m_aggressive != 0; }
    const Weapon& GetWeapon() const { return m_weapon; }
    const PropHandle& GetBodyProp() const { return m_bodyProp; }
    const PropHandle& GetMainRotorProp() const { return m_mainRotorProp; }
    const PropHandle& GetTailRotorProp() const { return m_tailRotorProp; }
    const ParticleEffectHandle& GetSmokeEffect() const { return m_smokeEffect; }
    const ParticleEffectHandle& GetDustEffect() const { return m_dustEffect; }
    /// Where a starting unit takes its generator's seed (null: from the performance counter).
    using SeedSource = uint32_t (*)();
    static void SetSeedSource(SeedSource source);

    Matrix44 BodyMatrix() const;
    Matrix44 MainRotorMatrix() const;
    Matrix44 TailRotorMatrix() const;

private:
    const PoliceHelicopterOffsets& Offsets() const { return PoliceHelicopterOffsets::ForEra(m_eraNow); }
    void RotorStep();
    void UpdateSmoke();
    void UpdateDust();
    void ProbeGround();
    void MoveProps();
    /// Spring, bobbing, yaw, motion, tilt and orientation: the flight of one world step.
    void Fly();
    void Orient();
    PropHandle MakeProp(uint32_t modelId, const Matrix44& matrix);
    void ReleaseProps(bool notify);
    bool IsOwnProp(const Prop* prop, uint32_t serial, const PropHandle& handle) const;
    void TakeDamage(float amount);
    void FireAt(const CharacterInterface& target);
    void PauseAfterBurst();

    uint16_t m_bodyModel = 0xFFFF;
    uint16_t m_mainRotorModel = 0xFFFF;
    uint16_t m_tailRotorModel = 0xFFFF;
    PropHandle m_bodyProp;
    PropHandle m_mainRotorProp;
    PropHandle m_tailRotorProp;
    Weapon m_weapon;
    RandomGenerator m_random;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_goal{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_home{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_wantedVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_forward{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_right{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_up{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 m_facing{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_extents{0.0f, 0.0f, 0.0f, 0.0f};
    float m_tiltSide = 0.0f;
    float m_tiltForward = 0.0f;
    float m_bobPhase1 = 0.0f;
    float m_bobPhase2 = 0.0f;
    float m_bobPhase3 = 0.0f;
    float m_heading = 0.0f;
    int32_t m_aggressive = 0;
    ParticleEffectLibrary* m_effects = nullptr;
    ParticleEffectHandle m_smokeEffect;
    ParticleEffectHandle m_dustEffect;
    float m_damage = 0.0f;
    float m_mainRotorAngle = 0.0f;
    float m_tailRotorAngle = 0.0f;
    float m_flightFactor = 1.0f;
    float m_wobble = 1.0f;
    float m_yawAccumulator = 0.0f;
    float m_vulnerability = 1.0f;
    float m_crashDrop = 0.0f;
    uint8_t m_explodes = 0;
    uint8_t m_fireEnabled = 1;
    uint8_t m_destroyed = 0;
    uint8_t m_crashing = 0;
    uint8_t m_keepPosition = 0;
    uint16_t m_shotCooldown = 0;
    uint8_t m_burstLeft = kBurst;
    int32_t m_pauseMean = kPauseMean;
    int32_t m_pauseSpread = kPauseSpread;
    uint16_t m_reloadTime = kReloadTime;
    float m_aimSpread = kAimSpread;
    uint8_t m_engaging = 0;
    Vector4 m_targetPosition{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t m_groundProbeCountdown = 0;
    float m_groundHeight = 0.0f;
    bool m_eraNow = true;
    bool m_started = false;
    PathFlight m_pathFlight;
};

/// A new police unit from pool 19 (object type 32), or null when the pool is not reserved or holds
/// one already; released with DestroyPoliceUnit.
PoliceUnit* CreatePoliceUnit();
void DestroyPoliceUnit(PoliceUnit* unit);
