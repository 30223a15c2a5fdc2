// Fuzz target: the mission progress tree built from a stored progress block (its status pairs with
// duplicated ids, unknown statuses and counts past 256, read through the profile's own view), then
// driven by a script of 8-byte operations: markers registered, statuses set, start places given,
// missions ended and closed, steps and HUD frames with the player moved, statuses restored, the
// return to free roam, the level's missions marked and the tree built again. Whatever the input,
// the tree's lists stay within their limits and every status it answers is one of its table's.
#include "fuzz/FuzzCheck.h"
#include "core/registry/ServiceTable.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "missions/progress/MissionProgressTreeService.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "ui/hud/HudScreen.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
constexpr size_t kOperationBytes = 8;

class MovingPlayer final : public PlayerObject
{
public:
    void GetPosition(Vector4& out) const override { out = m_at; }
    Vector4 m_at{0.0f, 0.0f, 0.0f, 1.0f};
};

void CheckLimits(const MissionProgressTreeService& tree)
{
    Check(tree.GetDepth() >= 0 && tree.GetDepth() <= MissionProgressTreeService::kMaxDepth);
    Check(tree.GetOpenCount() >= 0 && tree.GetOpenCount() <= MissionProgressTreeService::kMaxOpen);
    Check(tree.GetIndependentCount() >= 0 && tree.GetIndependentCount() <= MissionProgressTreeService::kMaxIndependent);
    Check(tree.GetDeferredCount() >= 0 && tree.GetDeferredCount() <= MissionProgressTreeService::kMaxNodes);
    const MissionStatusTable& table = tree.GetStatusTable();
    Check(table.Count() >= 0 && table.Count() <= MissionStatusTable::kCapacity);
    Check(tree.GetCheckpointTable().Count() <= MissionStatusTable::kCapacity);
    for (int32_t i = 0; i < table.Count(); ++i)
    {
        const MissionStatusPair& pair = table.At(i);
        Check(tree.GetMissionStatus(pair.m_missionId) == table.At(table.Find(pair.m_missionId)).m_status);
    }
    Check(tree.IsInsideMission() == (tree.GetDepth() > 1 || tree.GetOpenCount() > 0));
}

void Run(MissionProgressTreeService& tree, MovingPlayer& player, const uint8_t* op)
{
    const auto id = int32_t(int8_t(op[1]));
    switch (op[0] % 8)
    {
    case 0:
    {
        MissionStartPoint point;
        point.m_missionId = id;
        point.m_subMissionId = int32_t(int8_t(op[2]));
        point.m_eventType = op[3] % 7;
        point.m_flags = op[4];
        point.m_icon = op[5];
        point.m_position = Vector4{10.0f * float(int8_t(op[6])), 0.0f, 10.0f * float(int8_t(op[7])), 1.0f};
        tree.RegisterMarker(point);
        break;
    }
    case 1:
        (void)tree.SetStatus(id, op[2] % 10, (op[3] & 1) != 0);
        break;
    case 2:
    {
        Matrix44 matrix = Matrix44::Identity();
        matrix.m_rows[3] = Vector4{float(int8_t(op[2])), 0.0f, float(int8_t(op[3])), 1.0f};
        tree.SetMarkerMatrix(id, matrix);
        break;
    }
    case 3:
        (void)tree.EndMission(id);
        break;
    case 4:
        tree.CloseMission(id);
        break;
    case 5:
    {
        player.m_at = Vector4{10.0f * float(int8_t(op[2])), 0.0f, 10.0f * float(int8_t(op[3])), 1.0f};
        tree.UpdateDeferredRequests();
        HudScreen screen;
        tree.VisitCurrentChildren(screen);
        break;
    }
    case 6:
        if ((op[2] & 1) != 0)
            tree.RestoreSavedStatuses();
        if ((op[2] & 2) != 0)
            tree.ReturnToFreeRoam();
        if ((op[2] & 4) != 0)
            tree.MarkLevelMissions();
        if ((op[2] & 8) != 0)
            tree.ReleaseAllRequests();
        break;
    default:
        if (op[2] == 0xFF)
            tree.Build();
        else
            (void)tree.StartFirstMission(id);
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryHostFileSystem files;
    PlayerProfile profile(&files);
    uint32_t blockSize = 0;
    uint8_t* const block = profile.GetProgressBlock(blockSize);
    const size_t stored = std::min(size, size_t(blockSize));
    std::memcpy(block, data, stored);
    ProfileMissionAccess access(profile);
    MissionProfileAccess::Install(&access);

    GameWorld world;
    MovingPlayer player;
    world.SetPlayer(&player);
    ServiceTable[EWorldService_GameWorld] = &world;
    {
        MissionProgressTreeService tree;
        tree.Build();
        const uint32_t storedCount = LoadU32(block, ProgressLayout::kProgressCount);
        const int32_t expected = int32_t(std::min(storedCount, ProgressLayout::kMaxProgressEntries));
        Check(tree.GetStatusTable().Count() == std::max(expected, 1));
        CheckLimits(tree);
        for (size_t at = stored; at + kOperationBytes <= size; at += kOperationBytes)
        {
            Run(tree, player, data + at);
            CheckLimits(tree);
        }
    }
    ServiceTable[EWorldService_GameWorld] = nullptr;
    world.ClearPlayer();
    MissionProfileAccess::Install(nullptr);
    return 0;
}
