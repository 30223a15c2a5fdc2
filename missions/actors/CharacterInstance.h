#pragma once

// A mission's description of one character: model, placement, initial vehicle and seat, weapon,
// health and felony. It makes a `CharacterActor` as its world object and is where mission nodes
// steer the character: once per character step it collects each aspect from its newest controller
// and hands the set to the actor. Without an actor it answers from the values it keeps.
#include "core/maths/Matrix44.h"
#include "missions/actors/ActorModelRequest.h"
#include "missions/actors/CharacterAspects.h"
#include "missions/actors/MissionCharacterWeapon.h"
#include "missions/actors/VehicleFollowers.h"
#include "missions/entities/ActorQueries.h"
#include "missions/entities/MissionEntity.h"
#include "missions/system/EntityUpdateLists.h"
#include "world/EntityInstance.h"

#include <cstdint>

class CharacterActor;
class VehicleBody;
class VehicleInstance;

class CharacterInstance final : public MissionEntity<EntityInstance, EEntityTypeId_Character>,
                                public ActorStateQuery,
                                private UpdateInterface,
                                private VehicleFollower
{
public:
    enum EFlag : uint32_t
    {
        EFlag_ActivateOnCreation = 1u << 0,
        EFlag_Player = 1u << 16,
        EFlag_Offender = 1u << 19,
        EFlag_MissionRequestPlace = 1u << 21,
    };
    /// The models a skin missing from the character package falls back to, in order.
    static constexpr uint16_t kFallbackModels[2] = {29, 4};
    /// The look point without a controller: this far ahead and this high.
    static constexpr float kLookAhead = 3.0f;
    static constexpr float kLookHeight = 1.26f;
    /// A character this close to the player stops when moving towards it.
    static constexpr float kPlayerStopReach = 0.8f;

    CharacterInstance() : m_request(kRequestKind) {}
    ~CharacterInstance() override;

    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    void* CreateWorldObject() override;
    MissionEntityStreamingOps* GetTrackedObject() override;
    bool Activate() override;
    void Deactivate() override;
    void* QueryInterface(int32_t kind) override;

    // Controllers.
    void AddController(int32_t aspect, CharacterAspectController* controller) { m_controllers.Add(aspect, controller); }
    void RemoveController(int32_t aspect, CharacterAspectController* controller)
    {
        m_controllers.Remove(aspect, controller);
    }
    const CharacterControllerLists& GetControllers() const { return m_controllers; }

    /// The per-step collection (phase 0 of the four-step character cycle only).
    void Update() override;
    /// The collection of one step at the tick, whatever the phase.
    void Collect(int32_t tick);

    // ActorStateQuery: the position now, the kept velocity and the health.
    Vector4 GetActorPosition() const override { return GetPosition(); }
    Vector4 GetActorVelocity() const override { return m_values.m_velocity; }
    float GetActorHealth() const override { return GetHealth(); }

    // Accessors: the actor's while it exists, else the kept values.
    Vector4 GetPosition() const;
    Vector4 GetPositionAt(int32_t tick) const;
    float GetHeadingAt(int32_t tick) const;
    Vector4 GetLookPoint() const;
    float GetHealth() const;
    void SetHealth(float health);
    void SetUnitValue(float value);
    float GetUnitValue() const { return m_unitValue; }
    float GetFelony(int32_t channel) const;
    float GetSpeedOfType(int32_t type) const;
    VehicleInstance* GetInitialVehicle() const { return m_initialVehicle; }
    void SetInitialVehicle(VehicleInstance* vehicle) { m_initialVehicle.Set(vehicle); }
    /// The vehicle the character is in (the initial vehicle's while there is no actor).
    VehicleBody* GetVehicle() const;
    bool IsInOrAtVehicle() const;
    /// True while the game world suspends mission characters (its halt word is not 0).
    static bool IsWorldHalted();
    /// Knocked down (the first of the two states in which the character is steered nowhere); false
    /// without an actor.
    bool IsInFirstStoppingState() const;
    void Place(const Vector4& position, float heading);

    CharacterActor* GetActor() const { return m_actor; }
    const CharacterStepValues& GetValues() const { return m_values; }
    uint16_t GetModel() const { return m_model; }
    int32_t GetSeatRequest() const { return m_seatRequest; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsPlayer() const { return (m_flags & EFlag_Player) != 0; }
    bool IsActive() const { return m_active; }
    int32_t GetWeaponType() const { return m_weapon.GetWeaponType(); }
    /// A copy of the weapon in the character's hand (the actor's), or of the instance's own.
    Weapon GetHeldWeapon() const;
    /// The instance's own weapon, which fires and ticks while there is no actor.
    const Weapon& GetOwnWeapon() const { return m_weapon; }
    /// The world object is gone: the instance forgets it.
    void ForgetActor() { m_actor = nullptr; }

private:
    static constexpr int32_t kRequestKind = 2;

    /// The skin, or its fallback when the character package does not hold it.
    static uint16_t ChooseModel(uint16_t skin);
    void PlaceThePlayer();
    /// Each aspect from its newest controller, or its default.
    void CollectAspects(int32_t tick, CharacterStepValues& values);
    /// The actor's step with the values (the stopping states and the aim applied first), then what
    /// the step changed: the vehicle, the capsule, the kept mode pair.
    void StepActor(int32_t tick, CharacterStepValues& values, const Vector4& before);
    /// The initial vehicle's instance went: forgotten.
    void OnFollowedVehicleGone(const void* vehicle) override { m_initialVehicle.ForgetIf(vehicle); }

    MissionInstance* m_mission = nullptr;
    uint16_t m_model = 0;
    Matrix44 m_matrix = Matrix44::Identity();
    int32_t m_creationTick = 0;
    FollowedVehicle<VehicleInstance> m_initialVehicle{*this};
    int32_t m_seatRequest = 0;
    float m_felony = 0.0f;
    float m_health = 1.0f;
    float m_unitValue = 1.0f;
    Weapon m_weapon = MakeMissionCharacterWeapon(-1);
    uint32_t m_flags = 0;
    bool m_active = false;
    bool m_listed = false;
    /// The values the step keeps and hands on; the kept mode pair is the step's default.
    CharacterStepValues m_values;
    int32_t m_keptMode[2] = {4, 2};
    CharacterControllerLists m_controllers;
    ActorModelRequest m_request;
    CharacterActor* m_actor = nullptr;
};
