#pragma once

// A mission's lasting view of one character (the world object of a character instance): it drives
// a character of the character manager only while the mission streaming has it in the world, and
// answers from what it keeps while it has none. The player's character comes the same way, with the
// human player made for it as it is linked.
#include "control/player/HumanPlayer.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/Matrix44.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/PositionedObject.h"
#include "missions/actors/ActorStreaming.h"
#include "missions/actors/CharacterAspects.h"
#include "missions/actors/MissionAimTargets.h"
#include "missions/actors/OffenderInterface.h"
#include "missions/actors/VehicleFollowers.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"
#include "world/EntityInstance.h"
#include "world/StreamingArea.h"

#include <cstdint>

class Character;
class CharacterInstance;
class MissionVehicleBase;
class PoliceResponse;
class VehicleBody;
class WeaponInventory;
struct MissionStateSnapshot;

/// What a character instance spawns its actor with.
struct CharacterActorSpawn
{
    bool m_isPlayer = false;
    uint16_t m_model = 0;
    Matrix44 m_matrix = Matrix44::Identity();
    MissionVehicleBase* m_vehicle = nullptr;
    int32_t m_seatRequest = 0;
    CharacterStepValues m_values;
    float m_health = 1.0f;
    /// The actor's copy of the instance's weapon.
    Weapon m_weapon;
};

struct MissionCharacterCapsule;

/// What a step hands the actor beside the values: the instance's weapon and the capsules of the
/// mission characters in play (its own left out).
struct CharacterStepExtras
{
    const Weapon* m_weapon = nullptr;
    const MissionCharacterCapsule* m_capsules = nullptr;
    int32_t m_capsuleCount = 0;
};

class CharacterActor final : public ActorCharacterSource,
                             public MissionEntityStreamingOps,
                             public PlayerActor,
                             protected OffenderInterface,
                             protected LocatableInterface,
                             private CharacterListener,
                             private VehicleFollower
{
public:
    static constexpr int32_t kObjectType = 136;
    /// The character manager's list of scripted characters, and the player's.
    static constexpr int32_t kScriptedList = 4;
    static constexpr int32_t kPlayerList = 0;
    enum ESpawnMode : int32_t
    {
        ESpawnMode_Kept = 0,
        ESpawnMode_Area = 2,
        ESpawnMode_Never = 3,
    };

    CharacterActor() = default;
    ~CharacterActor() override;
    CharacterActor(const CharacterActor&) = delete;
    CharacterActor& operator=(const CharacterActor&) = delete;

    /// Takes the instance's values.
    void Spawn(const CharacterActorSpawn& spawn);
    /// Once: into the world, joining the mission streaming through its vehicle, else at its place.
    void Enable();
    void LeaveWorld();
    /// The character's model is loaded at the spooler (and its vehicle's, when it sits in one).
    bool IsModelReady() const;
    /// Makes the character; false while it stays unlinked (no free character even after one
    /// pedestrian was freed).
    bool Link();
    void Unlink();
    /// The instance lets go: leaves the world.
    void Release();
    /// One character step with the instance's values, its weapon and the others' capsules.
    void Step(const CharacterStepValues& values, const CharacterStepExtras& extras = {});
    /// The weapon in the character's hand while it is linked, else the kept copy.
    Weapon GetHeldWeapon() const;
    /// The two states in which the linked character cannot be steered: knocked down (the first)
    /// and out of its own control (the second). False while unlinked.
    bool IsInFirstStoppingState() const;
    bool IsInStoppingState() const;
    /// Whether the linked character can take the point as its aim (true while unlinked).
    bool AcceptsAimAt(const Vector4& point) const;

    bool IsInWorld() const { return m_membership.IsInWorld(); }
    bool HasCharacter() const { return m_character != nullptr; }
    Character* GetLinkedCharacter() const { return m_character; }
    HumanPlayer* GetHumanPlayer() const { return m_player; }
    void SetMissionId(int32_t id) { m_missionId = id; }
    int32_t GetMissionId() const { return m_missionId; }
    void SetUserWords(uint32_t first, uint32_t second)
    {
        m_userWords[0] = first;
        m_userWords[1] = second;
    }
    void SetSpawnMode(ESpawnMode mode) { m_spawnMode = mode; }
    void SetOptionByte(uint8_t value) { m_option = value; }
    uint8_t GetOptionByte() const { return m_option; }
    void SetUnitValue(float value);
    float GetUnitValue() const { return m_unitValue; }
    /// Clamped to [0, 1.5]; the player's scaled by the player's health factor.
    void SetHealth(float health);
    float GetHealth() const;
    /// The speed of a movement type, and the four speeds.
    float GetSpeedOfType(int32_t type) const;
    void Place(const Vector4& position, float heading);
    Vector4 GetPositionAt(int32_t tick) const;
    float GetHeadingAt(int32_t tick) const;
    const CharacterStepValues& GetKept() const { return m_values; }
    /// The vehicle world object it belongs to, and the vehicle it is in.
    MissionVehicleBase* GetVehicleObject() const { return m_vehicle; }
    VehicleBody* GetVehicle() const;
    int32_t GetSeatRequest() const { return m_seatRequest; }
    bool IsOffenderRegistered() const { return m_offender; }
    void RegisterOffender();
    void UnregisterOffender();
    void* QueryInterface(int32_t kind);

    /// The mission start: health, unit value, felony, place, weapons and the time of day go into
    /// the snapshot, with the vehicle the character sits in (a mission vehicle by its instance's
    /// identity pair and its own part, a plain one by its model, set-up, handling and damage).
    void SaveState(MissionStateSnapshot& snapshot) const;
    /// A retry: puts the saved state back (the weapons only unless `keepWeapons`) and the character
    /// at the start place, at the wheel of the saved vehicle or on foot. True when nothing was saved
    /// or all came back; false when the saved mission vehicle is gone or no vehicle could be made in
    /// place of the plain one.
    bool RestoreState(MissionStateSnapshot& snapshot, bool keepWeapons);

    /// The seat and the door node of a seat request (1 -> seat 0 at node 10, ...; others seat 0 at
    /// node 0).
    static void SeatOfRequest(int32_t request, int32_t& seat, int32_t& doorNode);

    // ActorCharacterSource and PlayerActor.
    void Prepare() override {}
    CharacterInterface* GetCharacter() override;
    bool JoinStreamingArea(CharacterStreamListener& listener) override;
    void LeaveStreamingArea(CharacterStreamListener& listener) override;
    const PositionedObject& GetPlace() const override;

    // MissionEntityStreamingOps.
    bool IsStreamingReady() override { return IsModelReady(); }
    void ActivateStreamed() override { Link(); }
    void DeactivateStreamed() override { Unlink(); }
    bool IsStreamingBusy() override { return m_isPlayer; }
    StreamingAreaLink& GetStreamingAreaLink() override { return m_membership.GetLink(); }
    bool IsTrackedInUse() override { return m_active || m_isPlayer; }
    bool IsTrackedInWorld() const override { return IsInWorld(); }
    int32_t GetTrackedMissionId() const override { return m_missionId; }
    bool GetTrackedPosition(float& x, float& y, float& z) const override
    {
        return WritePosition(GetPosition(), x, y, z);
    }
    void DisposeTracked() override { Release(); }

    // OffenderInterface.
    float GetFelony(int32_t channel) const override;
    void SetFelony(float value, int32_t channel) override;
    bool IsRegisteredOffender() const override { return m_offender; }
    void AddFelony(float delta, int32_t channel) override;
    void SetOffenderFlag(bool on) override
    {
        if (on)
            RegisterOffender();
        else
            UnregisterOffender();
    }

protected:
    // LocatableInterface.
    Vector4 GetPosition() const override;

private:
    /// Answers the kept placement while no character is linked.
    class KeptPlace final : public PositionedObject
    {
    public:
        explicit KeptPlace(const CharacterActor& actor) : m_actor(actor) {}
        void GetPosition(Vector4& out) const override { out = m_actor.m_values.m_position; }
        float GetHeading() const override { return m_actor.m_values.m_heading; }

    private:
        const CharacterActor& m_actor;
    };

    void OnCharacterEvent(int32_t event, int32_t seat, int32_t value, CharacterInterface* character) override;
    /// The vehicle world object it belongs to went: forgotten.
    void OnFollowedVehicleGone(const void* vehicle) override;
    // The character's vehicle events, seen from the mission.
    MissionVehicleBase* MissionVehicleOfBody(VehicleBody* vehicle) const;
    void OnVehicleChanged(VehicleBody* vehicle);
    void OnVehicleEntered(VehicleBody* vehicle, bool entered);
    void OnVehicleLeft(VehicleBody* vehicle);
    Character* SpawnCharacter();
    /// The kept weapon when the character is to hold it drawn from its spawn, else null.
    Weapon* WeaponDrawnAtLink();
    /// A new pause before the next phrase: 300 to 599 steps.
    void RestartSpeechCountdown();
    /// Counts the pause down while the character moves with the strafe, steering or weapon-drawn
    /// flag, alive and steered; at its end the character says a phrase of category 1.
    void CountDownSpeech(const CharacterStepValues& values);
    void MakePlayer();
    void ApplyKeptSettings();
    /// The police, while they keep the linked character's felony as an offender's; else null.
    PoliceResponse* PoliceOfOffender() const;
    // The snapshot's parts.
    WeaponInventory* GetInventory() const;
    void SaveWeapons(MissionStateSnapshot& snapshot) const;
    void RestoreWeapons(const MissionStateSnapshot& snapshot);
    void SavePlainVehicle(VehicleBody& vehicle, MissionStateSnapshot& snapshot) const;
    bool RestoreMissionVehicle(const MissionStateSnapshot& snapshot);
    bool RestorePlainVehicle(MissionStateSnapshot& snapshot);
    /// At the wheel of the vehicle at once.
    void SeatAtWheel(VehicleBody& vehicle);
    /// On foot at the position, facing the heading, out of any vehicle.
    void PlaceOnFoot(const Vector4& position, float heading);

    int32_t m_missionId = -1;
    Character* m_character = nullptr;
    HumanPlayer* m_player = nullptr;
    bool m_reservedControllers = false;
    bool m_active = false;
    ESpawnMode m_spawnMode = ESpawnMode_Kept;
    bool m_isPlayer = false;
    uint16_t m_model = 0;
    Matrix44 m_matrix = Matrix44::Identity();
    int32_t m_spawnTick = 0;
    int32_t m_seatRequest = 0;
    CharacterStepValues m_values;
    Weapon m_weapon;
    FollowedVehicle<MissionVehicleBase> m_vehicle{*this};
    /// The plain vehicle the player took and the missions are offered, until the player leaves it.
    VehicleBody* m_offeredPlain = nullptr;
    float m_health = 1.0f;
    float m_unitValue = 1.0f;
    uint32_t m_userWords[2] = {};
    float m_felony[2] = {};
    bool m_offender = false;
    uint8_t m_option = 0;
    KeptPlace m_keptPlace{*this};
    /// The spread of its shots and the pauses of its speech.
    RandomGenerator m_random{RandomGenerator::kDefaultSeed};
    /// Steps until it next speaks while it moves armed or ready.
    int32_t m_speechCountdown = 0;
    /// The point it engages, handed to the character as its aim.
    TargetRef m_engaged;
    /// What the aim reads of a linked scripted character.
    MissionCharacterTarget m_aimTarget;
    CharacterStreamListener* m_streamListener = nullptr;
    ActorStreamingMembership m_membership;
};
