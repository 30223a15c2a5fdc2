#pragma once

// A mission's lasting view of one vehicle (the world object of a vehicle instance): it takes a
// vehicle from the vehicle system while the mission streaming has it in the world, and keeps what
// the mission set across the gap: placement, damage scales and tint, felony, opened doors and the
// vehicle's damage state. `MissionVehicle` adds the enable flag under which the vehicle is offered
// for entry among the missions' vehicles.
#include "core/maths/Matrix44.h"
#include "core/maths/PositionedObject.h"
#include "core/maths/Quaternion.h"
#include "core/maths/RandomGenerator.h"
#include "missions/actors/ActorModelRequest.h"
#include "missions/actors/ActorStreaming.h"
#include "missions/actors/MissionAimTargets.h"
#include "missions/actors/MissionVehicleInterfaces.h"
#include "missions/actors/OffenderInterface.h"
#include "missions/actors/VehicleFollowers.h"
#include "world/EntityInstance.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/StreamingArea.h"

#include <cstdint>

class EntityInstance;
class VehicleBody;
struct PhysicsBody;

/// What the mission sets on the vehicle and keeps across unlink and link.
struct MissionVehicleSettings
{
    float m_impactSoftness = 1.0f;
    float m_explosionSoftness = 1.0f;
    float m_impactFragility = 1.0f;
    float m_bulletSoftness = 1.0f;
    int32_t m_tint = -1;
    uint8_t m_options[3] = {};
    int32_t m_classOption = 8;
    bool m_openPart54 = false;
    bool m_openPart55 = false;
    /// What the mission set on the body itself, given to every body the vehicle links: the control
    /// mode (2 holds the vehicle), body flags added to the body's, the bulletproof glass and the
    /// ground-shadow switch.
    int32_t m_controlMode = 0;
    uint32_t m_bodyFlags = 0;
    bool m_bulletproofGlass = false;
    bool m_groundShadowSwitch = false;

    bool operator==(const MissionVehicleSettings&) const = default;
};

/// What a mission vehicle keeps of itself in the mission state snapshot, and is given back on a
/// retry.
struct MissionVehicleSavedPart
{
    float m_impactSoftness = 1.0f;
    float m_explosionSoftness = 1.0f;
    float m_impactFragility = 1.0f;
    int32_t m_tint = -1;
    uint8_t m_options[3] = {};
    int32_t m_classOption = 8;
    float m_felony = 0.0f;
    Matrix44 m_matrix = Matrix44::Identity();
};

/// The values a vehicle instance spawns its world object with.
struct MissionVehicleSpawn
{
    Matrix44 m_matrix = Matrix44::Identity();
    uint16_t m_model = 0;
    int32_t m_tick = 0;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{};
    Quaternion m_orientation = Quaternion::Identity();
    float m_speed = 0.0f;
    float m_requestX = 0.0f;
    float m_requestZ = 0.0f;
};

class MissionVehicleBase : public MissionEntityStreamingOps,
                           protected OffenderInterface,
                           protected LocatableInterface,
                           protected PositionedObject,
                           protected VehicleDamageQuery,
                           protected VehicleFrameTransform,
                           protected VehicleLampSwitch,
                           protected MissionVehicleSettingsAccess,
                           private VehicleRemovalListener
{
public:
    static constexpr int32_t kObjectType = 137;
    static constexpr uint32_t kMaxDamageState = 256;
    /// The mode value a body is given while the body-mode flag is clear.
    static constexpr int32_t kClearedBodyMode = 48;

    enum ESpawnMode : int32_t
    {
        ESpawnMode_Kept = 0,
        ESpawnMode_Area = 1,
        ESpawnMode_Never = 2,
    };
    enum EDamageMode : int32_t
    {
        EDamageMode_Capture = 1,
        EDamageMode_GiveBack = 2,
    };

    MissionVehicleBase();
    ~MissionVehicleBase() override;
    MissionVehicleBase(const MissionVehicleBase&) = delete;
    MissionVehicleBase& operator=(const MissionVehicleBase&) = delete;

    /// Takes the instance's values; the object is active and captures the damage state at the next
    /// unlink.
    void Spawn(const MissionVehicleSpawn& spawn);
    /// Once: into the world, joining the mission streaming at the kept position.
    void Enable();
    void LeaveWorld();
    /// The model is loaded at the spooler and the vehicle system does not hold it back.
    bool IsModelReady() const;
    /// The ground under the place the next link makes the vehicle at is streamed in (always, where
    /// no ground service streams it): a vehicle made over ground not yet loaded would fall through.
    bool IsGroundReady() const;
    /// Takes a vehicle from the vehicle system (after freeing one ambient vehicle when none is
    /// free); false while it stays unlinked.
    virtual bool Link();
    virtual void Unlink();
    /// The instance lets go: leaves the world when in it.
    void Release();
    /// The instance goes and releases its link to the object. The vehicle the player is in stays
    /// under the player: the tracker keeps it (with a model request of its own) and disposes of it
    /// once the player has left it; true then, and the object is the tracker's. False: the object
    /// goes with its instance.
    bool LetGoOfOwner();
    /// Whatever keeps a pointer to the object follows it and is told when it goes.
    VehicleFollowerList& GetFollowers() { return m_followers; }

    VehicleBody* GetBody() const { return m_body; }
    /// The body is being given back to the vehicle system (its occupants are put out meanwhile).
    bool IsGivingBodyBack() const { return m_givingBack; }
    bool HasBody() const { return m_body != nullptr; }
    bool IsInWorld() const { return m_membership.IsInWorld(); }
    bool IsActive() const { return m_active; }
    void SetMissionId(int32_t id) { m_missionId = id; }
    int32_t GetMissionId() const { return m_missionId; }
    uint16_t GetModel() const { return m_model; }
    void SetModelRequested(bool held) { m_requestHeld = held; }
    bool IsModelRequested() const { return m_requestHeld; }
    void SetSpawnMode(ESpawnMode mode) { m_spawnMode = mode; }
    ESpawnMode GetSpawnMode() const { return m_spawnMode; }
    void SetBodyModeFlag(bool set) { m_bodyModeFlag = set; }
    void SetOpenDoors(bool open) { m_openDoors = open; }
    void SetOptionByte(uint8_t value) { m_settings.m_options[0] = value; }
    void SetClassOption(int32_t value) { m_settings.m_classOption = value; }
    void SetUserWords(uint32_t first, uint32_t second)
    {
        m_userWords[0] = first;
        m_userWords[1] = second;
    }
    /// The instance that made the object (the follower of a character instance links here too).
    void SetOwner(EntityInstance* owner) { m_owner = owner; }
    EntityInstance* GetOwner() const { return m_owner; }
    /// A part command; parts 5, 54 and 55 are also remembered as opened.
    void OpenPart(int32_t part);
    /// Swings the linked body's part from the start to the end opening over the time (seconds); the
    /// part counts as opened (OpenPart).
    void SwingPart(int32_t part, float start, float end, float seconds);
    /// A character entered the linked body: its parts 57 and 58 open.
    void OpenEntryParts();

    // The body settings: each reaches the linked body at once and every body linked later.
    /// 2 holds the vehicle (the drive of its controls counts as zero); others let it drive.
    void SetControlMode(int32_t mode);
    /// Body flags added to the body's own.
    void SetBodyOption(uint32_t flags) override;
    void SetBulletproofGlass(bool on);
    void SetGroundShadowSwitch(bool on);

    // The settings interface.
    MissionVehicleSettings& Settings() { return m_settings; }
    const MissionVehicleSettings& Settings() const { return m_settings; }
    // MissionVehicleSettingsAccess. The base offers nothing for entry; `MissionVehicle` does.
    bool IsEnabled() const override { return false; }
    void SetEnabled(bool /*enabled*/) override {}
    void SetImpactSoftness(float value) override;
    void SetExplosionSoftness(float value) override;
    void SetBulletSoftness(float value) override;
    void SetImpactFragility(float value) override;
    /// A tint of -1 changes nothing; another reaches the linked body at once.
    void SetTint(int32_t tint) override;
    void SetSpawnOption(bool atArea) override { m_spawnMode = atArea ? ESpawnMode_Area : ESpawnMode_Kept; }

    /// The kept placement: the body's while linked.
    Vector4 GetPositionAt(int32_t tick) const;
    float GetHeadingNow() const;
    Matrix44 GetMatrixAt(int32_t tick) const;
    /// Seat or door point n in the vehicle's frame and in the world.
    Vector4 GetSeatPoint(int32_t seat) const;
    Vector4 GetWorldSeatPoint(int32_t seat, int32_t tick) const;
    float GetWidth() const;
    float GetHeight() const;
    float GetLength() const;
    float GetDamageValue() const override;
    Matrix44 IntoVehicleFrame(const Matrix44& matrix) const override;
    void SetLamps(bool on) override;
    /// Where the next link makes the vehicle (the kept position), and a new placement.
    void Place(const Vector4& position, float heading);
    void SetPlacement(const Matrix44& matrix);
    /// The part of the mission state snapshot the vehicle keeps: its settings, felony on channel 0
    /// and its matrix now.
    void SaveState(MissionVehicleSavedPart& out) const;
    /// Gives the saved part back: the settings, the felony, and the placement, where a linked body is
    /// put at once, at rest.
    void RestoreState(const MissionVehicleSavedPart& part);
    /// The vehicle is the one the player is in.
    bool IsPlayersVehicle() const;
    uint32_t GetDamageStateSize() const { return m_damageSize; }
    EDamageMode GetDamageMode() const { return m_damageMode; }
    /// The interface of a kind (Part of the entity instance interface), or null.
    void* QueryInterface(int32_t kind);

    // OffenderInterface.
    float GetFelony(int32_t channel) const override;
    void SetFelony(float value, int32_t channel) override;
    bool IsRegisteredOffender() const override { return false; }
    void AddFelony(float delta, int32_t channel) override;

    // MissionEntityStreamingOps.
    bool IsStreamingReady() override { return IsModelReady() && IsGroundReady(); }
    void ActivateStreamed() override { Link(); }
    void DeactivateStreamed() override { Unlink(); }
    bool IsStreamingBusy() override { return IsPlayersVehicle(); }
    StreamingAreaLink& GetStreamingAreaLink() override { return m_membership.GetLink(); }
    bool IsTrackedInUse() override { return IsPlayersVehicle(); }
    bool IsTrackedInWorld() const override { return IsInWorld(); }
    int32_t GetTrackedMissionId() const override { return m_missionId; }
    bool GetTrackedPosition(float& x, float& y, float& z) const override
    {
        return WritePosition(GetPosition(), x, y, z);
    }
    /// Released; an object whose instance has gone is the tracker's alone and is deleted.
    void DisposeTracked() override;

protected:
    // LocatableInterface.
    Vector4 GetPosition() const override;
    // PositionedObject.
    void GetPosition(Vector4& out) const override { out = GetPosition(); }
    void GetMatrix(Matrix44& out) const override { out = GetMatrixAt(0); }
    float GetHeading() const override { return GetHeadingNow(); }

private:
    /// Where the next link makes the vehicle: the kept position, or the streaming area's place.
    Vector4 LinkPosition() const;
    /// A vehicle of the model at the kept or the area's placement.
    VehicleBody* TakeBody();
    /// The vehicle system let the body go elsewhere: withdrawn and forgotten, its place kept.
    void OnVehicleRemoved(uint32_t key) override;
    /// Keeps the body's place for the next link.
    void KeepPlace();
    void Register();
    void Withdraw();
    /// Puts the linked body at the matrix, at rest.
    void TeleportBody(const Matrix44& matrix);
    /// Gives a newly linked body what the mission set on the body.
    void ApplyBodySettings();
    // What each linked body is given and what is taken back from it as it goes.
    void GiveFelonyToPolice();
    void TakeFelonyFromPolice();
    void ApplyMissionSettings();
    void OpenDoorsOfBody();
    void CaptureMissionSettings();
    /// Keeps a damage scale and gives it to the linked body under its limit index.
    void SetScale(float& kept, int32_t limit, float value);
    /// Takes the mission's hold and switches off a body that goes back.
    void TakeBodySettingsBack();

    EntityInstance* m_owner = nullptr;
    int32_t m_missionId = -1;
    VehicleBody* m_body = nullptr;
    bool m_active = false;
    uint16_t m_model = 0;
    bool m_requestHeld = false;
    MissionVehicleSpawn m_spawn;
    Vector4 m_keptPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float m_keptHeading = 0.0f;
    ESpawnMode m_spawnMode = ESpawnMode_Kept;
    bool m_bodyModeFlag = true;
    float m_felony[2] = {};
    MissionVehicleSettings m_settings;
    /// The body's damage value, kept while there is no body.
    float m_keptDamage = 0.0f;
    uint8_t m_damageState[kMaxDamageState] = {};
    uint32_t m_damageSize = 0;
    EDamageMode m_damageMode = EDamageMode_Capture;
    bool m_openDoors = false;
    bool m_openedPart5 = false;
    bool m_givingBack = false;
    uint32_t m_userWords[2] = {};
    RandomGenerator m_random{RandomGenerator::kDefaultSeed};
    ActorStreamingMembership m_membership;
    /// The model held for the body once the instance (and its request) has gone.
    ActorModelRequest m_keptModel{EResourceKind_Vehicle};
    VehicleFollowerList m_followers;
    /// What the aim reads of the linked body.
    MissionVehicleTarget m_aimTarget;
};

class MissionVehicle final : public MissionVehicleBase
{
public:
    MissionVehicle() = default;
    /// Withdraws the vehicle from the offer before the base gives it back.
    ~MissionVehicle() override { Unlink(); }
    MissionVehicle(const MissionVehicle&) = delete;
    MissionVehicle& operator=(const MissionVehicle&) = delete;
    bool Link() override;
    void Unlink() override;
    bool IsEnabled() const override { return m_enabled; }
    /// A change while linked offers the vehicle for entry or withdraws it; unlinked it is only kept.
    void SetEnabled(bool enabled) override;

private:
    bool m_enabled = false;
};
