#pragma once

// Missions of race nodes on the mission system, with what they drive: a HUD built over an overlay
// set that holds the race read-outs, their backgrounds and the panel strip; the mission clock; the
// game's real human player; and a profile view that keeps one mission record. Checkpoint volumes
// are placed 100 m apart along x (checkpoint n at x = 100 n), the start/finish volume at the origin.
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/timing/GameSpeed.h"
#include "control/camera/CameraEffectManager.h"
#include "control/player/HumanPlayer.h"
#include "missions/nodes/race/HudLapCounterNodes.h"
#include "tests/missions/entities/EntityFixtures.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "tests/ui/hud/OverlayTestFiles.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayItem.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/OverlaySet.h"
#include "world/MissionTimer.h"
#include "world/seams/MissionProgressTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

/// The "Then" HUD's race items: the read-outs and labels as texts in the lap background's group,
/// the position background's own sprite, and the panel strip.
class RaceHudOverlays final : public OverlayManager
{
public:
    /// The panel strip's group in the "Then" era.
    static constexpr int16_t kStripGroup = 17;

    RaceHudOverlays()
    {
        OverlayFileSource file;
        for (const HudLapCounterControlNode::ReadOutItems& items : HudLapCounterControlNode::kReadOuts)
            for (const int16_t id : {items.m_value, items.m_defaultLabel, items.m_textLabel})
                file.m_items.push_back(OverlayText(id, HudLapCounterControlNode::kPanelGroupThen));
        file.m_items.push_back(OverlaySprite(200, HudLapCounterControlNode::kPositionGroupThen));
        for (const int16_t id : {104, 105, 106})
            file.m_items.push_back(OverlaySprite(id, kStripGroup));
        const std::vector<uint8_t> bytes = OverlayFileWriter::Write(file);
        EXPECT_TRUE(m_set.ReadImage(bytes.data(), bytes.size()));
        m_hud.Build(m_set, 0);
    }
    HudItemSet* GetHudItemSet() override { return &m_hud; }
    bool IsShown(int32_t id)
    {
        const OverlayItem* const item = m_set.FindItem(id);
        return item != nullptr && item->m_visible;
    }
    /// The first three values an item shows.
    std::vector<int32_t> Values(int32_t id) const
    {
        int32_t values[4] = {};
        m_hud.GetItemValues(id, values);
        return {values[0], values[1], values[2]};
    }

    OverlaySet m_set;
    HudItemSet m_hud;
};

/// The profile's records: one mission's.
class RecordKeepingProfile final : public MissionProfileAccess
{
public:
    bool GetMissionRecord(int32_t missionId, uint32_t& record) const override
    {
        record = missionId == m_missionId ? m_record : 0u;
        return missionId == m_missionId;
    }
    int32_t m_missionId = -1;
    uint32_t m_record = 0;
};

/// The lap counter's properties, the actors they name first.
struct RaceSpec
{
    int32_t m_laps = 3;
    int32_t m_checkpointCount = 4;
    /// The checkpoint keys (1 up) left out of the node.
    std::vector<int32_t> m_missingKeys;
    bool m_startFinish = true;
    int32_t m_opponentCount = 0;
    /// Where the opponents stand, on the x axis.
    std::vector<float> m_opponents;
    uint32_t m_flags = HudLapCounterControlNode::kShowLapFlag | HudLapCounterControlNode::kShowPositionFlag |
                       HudLapCounterControlNode::kShowTimesFlag;
};

class RaceNodeTest : public LogicNodeTest
{
protected:
    static constexpr int32_t kCheckpointRadius = 5;

    void SetUp() override
    {
        LogicNodeTest::SetUp();
        m_timer.Reset();
        ServiceTable[EWorldService_MissionTimer] = &m_timer;
        ServiceTable[EService_OverlayManager] = &m_overlays;
        ServiceTable[EService_CameraEffectManager] = &m_effects;
        MissionProfileAccess::Install(&m_profile);
        GameFlowFlags::Get() = GameFlowFlags{};
        GameSpeed::Get().Reset();
        m_human.EnableControl();
        m_world.SetPlayer(&m_human);
        m_playerInstance.m_position = Vector4{-50.0f, 0.0f, 0.0f, 1.0f};
    }
    void TearDown() override
    {
        LogicNodeTest::TearDown();
        MissionProfileAccess::Install(nullptr);
        for (const int id :
             {int(EWorldService_MissionTimer), int(EService_OverlayManager), int(EService_CameraEffectManager)})
            ServiceTable[id] = nullptr;
        GameFlowFlags::Get() = GameFlowFlags{};
        GameSpeed::Get().Reset();
    }

    static MissionRecordSpec VolumeAt(float x)
    {
        return MissionRecordSpec{4,
                                 0,
                                 0,
                                 0,
                                 {ActorProperty("Attach To", -1),
                                  ShapeProperty(1.0f, float(kCheckpointRadius), 0.0f, float(kCheckpointRadius)),
                                  MatrixProperty(x, 0.0f, 0.0f)}};
    }
    /// The lap counter record of the race (its success wire starting `sink`) and its actors.
    static MissionRecordSpec LapCounter(const RaceSpec& spec, std::vector<MissionRecordSpec>& actors)
    {
        std::vector<MissionPropertySpec> properties = {ActorProperty("Tamsol", -2),
                                                       LogicInteger("Lap Count", spec.m_laps),
                                                       LogicInteger("Checkpoint Count", spec.m_checkpointCount),
                                                       LogicInteger("Opponent Count", spec.m_opponentCount),
                                                       FlagsProperty(spec.m_flags),
                                                       LogicWires(0)};
        char key[32];
        for (int32_t n = 1; n <= spec.m_checkpointCount; ++n)
        {
            std::snprintf(key, sizeof key, "Checkpoint %02d", int(n));
            if (std::find(spec.m_missingKeys.begin(), spec.m_missingKeys.end(), n) != spec.m_missingKeys.end())
                continue;
            properties.push_back(ActorProperty(key, int32_t(actors.size())));
            actors.push_back(VolumeAt(100.0f * float(n)));
        }
        if (spec.m_startFinish)
        {
            properties.push_back(ActorProperty("Start/Finish Volume", int32_t(actors.size())));
            actors.push_back(VolumeAt(0.0f));
        }
        for (size_t i = 0; i < spec.m_opponents.size(); ++i)
        {
            std::snprintf(key, sizeof key, "Opponent %02d", int(i + 1));
            properties.push_back(ActorProperty(key, int32_t(actors.size())));
            actors.push_back(VolumeAt(spec.m_opponents[i]));
        }
        return LogicNode("MNTYPE_HUD_LAP_COUNTER_CONTROL", std::move(properties));
    }
    /// The race (node 0, its success into sink 1), started.
    HudLapCounterControlNode* StartRace(const RaceSpec& spec)
    {
        std::vector<MissionRecordSpec> actors;
        MissionRecordSpec counter = LapCounter(spec, actors);
        if (Build({std::move(counter), StartSink()}, {{{1, 2}}}, std::move(actors)) == nullptr)
            return nullptr;
        auto* const race = Node<HudLapCounterControlNode>(0);
        if (race != nullptr)
            race->Start();
        return race;
    }
    /// Puts the racer at x and steps once.
    void DriveTo(float x)
    {
        m_playerInstance.m_position = Vector4{x, 0.0f, 0.0f, 1.0f};
        Step();
    }
    /// One lap: checkpoints 1-4, then the start/finish volume.
    void DriveLap()
    {
        for (const float x : {100.0f, 200.0f, 300.0f, 400.0f, 0.0f})
        {
            Steps(59);
            DriveTo(x);
        }
    }

    MissionTimer m_timer{};
    RaceHudOverlays m_overlays;
    CameraEffectManager m_effects;
    RecordKeepingProfile m_profile;
    HumanPlayer m_human;
};
