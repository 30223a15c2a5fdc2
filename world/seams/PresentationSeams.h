#pragma once

#include "world/Spooling/StreamViewerTracker.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "world/MissionTimer.h"
#include "world/ImpactListenerList.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/services/DrawRequest.h"
#include "render/services/VisualEffectSeams.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/seams/ParticleEffectHandle.h"
#include "world/static/PropHit.h"
#include "world/static/WorldProps.h"
#include "world/static/ActiveEntitySet.h"

#include <cstdint>

class CameraMode;
class LightingSettings;
class EntityInstance;
class MissionEntityStreamingOps;

class ChunkInterface;
class ChunkResource;
class MissionInstance;
class RenderView;
class TargetableObject;
class VisibilitySet;

// The effects, static world, mission and camera services the world frame reaches by number, with
// their least behaviour (each does nothing) until their own code lands.

/// One light of the light gatherer's tables (a street light or a short-lived light): its strength
/// brightness x (1 / (a + d) + 1 - 1/a) at distance d falls to 0 at its radius; a short-lived one
/// loses its fade step each world step, and its serial counts the times it was handed out.
struct TransientLight
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    float m_brightness = 0.0f;
    float m_falloff = 1.0f;     ///< a
    float m_falloffBase = 0.0f; ///< 1 - 1/a
    float m_rangeSquared = 0.0f;
    float m_fadeStep = 0.0f;
    uint32_t m_serial = 0;
};

/// A reference to a transient light: (entry, serial); valid while the entry's serial is the handle's.
struct TransientLightHandle
{
    TransientLight* m_entry = nullptr;
    uint32_t m_serial = 0;

    bool IsValid() const { return m_entry != nullptr && m_entry->m_serial == m_serial; }
};

/// Service 93: the light each lit object stands in. Until the street lights and light boxes come
/// it gathers nothing but one fixed ambient colour.
class LightGatherer
{
public:
    /// The ambient colour it starts with: a cool, fairly dark sky light.
    static constexpr Vector4 kFixedAmbientColour{0.35f, 0.37f, 0.42f, 1.0f};

    virtual ~LightGatherer() = default;
    virtual void Reset() {}
    virtual void Update() {}
    /// The mood's ambient colour and whether it is night.
    virtual void SetAmbient(const Vector4& /*colour*/, bool /*night*/) {}
    /// The mood's ambient colour (the colour lit instances fade towards far away).
    virtual const Vector4& GetAmbientColour() const { return m_ambientColour; }
    /// The lighting at a position written into a render instance's light block: the ambient colour
    /// and the combined local light (none yet), added to the view's own lights.
    virtual void FillInstanceLighting(const Vector4& /*position*/, DrawLightInstance& light) const
    {
        light.m_ambientColour = m_ambientColour;
        light.m_direction = Vector4{0.0f, -1.0f, 0.0f, 0.0f};
        light.m_colour = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        light.m_mode = DrawLightInstance::kModeAdded;
    }
    /// A light at the position of the brightness and radius (metres) for the seconds given (0 or
    /// less: until released); the least gatherer has no table and answers the null handle.
    virtual TransientLightHandle AddTransientLight(const Vector4& /*position*/, const Vector4& /*colour*/,
                                                   float /*brightness*/, float /*radius*/, float /*seconds*/)
    {
        return {};
    }
    /// Moves a valid handle's light.
    void MoveTransientLight(const TransientLightHandle& handle, const Vector4& position)
    {
        if (handle.IsValid())
            handle.m_entry->m_position = position;
    }
    /// Puts out a valid handle's light; its handles become invalid.
    virtual void ReleaseLight(const TransientLightHandle& /*handle*/) {}

private:
    Vector4 m_ambientColour = kFixedAmbientColour;
};

/// Service 66: the sea and where water lies. The sea is a plane at a fixed height; the city's
/// ground data marks water with surfaces of type 17.
class WaterSurface
{
public:
    /// The height of the sea plane.
    static constexpr float kWaterLevel = -2.0f;

    virtual ~WaterSurface() = default;
    virtual void Initialise() {}
    virtual void Update() {}
    virtual void Draw(const Matrix44&, RenderView&) {}
    virtual void Release() {}
    static float GetWaterLevel() { return kWaterLevel; }
    /// The water height at (x, z) when the ground data has water above its ground there.
    static bool GetWaterSurfaceHeightAt(float x, float z, float& height);
};

class ParticleEffectDefinition;

/// Service 123, made by the level loader: the data-driven particle effects of the level's particle
/// effect file. The least library holds no definition and starts nothing.
class ParticleEffectLibrary
{
public:
    virtual ~ParticleEffectLibrary() = default;
    /// Starts the looping effect of the id at the matrix (the null handle when it cannot).
    virtual ParticleEffectHandle StartLoopingEffect(uint32_t /*effectId*/, const Matrix44& /*at*/) { return {}; }
    /// Starts the one-shot effect of the id at the matrix (the null handle when it cannot).
    virtual ParticleEffectHandle StartOneShotEffect(uint32_t /*effectId*/, const Matrix44& /*at*/) { return {}; }
    /// Moves a running effect; false for a handle that is not valid.
    virtual bool SetEffectTransform(const ParticleEffectHandle& /*handle*/, const Matrix44& /*at*/) { return false; }
    /// Stops emitting (what was emitted lives on) and clears the handle; false when not valid.
    virtual bool StopEffect(ParticleEffectHandle& /*handle*/) { return false; }
    /// Ends the effect at once and clears the handle.
    virtual void KillEffect(ParticleEffectHandle& /*handle*/) {}
    /// The definition of the id, or null.
    virtual const ParticleEffectDefinition* FindEffect(uint32_t /*effectId*/) const { return nullptr; }
    virtual void CreateParticlePool() {}
    /// The receiver of the particle effect archive's chunks, or null.
    virtual ChunkResource* GetChunkReceiver() { return nullptr; }
    virtual void Update() {}
    virtual void Draw(const Matrix44&, RenderView&) {}
};

/// Service 124: the looping effects placed in the city, kept running near the camera.
class WorldParticleEmitters
{
public:
    virtual ~WorldParticleEmitters() = default;
    virtual void Update() {}
};

/// Service 122.
class TrafficLightLamps
{
public:
    virtual ~TrafficLightLamps() = default;
    virtual void CreateBuffer() {}
    virtual void Update() {}
    virtual void Draw(RenderView&) {}
};

/// Service 121.
class LampAndTreeSprites
{
public:
    virtual ~LampAndTreeSprites() = default;
    virtual void CreateBuffers() {}
    /// Gives the buffers back (the in-game state's exit, before the service goes).
    virtual void ReleaseBuffers() {}
    /// The current mood's opacities, lamp sizes and substance.
    virtual void SetMoodValues(const LightingSettings& /*mood*/) {}
    virtual void Draw(RenderView& /*view*/) {}
};

/// Service 172; its mission kind owner is its second role.
class MissionSystem
{
public:
    virtual ~MissionSystem() = default;
    virtual SpoolKindOwner* GetSpoolKindOwner() { return &m_owner; }
    /// A new mission slot's chunk interface for the Mission kind's loader (null: none), and its
    /// return when the loader goes.
    virtual ChunkInterface* CreateChunkResource() { return nullptr; }
    virtual void ReleaseChunkResource(ChunkInterface* /*chunk*/) {}
    /// The "EM__" receiver the Mission kind's loaders list first: each loader's chunk interface
    /// comes from CreateChunkResource and goes back through ReleaseChunkResource (null: none).
    virtual ChunkResource* GetChunkReceiver() { return nullptr; }
    virtual void ActivateAll() {}
    virtual void DeactivateAll() {}
    virtual void Update() {}
    /// The missions' opening pass as the world starts, once their instances are placed: their
    /// nodes run once, so what their start opens is asked for before play begins.
    virtual void RunOpeningPass() {}
    /// The missions' time factor (below 1: slowed time).
    virtual float GetTimeFactor() const { return 1.0f; }
    /// The missions' own drawing into the game view: none until missions draw.
    virtual void Draw(RenderView& /*view*/) {}
    /// The loaded missions of an id: activation (true when one was found), its active flag,
    /// deactivation, and activation again (deactivating first, keeping the animation, when asked).
    virtual bool ActivateMission(int32_t /*id*/) { return false; }
    virtual bool IsMissionActive(int32_t /*id*/) const { return false; }
    virtual void DeactivateMission(int32_t /*id*/, bool /*keepAnimation*/) {}
    virtual bool ReactivateMission(int32_t /*id*/, bool /*resetTracker*/, bool /*deactivateFirst*/) { return false; }
    /// True while mission nodes or instance updates run: what would unload a mission waits for them.
    virtual bool IsRunningMissionCode() const { return false; }
    /// The slots: their count, the mission of a slot when loaded and active, the first loaded and
    /// active mission of an id.
    virtual int32_t GetMissionCount() const { return 0; }
    virtual MissionInstance* GetActiveMission(int32_t /*slot*/) const { return nullptr; }
    virtual MissionInstance* FindActiveMission(int32_t /*id*/) const { return nullptr; }

private:
    SpoolKindOwner m_owner;
};

/// The mission entities followed by the streaming areas.
class MissionEntityTracker
{
public:
    virtual ~MissionEntityTracker() = default;
    virtual void Update() {}
    virtual void ReleaseAll() {}
    /// Keeps an entity whose streaming area could not complete, to try it again later.
    virtual void AddPendingObject(MissionEntityStreamingOps* /*entity*/) {}
    /// Removes the entity from every list of the tracker (its streaming area is released).
    virtual void RemoveObject(MissionEntityStreamingOps* /*entity*/) {}
    /// A mission starts: held objects out of use are disposed of, area objects forgotten when asked.
    virtual void OnMissionStarting(bool /*clearAreaObjects*/) {}
    /// Drops the area objects of a mission (and those of none, -1).
    virtual void RemoveMissionAreaObjects(int32_t /*missionId*/) {}
    /// Lets go of the vehicle spawned for a mission, and of the vehicle model requested for one.
    virtual void ReleaseHeldVehicle() {}
    virtual void ReleaseHeldVehicleModel() {}
    /// An instance waits for its world object: asked to make it every step until it is made; a
    /// blocking one holds its mission's start back meanwhile. Removed when it goes.
    virtual void AddPendingInstance(EntityInstance* /*instance*/, bool /*blocking*/) {}
    virtual void RemovePendingInstance(EntityInstance* /*instance*/) {}
    /// Whether a blocking instance still waits for its world object.
    virtual bool HasBlockingPending() { return false; }
    /// Keeps a world object whose instance has gone until it is disposed of; false when the tracker
    /// cannot hold it (the object then goes with its instance).
    virtual bool KeepObject(MissionEntityStreamingOps* /*object*/) { return false; }

    /// The tracker (never null).
    static MissionEntityTracker& Get();
    /// Puts `tracker` in place (null: the least one again).
    static void Set(MissionEntityTracker* tracker);
};

/// The uses of mission AI behaviours left in this step (at most 64).
void ResetMissionAiBudget();
int32_t GetMissionAiBudget();

class HudScreen;

/// Service 181: the mission objectives the player sees (radar blips and the markers above them in
/// the world) and the mission objects the player may aim at. The missions' blip manager answers it;
/// this least one keeps nothing.
class BlipManagerService
{
public:
    /// The target lists by kind: characters, actor bodies, props and gadgets, a spawned police unit.
    enum ETargetKind : int32_t
    {
        ETargetKind_Character = 9,
        ETargetKind_ActorBody = 10,
        ETargetKind_Prop = 11,
        ETargetKind_PoliceUnit = 12,
    };

    virtual ~BlipManagerService() = default;
    virtual void Initialise() {}
    /// The radar elements of every blip and marker, submitted to the HUD screen (each HUD frame).
    virtual void EmitBlips(HudScreen& /*screen*/) {}
    /// The world markers of the blips and the marker list, drawn into the game view.
    virtual void DrawWorldMarkers(RenderView& /*view*/) {}
    /// The aimable entries of target list 0-3 (kinds 9-12 in order).
    virtual uint32_t GetTargetCount(int32_t /*list*/) const { return 0; }
    virtual TargetableObject* GetTarget(int32_t /*list*/, uint32_t /*n*/) { return nullptr; }
    /// Puts the object on the target list of its kind (a full list keeps what it has) and takes it
    /// off again; the targetable form is what the aim reads, when the object has one.
    virtual void AddTarget(int32_t /*kind*/, const void* /*object*/, TargetableObject* /*targetable*/ = nullptr) {}
    virtual void RemoveTarget(int32_t /*kind*/, const void* /*object*/) {}
};

class PickupInstance;

/// Service 186: the pickups that lie in the world. The missions' collectables manager answers it;
/// this least one puts nothing down.
class CollectablesManagerService
{
public:
    virtual ~CollectablesManagerService() = default;
    /// No pickup camera, no progress text, the spin and the glow at their start (play starts).
    virtual void Reset() {}
    /// One world step.
    virtual void Update() {}
    /// The pickups' drawing into the game view.
    virtual void Draw(RenderView& /*view*/) {}
    /// A pickup of the kind placed by the matrix (row 3 its position), with its value (health, or
    /// clips of a weapon) and its time (an owner's respawn seconds, 0 none; without an owner it lies
    /// for a minute); as a prop when asked. Answers its spatial handle, null when none was added.
    virtual ActiveEntityHandle Spawn(const Matrix44& /*matrix*/, int32_t /*kind*/, float /*value*/, float /*time*/,
                                     bool /*asProp*/, PickupInstance* /*owner*/)
    {
        return {};
    }
    /// Removes the first pickup the instance owns.
    virtual void RemoveForOwner(const PickupInstance* /*owner*/) {}
    /// Where the first pickup the instance owns lies; the zero vector when it owns none.
    virtual Vector4 GetPositionForOwner(const PickupInstance* /*owner*/) const { return Vector4{0.0f, 0.0f, 0.0f, 0.0f}; }
    /// Every pickup without an owner goes at the next update (the player respawns).
    virtual void ExpireDroppedPickups() {}
};

/// The game camera, made for a stretch of play.
class Camera
{
public:
    /// The least camera's horizontal field of view, radians.
    static constexpr float kDefaultFieldOfView = 1.2f;
    /// The least camera stands this high above the level's start position (metres) and looks west
    /// along the street the start lies on, this much down (metres of drop per metre ahead).
    static constexpr float kFixedHeight = 6.0f;
    static constexpr float kFixedDownSlope = 0.08f;

    virtual ~Camera() = default;
    /// One world step.
    virtual void Update() {}
    /// Once per drawn frame: puts the view where the camera is (aspect, field of view, matrix).
    virtual void ApplyToView(RenderView& view);
    /// Settles the camera after the player was moved: no mode, no blend (and no sway with
    /// `clearSway`).
    virtual void Reset(bool /*clearSway*/) {}
    /// Takes the active mode's matrix at once.
    virtual void RefreshMatrix() {}
    /// Where the listener stands (the active mode's matrix) and, when the camera follows a target,
    /// the target's velocity; false when the camera has no mode.
    virtual bool GetListener(Matrix44& matrix, Vector4& targetVelocity, bool& followsTarget) const;
    /// Camera-to-world: rows 0-2 the axes, row 3 the eye. The least camera's is fixed above the
    /// level's start position (the origin without a level list).
    virtual Matrix44 GetMatrix() const;
    virtual float GetFieldOfView() const { return kDefaultFieldOfView; }
    /// Non-zero while a camera override mode is active.
    virtual int32_t GetOverrideMode() const { return 0; }
    /// Installs (or with null removes) a mode that takes precedence, blending in over `blendSteps`;
    /// the least camera has no modes and ignores it.
    virtual void SetOverrideMode(CameraMode* /*mode*/, uint32_t /*blendSteps*/) {}
    /// The zoom: the view's scale (1 unchanged); the least camera ignores it.
    virtual void SetViewScale(float /*scale*/) {}
    /// A crash of the player's vehicle: a short shake, with `flash` a slowed white flash of the
    /// duration, with `rumble` the pad's shake.
    virtual void StartImpactShake(int32_t /*flash*/, float /*amplitude*/, float /*duration*/, float /*rumble*/) {}
    /// The motion blur amount and field-of-view adjustment missions set, and the switch of the blur;
    /// the least camera ignores them.
    virtual void SetMotionBlur(float /*amount*/, float /*fieldOfViewAdjustment*/) {}
    virtual void SetMotionBlurEnabled(bool /*enabled*/) {}
    /// A scripted blast: the shake weakened by the distance to the position (none: at full).
    virtual void StartBlastShake(const Vector4* /*position*/, float /*amplitude*/, float /*duration*/, bool /*rumble*/)
    {
    }
    /// The shake of an explosion at the position (none: at full), with a flash when it is in view.
    virtual void StartExplosionShake(bool /*flash*/, const Vector4* /*position*/, float /*amplitude*/, bool /*rumble*/,
                                     float /*duration*/)
    {
    }
};

/// Makes the camera (the current one) through the camera factory.
Camera* CreateCamera();
void DestroyCamera();
Camera* GetCurrentCamera();
using CameraFactory = Camera* (*)();
using CameraRelease = void (*)();
/// Null: the least camera. `release` (when given) runs after the factory's camera is deleted.
void SetCameraFactory(CameraFactory factory, CameraRelease release = nullptr);

/// The mouse movement the input layer adds up between world steps, both axes.
void ClearMouseMotion();

TAMSOL_SERVICE_TYPE(EWorldService_BlipManager, BlipManagerService);
TAMSOL_SERVICE_TYPE(EWorldService_CollectablesManager, CollectablesManagerService);
TAMSOL_SERVICE_TYPE(EWorldService_LampAndTreeSprites, LampAndTreeSprites);
TAMSOL_SERVICE_TYPE(EWorldService_LightGatherer, LightGatherer);
TAMSOL_SERVICE_TYPE(EWorldService_MissionSystem, MissionSystem);
TAMSOL_SERVICE_TYPE(EWorldService_MissionTimer, MissionTimer);
TAMSOL_SERVICE_TYPE(EWorldService_ParticleEffectLibrary, ParticleEffectLibrary);
TAMSOL_SERVICE_TYPE(EWorldService_TimeOfDay, TimeOfDay);
TAMSOL_SERVICE_TYPE(EWorldService_TrafficLightLamps, TrafficLightLamps);
TAMSOL_SERVICE_TYPE(EWorldService_VisualEffectsManager, VisualEffectsManager);
TAMSOL_SERVICE_TYPE(EWorldService_WaterSurface, WaterSurface);
TAMSOL_SERVICE_TYPE(EWorldService_WorldParticleEmitters, WorldParticleEmitters);
