#pragma once

// The progress tree among the services it reaches: a spooler that keeps what it was asked for, a
// mission system that says which missions are loaded, the game world with a player standing where
// a test puts it, and a profile whose pairs a test gives.
#include "core/app/flow/RespawnPoint.h"
#include "core/registry/ServiceTable.h"
#include "missions/entities/PlacedInstances.h"
#include "missions/progress/MissionProgressTreeService.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace MissionProgressTesting
{
/// Counts the requests of each mission id, as the spooler's own request counts do.
class CountingSpooler final : public SpoolableResourceManager
{
public:
    void RequestEntity(int kind, uint16_t id, const SpoolPosition* /*position*/, int /*mode*/) override
    {
        if (kind == EResourceKind_Mission)
            ++m_counts[id];
    }
    void ReleaseEntity(int kind, uint16_t id, const SpoolPosition* /*position*/, int /*mode*/) override
    {
        if (kind == EResourceKind_Mission)
            --m_counts[id];
    }
    int32_t CountOf(int32_t id) const
    {
        const auto found = m_counts.find(id);
        return found != m_counts.end() ? found->second : 0;
    }

    std::map<int32_t, int32_t> m_counts;
};

/// Missions loaded or not: a reactivation answers whether the mission was loaded.
class LoadedMissions final : public MissionSystem
{
public:
    bool ReactivateMission(int32_t id, bool resetTracker, bool deactivateFirst) override
    {
        m_reactivated.push_back({id, resetTracker && deactivateFirst});
        return m_loaded.count(id) != 0;
    }
    bool IsMissionActive(int32_t id) const override { return m_loaded.count(id) != 0; }

    std::set<int32_t> m_loaded;
    /// The id, and whether the tracker was reset and the mission deactivated first.
    std::vector<std::pair<int32_t, bool>> m_reactivated;
};

class StandingPlayer final : public PlayerObject
{
public:
    void GetPosition(Vector4& out) const override { out = m_at; }
    Vector4 m_at{0.0f, 0.0f, 0.0f, 1.0f};
};

class GivenProfile final : public MissionProfileAccess
{
public:
    int32_t ReadStatusPairs(MissionStatusPair* out, int32_t capacity) const override
    {
        const auto count = int32_t(std::min(m_pairs.size(), size_t(capacity)));
        std::copy_n(m_pairs.begin(), count, out);
        return count;
    }
    void SaveProgressCheckpoint(const MissionStatusPair* pairs, int32_t count) override
    {
        m_saved.assign(pairs, pairs + count);
    }
    bool StartAutosaveWithNotice() override
    {
        ++m_autosaves;
        return true;
    }

    std::vector<MissionStatusPair> m_pairs;
    std::vector<MissionStatusPair> m_saved;
    int32_t m_autosaves = 0;
};

/// Squared metres beyond which a mission is far while the spooler has no load estimates: its load
/// time is the estimate's base alone.
inline float FarSquared(const SpoolableResourceManager& spooler)
{
    const float loadTime = spooler.EstimateLoadTime(0);
    return loadTime * loadTime + MissionProgressTreeService::kFarMargin;
}

class MissionProgressTest : public ::testing::Test
{
protected:
    static constexpr float kFarAway = 5000.0f;

    void SetUp() override
    {
        ServiceTable[EService_SpoolableResourceManager] = static_cast<SpoolableResourceManager*>(&m_spooler);
        ServiceTable[EWorldService_MissionSystem] = static_cast<MissionSystem*>(&m_missions);
        ServiceTable[EWorldService_GameWorld] = &m_world;
        m_world.SetPlayer(&m_player);
        m_world.SetPlayerInstance(&m_playerInstance);
        MissionProfileAccess::Install(&m_profile);
        RespawnPoint::Get() = RespawnPoint{};
        // The player stands far from every mission unless a test moves it.
        m_player.m_at = Vector4{kFarAway, 0.0f, kFarAway, 1.0f};
    }

    void TearDown() override
    {
        m_tree.reset();
        MissionProfileAccess::Install(nullptr);
        m_world.ClearPlayer();
        for (const int slot : {int(EService_SpoolableResourceManager), int(EWorldService_MissionSystem),
                               int(EWorldService_GameWorld)})
            ServiceTable[slot] = nullptr;
        RespawnPoint::Get() = RespawnPoint{};
    }

    MissionProgressTreeService& Tree()
    {
        if (m_tree == nullptr)
        {
            m_tree = std::make_unique<MissionProgressTreeService>();
            m_tree->Build();
        }
        return *m_tree;
    }

    /// A start marker of the kind, offered by the mission `parent`, at x = 100 × id on the south
    /// street.
    void Register(int32_t missionId, int32_t kind = MissionProgressNode::EKind_Marker, uint32_t flags = 1,
                  int32_t parent = -1)
    {
        MissionStartPoint point;
        point.m_subMissionId = missionId;
        point.m_missionId = parent;
        point.m_eventType = kind;
        point.m_flags = flags;
        point.m_icon = 3;
        point.m_position = Vector4{100.0f * float(missionId), 0.0f, -424.0f, 1.0f};
        Tree().RegisterMarker(point);
    }

    CountingSpooler m_spooler;
    LoadedMissions m_missions;
    GameWorld m_world;
    StandingPlayer m_player;
    /// Stands in for the player's character instance: the checkpoint asks only whether there is one.
    PointInstance m_playerInstance;
    GivenProfile m_profile;
    std::unique_ptr<MissionProgressTreeService> m_tree;
};
} // namespace MissionProgressTesting
