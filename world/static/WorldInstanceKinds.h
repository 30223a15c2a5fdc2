#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/AttachedEffects.h"
#include "world/static/PropModelTable.h"

#include <cstdint>

class LightGatherer;
class ParticleEffectLibrary;
class RenderView;
class SoundHandle;
class WeaponFire;
struct Articulation;
struct PhysicsBody;
struct PhysicsWorld;

/// What the instance kinds reach while they are made, updated, drawn and released; any may be null.
struct WorldInstanceServices
{
    PhysicsWorld* m_physics = nullptr;
    LightGatherer* m_lights = nullptr;
    ParticleEffectLibrary* m_effects = nullptr;
    WeaponFire* m_weapons = nullptr;
    /// Gives the model id of a GLUT key (0xFFFF when none).
    uint32_t (*m_lookUp)(uint32_t key) = nullptr;
    /// Gives the prop description of a model (false when it has none).
    bool (*m_describe)(uint32_t modelId, PropDescription& out) = nullptr;

    /// From the services registered by number.
    static WorldInstanceServices FromRegistry(PhysicsWorld* physics);
    uint32_t LookUp(uint32_t key) const;
};

/// Four bytes of colour: from four floats in [0, 1] by x 255, back by x 1/255.
struct PackedColour
{
    uint8_t m_bytes[4] = {0, 0, 0, 0};

    static PackedColour FromFloats(const Vector4& colour);
    Vector4 ToFloats() const;
};

/// What creators pass for physics pieces (kind 0) and painted pieces (kind 3).
struct PieceSpawnRecord
{
    /// The model relative to its body; null for identity.
    const Matrix44* m_bodyRelative = nullptr;
    PhysicsBody* m_body = nullptr;
    /// The articulation a hinged body is the root of, or null; the piece takes it down on release.
    Articulation* m_articulation = nullptr;
    uint32_t m_modelId = 0;
    /// Non-zero: the body's user pointer names the instance.
    uint8_t m_userPointer = 0;
    uint32_t m_source = 0xFFFFFFFFu;
    PhysicsOverride m_override;
    // Painted pieces only.
    Vector4 m_paintColour{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_colourParameter = 0;
    uint8_t m_paintFlags = 0;
    float m_drawParameters[2] = {0.0f, 0.0f};
};

/// What weapon fire passes for a thrown grenade (kind 4).
struct GrenadeSpawnRecord
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    /// Units per second.
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    const void* m_owner = nullptr;
    bool m_shortFuse = false;
};

/// The record of kinds 0 (physics piece), 3 (painted piece) and 4 (grenade): a model on a body.
struct WorldInstance
{
    static constexpr uint32_t kPieceDrawFlags = 28;
    static constexpr uint32_t kPaintedDrawFlags = 258;
    static constexpr int32_t kPaintedGroup = 2;
    static constexpr uint32_t kPaintedFlagToggle = 2;
    static constexpr uint32_t kGrenadeKey = 21;
    static constexpr int32_t kGrenadeFuse = 75;
    static constexpr int32_t kShortGrenadeFuse = 15;
    static constexpr int32_t kGrenadeGroup = 7;
    static constexpr uint32_t kGrenadeEffect = 378342057u;
    static constexpr float kGrenadeMass = 0.5f;
    static constexpr float kGrenadeInertia = 0.005f;
    static constexpr float kGrenadeHalfExtent = 0.05f;

    Matrix44 m_matrix = Matrix44::Identity();
    Matrix44 m_bodyRelative = Matrix44::Identity();
    PhysicsBody* m_body = nullptr;
    /// Set for hinged pieces: released in place of the body.
    Articulation* m_articulation = nullptr;
    float m_radius = 1.0f;
    uint8_t m_visible = 0;
    uint32_t m_source = 0xFFFFFFFFu;
    PhysicsOverride m_override;
    uint32_t m_modelId = 0;
    AttachedEffects m_effects;
    // Painted pieces.
    PackedColour m_paint;
    uint32_t m_colourParameter = 0;
    uint8_t m_paintFlags = 0;
    float m_drawParameters[2] = {0.0f, 0.0f};
    // Grenades: list updates left and the fuse's effect.
    int32_t m_fuse = 0;
    ParticleEffectHandle m_fuseEffect;

    bool InitialisePiece(const PieceSpawnRecord& record);
    bool InitialisePainted(const PieceSpawnRecord& record);
    bool InitialiseGrenade(const GrenadeSpawnRecord& record, const WorldInstanceServices& services);
    /// The matrix from the body; the effects follow.
    void Refresh(const WorldInstanceServices& services);
    /// True when the grenade went off.
    bool UpdateGrenade(const WorldInstanceServices& services);
    /// The matrix the instance is drawn at: interpolated toward the body by the factor, then the
    /// model's frame.
    Matrix44 DrawMatrix(float factor) const;
    void Draw(RenderView& view, const WorldInstanceServices& services, float factor, bool painted);
    void Release(const WorldInstanceServices& services);
    void ReleaseGrenade(const WorldInstanceServices& services);
};

/// What creators pass for ballistic debris (kind 1).
struct DebrisSpawnRecord
{
    Matrix44 m_matrix = Matrix44::Identity();
    /// Units per second.
    Vector4 m_linearVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    /// Radians per second.
    Vector4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_modelId = 0;
    uint32_t m_source = 0xFFFFFFFFu;
};

/// Kind 1: a piece flying on its own and bouncing on what it lands on. Timer: positive = updates to
/// the next landing, 0 = landing to be worked out, -1 to -1199 resting, -1200 finished.
struct DebrisRecord
{
    static constexpr int32_t kFinished = -1200;
    static constexpr int32_t kFadeFrom = -600;
    static constexpr int32_t kNoGroundTimer = 1200;
    static constexpr float kUpdatesPerSecond = 60.0f;
    static constexpr float kCastLength = 100.0f;
    static constexpr float kFallPerUpdate = 0.1633333f;
    static constexpr float kLowestHeight = -500.0f;
    static constexpr float kRestSpeedSquared = 0.25f;
    static constexpr float kSpinSquared = 0.00001f;
    static constexpr float kFlatNormal = 0.0001f;
    static constexpr uint32_t kDrawFlags = 4;
    static constexpr uint32_t kFadeFlags = 0x82;

    Matrix44 m_matrix = Matrix44::Identity();
    Vector4 m_linearVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_modelId = 0;
    float m_radius = 1.0f;
    int32_t m_timer = 0;
    AttachedEffects m_effects;
    uint32_t m_source = 0xFFFFFFFFu;

    bool Initialise(const DebrisSpawnRecord& record);
    /// One update (1/60 s); `mayCast` is the pass's one landing cast, cleared when used. True when
    /// finished.
    bool Update(const WorldInstanceServices& services, bool& mayCast);
    /// 1, or below a timer of -600 the share of the rest still to come.
    float GetFadeAlpha() const;
    void Draw(RenderView& view, const WorldInstanceServices& services, float factor) const;
    void Release(const WorldInstanceServices& services);

private:
    void Land(const WorldInstanceServices& services);
};

/// What creators pass for a static fragment (kind 2).
struct FragmentSpawnRecord
{
    Matrix44 m_matrix = Matrix44::Identity();
    uint32_t m_modelId = 0;
    uint32_t m_source = 0xFFFFFFFFu;
};

/// Kind 2: a piece that stays where it was left.
struct FragmentRecord
{
    static constexpr uint32_t kDrawFlags = 4;

    Matrix44 m_matrix = Matrix44::Identity();
    uint32_t m_modelId = 0;
    float m_radius = 1.0f;
    uint8_t m_visible = 0;
    uint32_t m_source = 0xFFFFFFFFu;
    uint32_t m_released = 0;
    AttachedEffects m_effects;

    bool Initialise(const FragmentSpawnRecord& record);
    void Draw(RenderView& view, const WorldInstanceServices& services);
    void Release(const WorldInstanceServices& services);
};

/// What characters and vehicle AI pass for a flash (kind 5).
struct FlashSpawnRecord
{
    Matrix44 m_matrix = Matrix44::Identity();
    uint32_t m_modelKey = 0;
    uint8_t m_faceCamera = 0;
};

/// Kind 5: a muzzle flash that lasts two updates.
struct FlashRecord
{
    static constexpr uint32_t kKeyOffset = 24;
    static constexpr uint32_t kDrawFlags = 158;
    static constexpr float kFadePerUpdate = 0.5f;
    /// How far in front of the camera a flash that faces it is drawn.
    static constexpr float kCameraFacingDepth = 1.0f;

    Matrix44 m_matrix = Matrix44::Identity();
    uint32_t m_modelId = 0xFFFF;
    uint8_t m_faceCamera = 0;
    float m_intensity = 1.0f;
    float m_previousIntensity = 1.0f;

    bool Initialise(const FlashSpawnRecord& record, const WorldInstanceServices& services);
    /// True when finished.
    bool Update();
    /// The blended intensity at the factor.
    float IntensityAt(float factor) const { return (1.0f - factor) * m_previousIntensity + factor * m_intensity; }
    void Draw(RenderView& view, const Matrix44& camera, float factor) const;
};

/// What weapon fire passes for a rocket (kind 6).
struct RocketSpawnRecord
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    /// Units per second.
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    /// The character that fired it, whom its flight never meets (null for none).
    const void* m_shooter = nullptr;
    /// The object that fired it; its explosion spares it.
    const void* m_owner = nullptr;
    /// Its body, which the rocket's casts do not see.
    PhysicsBody* m_ownerBody = nullptr;
    /// The speed it flies at; a launch slower than that (mode `kAcceleratingMode`) speeds up to it.
    float m_targetSpeed = 0.0f;
    int32_t m_mode = 0;
    /// How far it flies, in metres, before it goes off.
    int32_t m_count = 0;

    static constexpr int32_t kAcceleratingMode = 5;
};

/// Kind 6: a rocket flying straight until it meets something or its range ends.
struct RocketRecord
{
    static constexpr uint32_t kModelKey = 75;
    static constexpr uint32_t kFallbackKey = 21;
    static constexpr float kSlowAcceleration = 5.0f;
    static constexpr float kRange = 200.0f;
    static constexpr float kUpdatesPerSecond = 60.0f;
    static constexpr float kTrailOffset = 0.25f;
    static constexpr uint32_t kTrailEffect = 378342059u;
    static constexpr Vector4 kLightColour{1.0f, 0.87f, 0.0f, 1.0f};
    static constexpr int kSoundBank = 2;
    static constexpr int kSound = 2;
    static constexpr uint32_t kDrawFlags = 1055;

    Matrix44 m_matrix = Matrix44::Identity();
    Vector4 m_direction{0.0f, 0.0f, -1.0f, 0.0f};
    uint32_t m_modelId = 0;
    float m_speed = 0.0f;
    float m_acceleration = 0.0f;
    float m_targetSpeed = 0.0f;
    float m_range = kRange;
    const void* m_shooter = nullptr;
    const void* m_owner = nullptr;
    PhysicsBody* m_ownerBody = nullptr;
    ParticleEffectHandle m_effect;
    TransientLightHandle m_light;
    /// The looping sound; the lists own the handles.
    SoundHandle* m_sound = nullptr;

    bool Initialise(const RocketSpawnRecord& record, const WorldInstanceServices& services, SoundHandle* sound);
    /// True when it exploded.
    bool Update(const WorldInstanceServices& services);
    void Draw(RenderView& view, float factor) const;
    void Release(const WorldInstanceServices& services);
    Vector4 GetPosition() const { return m_matrix.m_rows[3]; }
};
