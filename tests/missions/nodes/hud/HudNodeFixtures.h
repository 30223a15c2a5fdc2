#pragma once

// Missions of HUD nodes over the demo HUD as the content builder writes it: the overlay manager's
// item set built for the era of a level list that answers the era asked for, the mission clock, and
// the mission's one string table with the label texts.
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "tools/content/DemoHudData.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayItem.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/OverlaySet.h"
#include "world/MissionTimer.h"
#include "world/Spooling/TextTableChunkManager.h"
#include "world/levels/LevelList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// The era a level list answers.
class EraLevelList final : public LevelList
{
public:
    int32_t GetEra() const override { return m_era; }
    int32_t m_era = kEraNow;
};

/// The demo overlays of an era with their HUD built.
class DemoEraOverlays final : public OverlayManager
{
public:
    bool Load(int32_t era)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        const bool read = DemoHudData::BuildOverlayFile(TAMSOL_DATA_SRC_DIR, era, bytes, error) &&
                          m_set.ReadImage(bytes.data(), bytes.size());
        EXPECT_TRUE(read) << error;
        if (read)
            m_hud.Build(m_set, era);
        return read;
    }
    HudItemSet* GetHudItemSet() override { return &m_hud; }

    OverlaySet m_set;
    HudItemSet m_hud;
};

/// The mission's text table found under the mission's id.
class MissionTextTables final : public TextTableChunkManager
{
public:
    int32_t FindTable(int32_t key) const override { return key == m_key ? m_table : kNoTable; }
    int32_t m_key = -1;
    int32_t m_table = kNoTable;
};

inline MissionPropertySpec TextProperty(const char* name, int32_t id)
{
    return Property(name, EPropertyType_LocalisedString, ValueBytes<int32_t>(id));
}

class HudNodeTest : public LogicNodeTest
{
protected:
    /// The label texts' ids in the mission's table.
    static constexpr int32_t kTimeText = 1;
    static constexpr int32_t kDamageText = 2;
    static constexpr int32_t kMissingText = 40;

    void SetUp() override
    {
        LogicNodeTest::SetUp();
        m_timer.Reset();
        m_savedStrings = GetService<StringTableManager>(EService_StringTableManager);
        SetService<StringTableManager>(EService_StringTableManager, &m_strings);
        m_tables.m_key = kMissionId;
        m_tables.m_table = m_strings.LoadTableFromMemory(m_text.data(), uint32_t(m_text.size() * 2));
        ASSERT_EQ(m_tables.m_table, 0);
        ServiceTable[EWorldService_TextTableChunkManager] = &m_tables;
        ServiceTable[EWorldService_MissionTimer] = &m_timer;
        ServiceTable[EService_OverlayManager] = &m_overlays;
        ServiceTable[EService_LevelList] = &m_levels;
        UseEra(LevelList::kEraNow);
    }
    void TearDown() override
    {
        LogicNodeTest::TearDown();
        for (const int id : {int(EWorldService_TextTableChunkManager), int(EWorldService_MissionTimer),
                             int(EService_OverlayManager), int(EService_LevelList)})
            ServiceTable[id] = nullptr;
        SetService<StringTableManager>(EService_StringTableManager, m_savedStrings);
    }
    void UseEra(int32_t era)
    {
        m_levels.m_era = era;
        ASSERT_TRUE(m_overlays.Load(era));
    }
    HudItemSet& Hud() { return m_overlays.m_hud; }
    bool GroupShown(int32_t group) const { return m_overlays.m_set.IsGroupVisible(group); }
    OverlayItem* Text(int32_t id) { return m_overlays.m_set.FindText(id); }
    /// Builds the nodes and starts each in turn.
    void Run(std::vector<MissionRecordSpec> nodes)
    {
        const size_t count = nodes.size();
        ASSERT_NE(Build(std::move(nodes)), nullptr);
        for (size_t i = 0; i < count; ++i)
            Node(int32_t(i))->Start();
    }

    std::u16string m_text = u"\uFEFF<ID>00001</ID><TEXT>TIME</TEXT>\r\n<ID>00002</ID><TEXT>DAMAGE</TEXT>\r\n";
    StringTableManager m_strings; // after its text, which must outlive it
    StringTableManager* m_savedStrings = nullptr;
    MissionTextTables m_tables;
    MissionTimer m_timer{};
    EraLevelList m_levels;
    DemoEraOverlays m_overlays;
};
