#pragma once

// Missions of world-control nodes on the mission system, with the services they act on in reach:
// a clock of the day, the traffic population's channel switches and a hazard roster of 256 places.
#include "core/app/timing/GameSpeed.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <vector>

inline MissionPropertySpec WorldScalar(const char* name, float value)
{
    return Property(name, EPropertyType_Scalar, ValueBytes<float>(value));
}

/// A clock that keeps the seconds it is set to.
class WorldNodeClock final : public TimeOfDay
{
public:
    double GetTimeSeconds() const override { return m_seconds; }
    void SetTimeSeconds(double seconds) override { m_seconds = seconds; }
    double m_seconds = 0.0;
};

/// The traffic channels as the game world switches them.
class WorldNodeTraffic final : public TrafficPopulationService
{
public:
    void SetChannelEnabled(int channel, bool on) override { m_enabled[channel] = on; }
    bool m_enabled[2] = {true, true};
};

/// A hazard roster of the real capacity.
class WorldNodeHazards final : public HazardRegistry
{
public:
    void Register(const HazardEntry& entry) override
    {
        if (HasRoom() && std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end())
            m_entries.push_back(entry);
    }
    void Unregister(const HazardEntry& entry) override { std::erase(m_entries, entry); }
    bool HasRoom() const override { return m_entries.size() < kCapacity; }
    bool QuerySweep(const Vector4&, const Vector4&, float, float, float, float, const HazardKindMask&) const override
    {
        return false;
    }
    int32_t GatherNear(float, float, float, float, float, float, const HazardKindMask&, PositionedObject**,
                       int32_t) const override
    {
        return 0;
    }
    std::vector<HazardEntry> m_entries;
};

/// The camera as nodes set it: its zoom and whether an override mode is in.
class WorldNodeCamera final : public Camera
{
public:
    int32_t GetOverrideMode() const override { return m_override != nullptr ? 1 : 0; }
    void SetOverrideMode(CameraMode* mode, uint32_t /*blendSteps*/) override { m_override = mode; }
    void SetViewScale(float scale) override { m_viewScale = scale; }
    CameraMode* m_override = nullptr;
    float m_viewScale = 1.0f;
};

class WorldNodeTest : public LogicNodeTest
{
protected:
    void SetUp() override
    {
        LogicNodeTest::SetUp();
        ServiceTable[EWorldService_TimeOfDay] = &m_dayClock;
        ServiceTable[EWorldService_TrafficPopulation] = &m_traffic;
        ServiceTable[EWorldService_HazardRegistry] = &m_hazards;
        SetCameraFactory([]() -> Camera* { return new WorldNodeCamera(); });
        CreateCamera();
    }
    void TearDown() override
    {
        DestroyCamera();
        SetCameraFactory(nullptr);
        static_cast<void>(GameSpeed::Get().SetTimeScale(1.0f));
        ServiceTable[EWorldService_HazardRegistry] = nullptr;
        ServiceTable[EWorldService_TrafficPopulation] = nullptr;
        ServiceTable[EWorldService_TimeOfDay] = nullptr;
        LogicNodeTest::TearDown();
    }

public:
    using LogicNodeTest::Build;
    using LogicNodeTest::m_world;
    using LogicNodeTest::Node;
    using LogicNodeTest::Steps;

    WorldNodeCamera& CurrentCamera() const { return *static_cast<WorldNodeCamera*>(GetCurrentCamera()); }

    /// A mission of the one node, started.
    MissionNode* StartOne(const char* typeName, std::vector<MissionPropertySpec> properties)
    {
        Build({LogicNode(typeName, std::move(properties))});
        Node(0)->Start();
        return Node(0);
    }

    WorldNodeClock m_dayClock;
    WorldNodeTraffic m_traffic;
    WorldNodeHazards m_hazards;
};
