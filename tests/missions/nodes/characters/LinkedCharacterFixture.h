#pragma once

// Character nodes on characters linked into the world: the mission system over the character
// services (animation, roster, character manager) and the vehicle system with its test car and
// motorbike, so that a mission character's actor drives a real character, seated or on foot, and
// a mission vehicle has a real body; the weapon definitions give the characters their weapons, and
// the animated fixture adds the demo's clips, with which the characters draw, fire and walk as in
// the game.
#include "ai/pursuit/manager/MissionVehicleProviderService.h"
#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipSet.h"
#include "characters/ProximityList.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/MissionVehicle.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/missions/nodes/characters/CharacterNodeFixtures.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/MissionCharacterCapsules.h"

#include <memory>
#include <vector>

/// The mission services beside the character world.
class LinkedActorWorldTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        ServiceTable[EService_SpoolableResourceManager] = &m_spooler;
        ServiceTable[EWorldService_MissionVehicleProvider] = static_cast<MissionVehicleProvider*>(&m_offered);
        m_weapons.SetDefaults();
        ServiceTable[EWorldService_WeaponDefinitions] = &m_weapons;
        m_system = std::make_unique<MissionSystemService>();
    }
    void TearDown() override
    {
        // The missions give their characters and vehicles back before the services go.
        m_system.reset();
        ServiceTable[EWorldService_WeaponDefinitions] = nullptr;
        ServiceTable[EWorldService_MissionVehicleProvider] = nullptr;
        ServiceTable[EService_SpoolableResourceManager] = nullptr;
        m_manager.reset();
        ServiceTable[EWorldService_CharacterManager] = nullptr;
        for (AnimationClipSet& set : m_sets)
            set.DetachChunk();
        CharacterWorldTest::TearDown();
    }
    MissionInstance* Activate(const MissionSpec& spec) { return ActivateMission(*m_system, spec, m_data); }

    LeastSpooler m_spooler;
    MissionVehicleProviderService m_offered;
    WeaponDefinitions m_weapons;
    DemoAnimationData::PackageEntries m_clips;
    AnimationClipSet m_sets[2];
    std::unique_ptr<MissionSystemService> m_system;
    std::vector<std::vector<uint8_t>> m_data;
};

class LinkedCharacterNodeTest : public CharacterNodeTestOn<LinkedActorWorldTest>
{
protected:
    /// Makes the world object of every actor of the mission, activates the actor and links it, as
    /// the mission streaming does when the player comes near: the vehicles first, so that a
    /// character can sit in its own, and each vehicle is offered for entry as it takes its body.
    void LinkActors()
    {
        for (const bool vehicles : {true, false})
            for (uint32_t i = 0; i < m_mission->Actors().InstanceCount(); ++i)
            {
                EntityInstance* const instance = m_mission->Actors().GetInstance(int32_t(i));
                if (instance->GetTypeId() == EEntityTypeId_Vehicle && vehicles)
                {
                    auto* const vehicle = static_cast<MissionVehicle*>(instance->CreateWorldObject());
                    ASSERT_NE(vehicle, nullptr) << i;
                    ASSERT_TRUE(instance->Activate()) << i;
                    ASSERT_TRUE(vehicle->Link()) << i;
                }
                else if (instance->GetTypeId() == EEntityTypeId_Character && !vehicles)
                {
                    auto* const actor = static_cast<CharacterActor*>(instance->CreateWorldObject());
                    ASSERT_NE(actor, nullptr) << i;
                    ASSERT_TRUE(instance->Activate()) << i;
                    ASSERT_TRUE(actor->Link()) << i;
                }
            }
    }
    /// The character the n-th actor drives (null while unlinked).
    ::Character* Linked(int32_t n) const
    {
        CharacterInstance* const character = Character(n);
        return character != nullptr && character->GetActor() != nullptr ? character->GetActor()->GetLinkedCharacter()
                                                                        : nullptr;
    }
    /// The body of the n-th actor, a vehicle.
    VehicleBody* Body(int32_t n) const
    {
        return static_cast<VehicleInstance*>(m_mission->Actors().GetInstance(n))->GetVehicle();
    }
    /// One world tick as the game runs it: the nodes' update, and on every fourth tick (the
    /// character phase) every character's collection, which steps the linked characters.
    void WorldTick()
    {
        // The game world empties the capsules at the start of every step.
        MissionCharacterCapsules::Get().Clear();
        ++m_clock.m_worldTickCount;
        m_system->UpdateNodes(*m_mission);
        if (m_clock.m_worldTickCount % 4 != 0)
            return;
        for (uint32_t i = 0; i < m_mission->Actors().InstanceCount(); ++i)
            if (CharacterInstance* const character = AsCharacterInstance(m_mission->Actors().GetInstance(int32_t(i))))
                character->Collect(m_clock.m_worldTickCount);
    }
};

/// The linked characters over the demo's clips of the first era, each with its aim reference.
class LinkedAnimatedCharacterTest : public LinkedCharacterNodeTest
{
protected:
    void SetUp() override
    {
        ServiceTable[EWorldService_ProximityList] = static_cast<ProximityListService*>(&m_proximity);
        LinkedCharacterNodeTest::SetUp();
        std::string error;
        ASSERT_TRUE(DemoAnimationData::BuildEntries(0, m_clips, error)) << error;
        ASSERT_TRUE(GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary)
                        ->AttachData(m_clips.m_index.data(), uint32_t(m_clips.m_index.size())));
        for (int32_t set = 0; set < 2; ++set)
            m_sets[set].AttachData(m_clips.m_sets[set].data(), uint32_t(m_clips.m_sets[set].size()));
        ServiceTable[EWorldService_GroundBsp] = nullptr;
    }
    void TearDown() override
    {
        LinkedCharacterNodeTest::TearDown();
        ServiceTable[EWorldService_ProximityList] = nullptr;
    }

    ProximityList m_proximity;
};
