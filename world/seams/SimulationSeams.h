#pragma once

#include "core/app/seams/VehicleProvider.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/WeaponFire.h"
#include "control/input/InputActionDomain.h"
#include "core/input/InputBinding.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include "core/maths/PositionedObject.h"
#include "world/TrafficModelList.h"

#include <array>
#include <cstdint>

class PhysicsBody;
class RenderView;
class RoadNetwork;
class TargetableObject;
class VehicleBody;
struct TargetRef;

// The services the in-game state creates and steps, as the world frame reaches them by number.
// Each class here is also the service's least behaviour until its own code lands: it does nothing,
// and the in-game state runs with it in the table. Their full behaviour belongs to the characters,
// population, pursuit, effects, static world and weapons code.

/// Service 27 as the session reaches it: the animation runtime, which makes the other animation
/// services (the clip set manager, 25, among them) when it starts and destroys them when it shuts
/// down. The characters' animation code provides it.
class AnimationService
{
public:
    virtual ~AnimationService() = default;
    virtual void Initialise() = 0;
    virtual void Shutdown() = 0;
};

/// The characters of the level, stepped at 30 Hz and drawn. Service 114; the characters' manager
/// is the one.
class CharacterManagerService
{
public:
    virtual ~CharacterManagerService() = default;
    virtual void Initialise() = 0;
    virtual void Update() = 0;
    virtual void Draw(RenderView&) = 0;
};

/// What the player's controller tells the cameras each step: the look input and the aim flags.
struct PlayerLookState
{
    float m_lookX = 0.0f;
    bool m_aiming = false;
    bool m_freeAim = false;
    bool m_targetHeld = false;
    bool m_freeAimMode = false;
    /// The kind of the character's target reference (-1 for none) and its point.
    int32_t m_targetKind = -1;
    Vector4 m_targetPoint{0.0f, 0.0f, 0.0f, 1.0f};
};

/// The player's weapons as the cameras and missions reach them: what is owned, with how much
/// ammunition, and the operations that take weapons away and give them back. The player's
/// controller answers it over its inventory.
class PlayerWeaponStore
{
public:
    virtual ~PlayerWeaponStore() = default;
    virtual bool Owns(int32_t type) const = 0;
    /// The ammunition of the owned weapon of the type (0 when none is owned).
    virtual int32_t GetAmmunition(int32_t type) const = 0;
    virtual bool IsUnlimited(int32_t type) const = 0;
    /// Every weapon goes.
    virtual void Clear() = 0;
    /// A weapon of the type with the clips (clips are added when one is owned already).
    virtual void AddWeapon(int32_t type, int32_t clips, bool unlimited) = 0;
    /// The owned weapon of the type (made when missing) takes the ammunition and the flag.
    virtual void Restore(int32_t type, int32_t ammunition, bool unlimited) = 0;
    /// The weapon of the type (made when missing) gains the rounds.
    virtual void GiveAmmo(int32_t type, int32_t rounds) = 0;
    /// When the owned weapon of the type ranks at least as high as every other owned one, the best
    /// usable weapon is chosen (forced) and taken in hand; false when nothing was taken in hand.
    virtual bool SelectBestWhenHighest(int32_t /*type*/) { return false; }
    /// When the owned weapon of the type ranks at least as high as the current one, the first
    /// usable weapon is chosen and becomes the current one; false when the current one stayed.
    virtual bool SelectWhenRanksAtLeastCurrent(int32_t /*type*/) { return false; }
};

/// The player object as the world frame reaches it: its character, its place and its step. The
/// human player (made above the world frame) is one; the least one has no character and stands at
/// the origin.
class PlayerObject : public PositionedObject
{
public:
    virtual ~PlayerObject() = default;
    virtual CharacterInterface* GetCharacter() { return nullptr; }
    /// The player's controls act (cut scenes and scripted moves take them away).
    virtual bool IsControlEnabled() const { return true; }
    /// Gives the player's controls back, or takes them away (a countdown, a cut scene).
    virtual void EnableControl() {}
    virtual void DisableControl() {}
    /// The controller's input starts afresh: what is held now counts only after its release.
    virtual void ResetControllerInput() {}
    virtual float GetStartingHealth() const { return 1.0f; }
    virtual void Update() {}
    virtual void SetMatrix(const Matrix44&) {}
    /// The player is put back near its last safe place (a slide that does not end).
    virtual void RequestRecovery() {}
    /// The controller's look input and aim flags (none without a controller).
    virtual PlayerLookState GetLookState() const { return {}; }
    /// The current weapon of the player's inventory, or null (none without a controller).
    virtual const Weapon* GetCurrentWeapon() const { return nullptr; }
    /// The player's weapons (none without a controller).
    virtual PlayerWeaponStore* GetWeaponStore() { return nullptr; }
    void GetPosition(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
};

/// One character the on-foot AI tracks (its behaviour records live with the AI).
struct FootCharacterRecord;

/// The on-foot AI of the police officers who are out of their vehicles: one global object that
/// the in-game state initialises and steps, and that the police hand their officers to. The
/// on-foot AI (ai/population/onfoot) installs itself here; this least one tracks nobody.
class FootCharacterAi
{
public:
    virtual ~FootCharacterAi() = default;
    /// Empties everything and seeds the generator from the time since `startCounter` (the
    /// performance counter read when the game started).
    virtual void Initialise(int64_t /*startCounter*/) {}
    /// Forgets every group, record and obstacle.
    virtual void Reset() {}
    /// One world step: works only on steps of phase 0; `eraNow` when the era is "Now".
    virtual void Update(uint32_t /*stepPhase*/, bool /*eraNow*/) {}

    /// The record of an untracked character (made while fewer than 48 are held) or of one alone;
    /// a character in a group leaves it and gets none.
    virtual FootCharacterRecord* Track(CharacterInterface* /*character*/) { return nullptr; }
    /// Finds or makes the record and keeps the character on foot.
    virtual FootCharacterRecord* TrackAndActivate(CharacterInterface* /*character*/) { return nullptr; }
    /// Finds or makes the record and sends the character to board the seat.
    virtual FootCharacterRecord* SetVehicleSeat(CharacterInterface* /*character*/, VehicleBody* /*vehicle*/,
                                                int32_t /*seat*/)
    {
        return nullptr;
    }
    virtual void RemoveCharacter(CharacterInterface* /*character*/) {}
    /// Puts the character into the group round the target (made when needed); false when refused.
    virtual bool AssignToGroup(CharacterInterface* /*character*/, TargetableObject* /*target*/) { return false; }
    /// Puts the character into the group gathering at the point; false when refused.
    virtual bool AssignToPositionGroup(CharacterInterface* /*character*/, const Vector4& /*point*/) { return false; }
    virtual void DisbandTargetGroup(TargetableObject* /*target*/) {}
    /// Everyone boarding the vehicle stays on foot instead.
    virtual void CancelBoarding(VehicleBody* /*vehicle*/) {}
    virtual void ClearCharacterFlag(CharacterInterface* /*character*/) {}
    /// The record's weapon becomes one of the definition (999 rounds, unlimited).
    virtual void GiveWeapon(CharacterInterface* /*character*/, int32_t /*definition*/) {}
    /// Whether a tracked character stands within the squared radius of the point.
    virtual bool HasTrackedCharacterNear(const Vector4& /*point*/, float /*squaredRadius*/) const { return false; }

    /// The shared object (never null).
    static FootCharacterAi& Shared();
    /// Puts `ai` in the shared object's place (null: the least one again).
    static void SetShared(FootCharacterAi* ai);
};

/// Service 42 as the world frame reaches it: the ambient traffic (ai/population/traffic), made by
/// CreateTrafficPopulation. `Setup` configures it, `SpawnAgents` runs its spawner, a channel is
/// category 0 (moving) or 1 (parked).
class TrafficPopulationService
{
public:
    virtual ~TrafficPopulationService() = default;
    /// Set-up: the seed, the network, the nine category limits and the four radii.
    virtual void Setup(uint32_t /*seed*/, RoadNetwork*, const int32_t* /*limits9*/, const float* /*radii4*/) {}
    virtual void SpawnAgents(const TrafficModelList&, const TrafficModelList&) {}
    virtual void Update(const TrafficModelList&, const TrafficModelList&, RoadNetwork*) {}
    virtual void Draw(RenderView&) {}
    /// Channel 0 or 1 of the spawning.
    virtual void SetChannelEnabled(int /*channel*/, bool) {}
    virtual void SetSpawnInterval(int /*channel*/, float /*seconds*/) {}

    // What the vehicle system asks of the traffic about models and vehicles.
    static constexpr uint32_t kNoModel = 201;
    /// Agents of any of the nine categories that have the model.
    virtual int32_t CountAgentsWithModel(uint32_t /*model*/) const { return 0; }
    virtual bool HasNoAgentsWithModel(uint32_t /*model*/) const { return true; }
    virtual void RemoveAgentsWithModel(uint32_t /*model*/) {}
    /// The model the traffic wants for its next vehicle, or 201.
    virtual uint32_t ChooseNextModel() { return kNoModel; }
    /// Takes the agent that drives the vehicle off the road (the vehicle system retires it).
    virtual void RemoveAgentOfVehicle(VehicleBody* /*vehicle*/) {}

    // What the proximity list gathers: the agents and the occupant records.
    virtual uint32_t GetAgentCount() const { return 0; }
    virtual TargetableObject* GetAgent(uint32_t /*n*/) { return nullptr; }
    virtual uint32_t GetOccupantCount() const { return 0; }
    virtual TargetableObject* GetOccupant(uint32_t /*n*/) { return nullptr; }
};

/// Makes service 42 and sets it up; null when it cannot be made.
TrafficPopulationService* CreateTrafficPopulation(uint32_t seed, RoadNetwork* network, const int32_t* limits9,
                                                  const float* radii4);
void DestroyTrafficPopulation();

/// How much each character type is in use where the camera sees it: the summed camera scores of
/// the characters wearing it (a type nobody wears scores 0). The character roster gives up the
/// resident model that scores least.
class CharacterTypeDemand
{
public:
    /// Every type id the roster knows lies below this.
    static constexpr int32_t kTypeCount = 206;

    /// Adds to the type's score; a type outside the roster's ids is ignored.
    void Add(int32_t type, float score)
    {
        if (type >= 0 && type < kTypeCount)
            m_scores[type] += score;
    }
    float GetScore(int32_t type) const { return type >= 0 && type < kTypeCount ? m_scores[type] : 0.0f; }

private:
    float m_scores[kTypeCount] = {};
};

/// Service 39.
class PedestrianManager
{
public:
    virtual ~PedestrianManager() = default;
    virtual void Initialise() {}
    virtual void Update() {}
    /// Clamped to [0, 1].
    virtual void SetDensity(float) {}
    virtual void Draw(RenderView&) {}
    /// Copies the pedestrians present (at most 32) to `out`; answers how many.
    virtual uint32_t CopyPedestrians(TargetableObject** /*out32*/) const { return 0; }
    /// Gunfire or another fright at a point; a character shot by another; an explosion.
    virtual void ReportIncident(const Vector4& /*point*/) {}
    virtual void ReportShot(CharacterInterface* /*victim*/, CharacterInterface* /*shooter*/) {}
    virtual void ReportBlast(const Vector4& /*point*/) {}
    /// A moving physics body knocked the character over; `point` is where the body was.
    virtual void NotifyBumped(CharacterInterface* /*character*/, const PhysicsBody* /*body*/, const Vector4& /*point*/)
    {
    }
    // What the traffic asks of the pedestrians for the drivers it seats and puts out: each answers
    // whether it was done (nothing is done while there are no pedestrians).
    virtual bool HandOverCharacter(CharacterInterface* /*character*/) { return false; }
    virtual bool RemoveCharacter(CharacterInterface* /*character*/) { return false; }
    virtual bool RemoveOnePedestrian() { return false; }
    virtual bool ReleaseAll() { return false; }
    virtual bool BurstSpawn(float /*radius*/) { return false; }
    /// Whether a pedestrian path lies within a character's reach of the point.
    virtual bool IsNearPedestrianPath(const Vector4& /*position*/) const { return false; }
    /// Adds the camera scores of the characters it walks and holds to their types.
    virtual void AccumulateTypeDemand(CharacterTypeDemand& /*demand*/) const {}
    /// The manager's generator's next float in [0, 1).
    virtual float DrawUnitFloat() { return 0.0f; }
    /// Whether a pedestrian's character stands within the squared radius of the point.
    virtual bool HasCharacterNear(const Vector4& /*point*/, float /*squaredRadius*/) const { return false; }
};

/// What put an object on the hazard roster.
enum EHazardKind : int32_t
{
    EHazardKind_Player = 0,
    EHazardKind_Character = 1,
    EHazardKind_Vehicle = 2,
    EHazardKind_MissionObject = 3,
    EHazardKind_Count = 4
};

/// One roster entry: the kind and the object, which the roster does not own.
struct HazardEntry
{
    int32_t m_kind = EHazardKind_Player;
    PositionedObject* m_object = nullptr;

    bool operator==(const HazardEntry&) const = default;
};

/// Byte k non-zero selects kind k.
using HazardKindMask = std::array<uint8_t, EHazardKind_Count>;

/// Service 112: the moving objects other road users keep clear of, at most 256, in the order they
/// came. Registrants withdraw their entry before the object goes; the roster never checks.
class HazardRegistry
{
public:
    static constexpr uint32_t kCapacity = 256;

    virtual ~HazardRegistry() = default;
    /// Adds the entry at the back unless the roster is full or holds an equal entry.
    virtual void Register(const HazardEntry& entry) = 0;
    /// Removes every entry equal to the given one.
    virtual void Unregister(const HazardEntry& entry) = 0;
    /// Fewer than 256 entries are held.
    virtual bool HasRoom() const = 0;
    /// An object of a selected kind touches the volume a body of the radius sweeps from the origin
    /// along the unit direction at the speed for the time span, within the height tolerance.
    virtual bool QuerySweep(const Vector4& origin, const Vector4& direction, float speed, float radius,
                            float heightTolerance, float timeSpan, const HazardKindMask& kinds) const = 0;
    /// Writes the objects of selected kinds strictly inside the height window about y and within the
    /// squared radius of (x, z) across, in roster order, at most `capacity`; answers how many. The w
    /// coordinate is not read.
    virtual int32_t GatherNear(float x, float y, float z, float w, float squaredRadius, float heightWindow,
                               const HazardKindMask& kinds, PositionedObject** out, int32_t capacity) const = 0;
};

class AiControlRecord;
class VehicleAi;

/// Service 43: what the world frame and the control records ask of the vehicle AI manager.
class VehicleAiManager
{
public:
    virtual ~VehicleAiManager() = default;
    virtual void Reset() {}
    virtual void Update() {}
    /// A record went from its character to its proxy, or back.
    virtual void OnControlLeftCharacter(AiControlRecord* /*record*/, int32_t /*channel*/) {}
    virtual void OnControlReturnedToCharacter(AiControlRecord* /*record*/, int32_t /*channel*/) {}
    /// The AI driving a registered record, or null.
    virtual VehicleAi* FindAiOfVehicle(const AiControlRecord* /*record*/, int32_t /*channel*/) const { return nullptr; }
    /// The n-th vehicle the AI drives for a character in channels 0-2 (where it is and how it
    /// moves); false past the last.
    virtual bool GetDrivenVehicle(uint32_t /*n*/, Vector4& /*position*/, Vector4& /*velocity*/) const { return false; }
    /// The map markers of the registered vehicles for this frame; answers how many.
    virtual uint32_t SubmitHudMarkers() { return 0; }
};

/// How a police unit is placed: where, moving how, facing which way (radians), armed (it fires
/// without the bystander checks), keeping the given point rather than rising 20 m above it, on the
/// ground (no bobbing, tilt or yaw wobble), and whether a crash may end in an explosion.
struct PoliceUnitStart
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_heading = 0.0f;
    bool m_armed = false;
    bool m_keepPosition = false;
    bool m_grounded = false;
    bool m_explodes = true;
};

/// One police unit of the response.
class PoliceUnit
{
public:
    virtual ~PoliceUnit() = default;
    virtual void EmitLight(RenderView&) {}
    /// Places the unit with its three props, its gun and its rotor sound.
    virtual void Start(const PoliceUnitStart& /*start*/) {}
    // What its controller writes every world step, in this order: goal, wanted velocity and
    // heading, then Tick and Engage when there is a target, then Update.
    virtual void SetGoal(float /*x*/, float /*y*/, float /*z*/) {}
    virtual void SetWantedVelocity(const Vector4& /*velocity*/) {}
    virtual void SetCommandedHeading(float /*heading*/) {}
    virtual void Tick() {}
    virtual void Engage(CharacterInterface* /*target*/) {}
    virtual void Update() {}
    /// Whether a burst may start at the target.
    virtual bool CanTarget(const CharacterInterface* /*target*/) const { return false; }
    /// 0 to 1; 1 once crashing.
    virtual float GetDamage() const { return 0.0f; }
    virtual bool IsCrashing() const { return false; }
    virtual bool IsDestroyed() const { return false; }
    /// The unit as others follow it (a control record's placed object), or null.
    virtual PositionedObject* GetPositionedObject() { return nullptr; }
    /// The point it was started at, raised as its first goal was.
    virtual Vector4 GetHome() const { return Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    /// Options a mission's control node sets.
    virtual void SetFireEnabled(bool /*enabled*/) {}
    virtual void SetVulnerability(float /*vulnerability*/) {}
};

/// Service 44.
class PoliceResponse
{
public:
    virtual ~PoliceResponse() = default;
    virtual void Update(RoadNetwork*) {}
    virtual void OnPlayerDead() {}
    virtual void OnPlayerOutOfPlay() {}
    /// The zone value at a position (above 0: a special area). Least: none.
    virtual float GetZoneValue(const Vector4& /*position*/, int32_t /*kind*/) const { return 0.0f; }
    virtual PoliceUnit* GetArmedUnit() { return nullptr; }
    /// The police's markers for the HUD's map of this frame; answers how many were submitted.
    virtual uint32_t SubmitHudMarkers() { return 0; }
    /// Some offender was felonious at the last perception: the police look wider.
    virtual bool IsPoliceAlerted() const { return false; }
    /// A contact between two entities, heard once from each side.
    virtual void ReportEntityContact(void* /*entity*/, void* /*other*/, const Vector4& /*impulse*/) {}
    /// A contact between an entity and the static world.
    virtual void ReportStaticContact(void* /*entity*/, const Vector4& /*impulse*/) {}
    /// The entries of response group 0 or 1: its first list (officers) and its second (units).
    virtual uint32_t GetOfficerCount(int32_t /*group*/) const { return 0; }
    /// What a shooter did: fired a rocket or thrown shell, shot a character, a prop, a vehicle, or
    /// fired at nothing in particular (the shooter may be null).
    virtual void ReportGunfire(CharacterInterface* /*shooter*/) {}
    virtual void ReportCharacterShot(CharacterInterface* /*shooter*/, CharacterInterface* /*victim*/) {}
    virtual void ReportPropShot(CharacterInterface* /*shooter*/) {}
    virtual void ReportVehicleShot(CharacterInterface* /*shooter*/, VehicleBody* /*vehicle*/) {}
    virtual void ReportShotFired(CharacterInterface* /*shooter*/) {}
    /// A vehicle came at a pedestrian on the pavement, here.
    virtual void ReportVehicleNearPedestrian(const Vector4& /*position*/) {}
    /// A vehicle knocked the character over.
    virtual void ReportVehicleHitCharacter(VehicleBody* /*vehicle*/, CharacterInterface* /*character*/) {}
    /// The character's own attack (not a shot) hit the victim.
    virtual void ReportAttackHitCharacter(CharacterInterface* /*character*/, CharacterInterface* /*victim*/) {}
    /// The character touched a physics body.
    virtual void ReportPoliceVehicleBodyContact(CharacterInterface* /*character*/, const void* /*physicsBody*/) {}
    virtual TargetableObject* GetOfficer(int32_t /*group*/, uint32_t /*n*/) { return nullptr; }
    /// Tracks the character as an offender with its felony and felony ticks per channel; false
    /// when five are tracked and none may make room.
    virtual bool AddOffender(CharacterInterface* /*character*/, float /*felony0*/, float /*felony1*/,
                             uint16_t /*felonyTicks0*/, uint16_t /*felonyTicks1*/, bool /*priority*/)
    {
        return false;
    }
    /// The character is no longer anyone the police pursue (it leaves the world); true when it was.
    virtual bool RemoveOffender(CharacterInterface* /*character*/) { return false; }
    /// The entity goes: the police hold it no more.
    virtual void ForgetEntity(const void* /*entity*/) {}
    virtual uint32_t GetUnitCount(int32_t /*group*/) const { return 0; }
    virtual TargetableObject* GetUnit(int32_t /*group*/, uint32_t /*n*/) { return nullptr; }
    /// Holds ambient dispatch back one more (raise) or one less.
    virtual void AdjustDispatchSuppression(bool /*raise*/) {}
    /// The group's police units (the armed unit and its like, not the vehicle records).
    virtual uint32_t GetPoliceUnitCount(int32_t /*group*/) const { return 0; }
    /// Removes the group's index-th police unit; false when there is none.
    virtual bool RemovePoliceUnit(int32_t /*group*/, uint32_t /*index*/) { return false; }
    /// An officer on foot of group 0 at the position, facing the heading; false when none was made.
    virtual bool AddOfficerOnFoot(const Vector4& /*position*/, float /*heading*/) { return false; }
    /// A police vehicle of group 0 with its crew; false when none was made.
    virtual bool AddPoliceVehicle(const Vector4& /*position*/, float /*heading*/, const Vector4& /*velocity*/,
                                  int32_t /*placement*/, bool /*heavy*/)
    {
        return false;
    }
    /// What the HUD's heat meter shows of the character on channel 0: the felony of its vehicle,
    /// its own felony and the police's recognition of it, and whether it is anonymous; false, all
    /// left as they are, while the character is not tracked.
    virtual bool ReadHeatMeter(const CharacterInterface* /*character*/, float (&/*values*/)[3], bool& /*flag*/) const
    {
        return false;
    }
    /// The felony of a vehicle on the channel (its own entry, else its driver's while anonymous).
    /// Least: 0.
    virtual float GetFelony(const VehicleBody* /*vehicle*/, int32_t /*channel*/) const { return 0.0f; }
    /// The felony of a tracked offender on the channel. Least: 0.
    virtual float GetOffenderFelony(const CharacterInterface* /*character*/, int32_t /*channel*/) const { return 0.0f; }
    /// Sets a tracked offender's felony on the channel. Least: nothing.
    virtual void SetFelony(CharacterInterface* /*character*/, float /*value*/, int32_t /*channel*/) {}
    /// Gives the vehicle a felony on the channel (0 takes its entry away). Least: nothing.
    virtual void SetVehicleFelony(VehicleBody* /*vehicle*/, float /*value*/, int32_t /*channel*/) {}
    /// Whether the police pursue or still search for the character on the channel. Least: no.
    virtual bool IsPursued(const CharacterInterface* /*character*/, int32_t /*channel*/) const { return false; }
    /// How many members of the response group stand within the radius of the position. Least: 0.
    virtual uint32_t CountMembersNear(int32_t /*group*/, const Vector4& /*position*/, float /*radius*/) const
    {
        return 0;
    }
};

/// Raised while the police response is being destroyed, so police code skips its callbacks.
bool IsPoliceShuttingDown();
void SetPoliceShuttingDown(bool value);

/// Service 170.
class AiBehaviourManager
{
public:
    virtual ~AiBehaviourManager() = default;
};

/// The vehicles missions own, each with its owner: offered for entry while listed. Service 173.
/// What lower code calls; the missions' own provider is made by the vehicle AI manager's library,
/// and without it nothing is listed.
class MissionVehicleProvider : public VehicleProvider
{
public:
    static constexpr uint32_t kMaxEntries = 32;

    /// Appends an entry of the vehicle and its owner (a vehicle may be listed more than once);
    /// false, nothing added, when all entries are taken.
    virtual bool Add(VehicleBody* /*vehicle*/, const void* /*owner*/) { return false; }
    /// Removes every entry of the vehicle; false when none was listed.
    virtual bool Remove(VehicleBody* /*vehicle*/) { return false; }
    /// Removes every entry, newest first.
    virtual void Clear() {}
    /// The owner of the oldest entry of the vehicle, or null.
    virtual const void* FindOwner(const VehicleBody* /*vehicle*/) const { return nullptr; }
    float GetMaxHeightDifference() const override { return kEntryHeightTolerance; }
    float GetEntryReach() const override { return kDefaultEntryReach; }
    uint32_t GetCount() const override { return 0; }
    VehicleBody* GetVehicle(uint32_t /*index*/) const override { return nullptr; }
    VehicleBody* FindNearestEnterable(const CharacterInterface* /*character*/, float /*radius*/,
                                      float /*maxSpeed*/) override
    {
        return nullptr;
    }
    void TakeVehicle(VehicleBody* /*vehicle*/) override {}
    void ReleaseVehicle(VehicleBody*& /*vehicle*/) override {}
};

/// Every source of vehicles that characters may take, behind one provider: the traffic's first,
/// then the missions', then the police's. Service 111.
class AllVehiclesProvider : public VehicleProvider
{
public:
    float GetMaxHeightDifference() const override { return kEntryHeightTolerance; }
    /// The smallest of the sources' reaches.
    float GetEntryReach() const override;
    uint32_t GetCount() const override;
    VehicleBody* GetVehicle(uint32_t index) const override;
    VehicleBody* FindNearestEnterable(const CharacterInterface* character, float radius, float maxSpeed) override;
    void TakeVehicle(VehicleBody* vehicle) override;
    void ReleaseVehicle(VehicleBody*& vehicle) override;
};
/// The nearest of a provider's vehicles within the reach (strictly), slower than the speed and no
/// more than the height difference above or below the character; of equal distances the lower
/// index. Null for none.
VehicleBody* FindEnterableVehicle(const VehicleProvider& provider, const PositionedObject& character, float reach,
                                  float maxSpeed, float maxHeightDifference);
/// Makes service 111 and keeps it (on entering the game world), and lets it go (on leaving).
void CreateVehicleProvider();
void ReleaseVehicleProvider();
/// Service 111 while the game world is up, else null.
AllVehiclesProvider* GetVehicleProvider();

// Service 107 is the WeaponDefinitions of vehicle_use/weapons/WeaponDefinitions.h, which declares its
// slot; service 108 is the WeaponFire of core/app/seams/WeaponFire.h.

/// Service 116: what there is to aim at near a point, and the chain of registered target references
/// that are cleared when their object goes and re-pointed when a character leaves a vehicle. The
/// characters' proximity list is the one; this one hands out no references.
class ProximityListService
{
public:
    static constexpr uint32_t kRecordCount = 32;

    virtual ~ProximityListService() = default;
    /// Fills the records with the things within the radius of the point; answers how many.
    virtual uint32_t GatherNear(const Vector4& /*point*/, float /*radius*/) { return 0; }
    /// The i-th record of the last gather (null past the records).
    virtual TargetRef* Entry(uint32_t /*i*/) { return nullptr; }
    /// A new registered reference, or null when none can be had (its owner goes without).
    virtual TargetRef* NewTargetRef() { return nullptr; }
    /// Unlinks and deletes the held reference and clears the holder.
    virtual void DeleteTargetRef(TargetRef*& holder) { holder = nullptr; }
    /// Clears every registered reference of the kind that names the object.
    virtual void ClearReferencesTo(const void* /*object*/, int32_t /*kind*/) {}
    /// The character left the vehicle: the first reference to the vehicle that names the character
    /// is re-pointed to the character.
    virtual void RetargetOnVehicleExit(CharacterInterface* /*character*/, VehicleBody* /*vehicle*/) {}
};

/// Clears the registered references of the kind to the object, when the proximity list exists.
void ClearTargetReferencesTo(const void* object, int32_t kind);

TAMSOL_SERVICE_TYPE(EWorldService_AllVehiclesProvider, AllVehiclesProvider);
TAMSOL_SERVICE_TYPE(EWorldService_AnimationSystem, AnimationService);
TAMSOL_SERVICE_TYPE(EWorldService_CharacterManager, CharacterManagerService);
TAMSOL_SERVICE_TYPE(EWorldService_HazardRegistry, HazardRegistry);
TAMSOL_SERVICE_TYPE(EWorldService_MissionVehicleProvider, MissionVehicleProvider);
TAMSOL_SERVICE_TYPE(EWorldService_AiBehaviourManager, AiBehaviourManager);
TAMSOL_SERVICE_TYPE(EWorldService_PedestrianManager, PedestrianManager);
TAMSOL_SERVICE_TYPE(EWorldService_PoliceResponse, PoliceResponse);
TAMSOL_SERVICE_TYPE(EWorldService_ProximityList, ProximityListService);
TAMSOL_SERVICE_TYPE(EWorldService_TrafficPopulation, TrafficPopulationService);
TAMSOL_SERVICE_TYPE(EWorldService_VehicleAiManager, VehicleAiManager);
TAMSOL_SERVICE_TYPE(EWorldService_WeaponFire, WeaponFire);
