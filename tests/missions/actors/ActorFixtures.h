/*
 * Builds mission records for vehicles and characters and activates them as one mission for a test
 * to inspect. The property helpers wrap one value in a named, typed property, the record helpers
 * put a model and a placement first and append the caller's extras, and the fixture hands the
 * finished list to the activation of its base. Its clock and spooler fill their service slots
 * before the base sets up and stay there until the base has torn down.
 */
#pragma once

// Missions of characters and vehicles for the tests: the mission system with a counting spooler and
// the world clock in their service slots, and the property values the instances read.
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/VehicleInstance.h"
#include "tests/missions/entities/EntityFixtures.h"
#include "tests/support/world/LeastSpooler.h"

#include <algorithm>

inline MissionPropertySpec FlagsProperty(uint32_t flags)
{
    return Property("Flags", EPropertyType_Flags, ValueBytes<uint32_t>(flags));
}

inline MissionPropertySpec ModelProperty(const char* name, uint32_t model)
{
    return Property(name, EPropertyType_Word28, ValueBytes<uint32_t>(model));
}

inline MissionPropertySpec ScalarProperty(const char* name, float value)
{
    return Property(name, EPropertyType_Scalar, ValueBytes<float>(value));
}

inline MissionPropertySpec ActorProperty(const char* name, int32_t index)
{
    return Property(name, EPropertyType_ActorReference, ValueBytes<int32_t>(index));
}

/// A vehicle actor record (flags 0 unless given).
inline MissionRecordSpec VehicleRecord(uint32_t model, std::vector<MissionPropertySpec> more = {})
{
    MissionRecordSpec record{3, 0, 0, 0, {ModelProperty("Vehicle Type", model), MatrixProperty(4.0f, 0.5f, -416.0f)}};
    record.m_properties.insert(record.m_properties.end(), more.begin(), more.end());
    return record;
}

/// A character actor record (flags 0 unless given).
inline MissionRecordSpec CharacterRecord(uint32_t skin, std::vector<MissionPropertySpec> more = {})
{
    MissionRecordSpec record{
        2, 0, 0, 0, {ModelProperty("Character Skin Type", skin), MatrixProperty(12.0f, 0.5f, -432.0f)}};
    record.m_properties.insert(record.m_properties.end(), more.begin(), more.end());
    return record;
}

class ActorMissionTest : public EntityMissionTest
{
protected:
    void SetUp() override
    {
        m_clock = GameClock{0.0f, 0};
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EService_SpoolableResourceManager] = &m_spooler;
        EntityMissionTest::SetUp();
    }
    void TearDown() override
    {
        // The base goes first, while the slots still point at the clock and the spooler; cleared
        // earlier, they would be null during its tear-down.
        EntityMissionTest::TearDown();
        ServiceTable[EService_SpoolableResourceManager] = nullptr;
        ServiceTable[EService_GameClock] = nullptr;
    }
    /// The mission of the records, id 20.
    MissionInstance* ActivateActors(std::vector<MissionRecordSpec> actors)
    {
        MissionSpec spec;
        spec.m_id = 20;
        spec.m_actors = std::move(actors);
        return Activate(spec);
    }
    // The cast is unchecked: T must match the kind of record at position n in the list given to
    // ActivateActors.
    template <typename T>
    static T* InstanceOf(MissionInstance& mission, int32_t n)
    {
        return static_cast<T*>(mission.Actors().GetInstance(n));
    }
    // Counts the requests the spooler still lists, so one that has been given back no longer
    // counts.
    long Requests(int kind, uint16_t id) const
    {
        return std::count_if(m_spooler.GetRequests().begin(), m_spooler.GetRequests().end(),
                             [&](const LeastSpooler::Request& r) { return r.m_kind == kind && r.m_id == id; });
    }

    GameClock m_clock{};
    LeastSpooler m_spooler;
};
