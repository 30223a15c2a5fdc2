// The pause map's view of the story: the name of the mission being played, which the map shows at
// its centre, read from the progress tree the game installs: an entry of the mission texts loaded
// for the level, or a plain name; none outside any mission.
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "game/session/PauseMenuMapGame.h"
#include "tests/missions/progress/MissionProgressFixture.h"
#include "world/Spooling/TextTableChunkManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace PauseMapMissionText
{
/// The level mission's text table, found under its key.
class LevelMissionTexts final : public TextTableChunkManager
{
public:
    int32_t FindTable(int32_t key) const override { return key == m_key ? m_table : kNoTable; }
    int32_t m_key = -1;
    int32_t m_table = kNoTable;
};

constexpr int32_t kLevelMission = 10;
constexpr int32_t kOffered = 11;

class PauseMapMissionTextTest : public MissionProgressTesting::MissionProgressTest
{
protected:
    void SetUp() override
    {
        MissionProgressTest::SetUp();
        m_savedStrings = SetService<StringTableManager>(EService_StringTableManager, &m_strings);
        m_tables.m_key = kLevelMission;
        m_tables.m_table = m_strings.LoadTableFromMemory(m_text.data(), uint32_t(m_text.size() * 2));
        ServiceTable[EWorldService_TextTableChunkManager] = &m_tables;
    }
    void TearDown() override
    {
        InstallMissionProgressTree(nullptr);
        ServiceTable[EWorldService_TextTableChunkManager] = nullptr;
        SetService<StringTableManager>(EService_StringTableManager, m_savedStrings);
        MissionProgressTest::TearDown();
    }
    void InstallFreshTree()
    {
        // The trees' nodes share one pool: the old tree goes before the new one takes it.
        InstallMissionProgressTree(nullptr);
        auto tree = std::make_unique<MissionProgressTreeService>();
        m_installed = tree.get();
        m_installed->Build();
        InstallMissionProgressTree(std::move(tree));
    }
    void Offer(int32_t missionId, const TextRef& name)
    {
        MissionStartPoint point;
        point.m_subMissionId = missionId;
        point.m_missionName = name;
        point.m_eventType = MissionProgressNode::EKind_Marker;
        point.m_flags = 1;
        point.m_position = Vector4{100.0f * float(missionId), 0.0f, -424.0f, 1.0f};
        m_installed->RegisterMarker(point);
        ASSERT_TRUE(m_installed->SetStatus(missionId, MissionProgressTreeService::EStatus_Available, true));
    }

    /// The table reads its strings in place.
    std::u16string m_text = u"\uFEFF<ID>00001</ID><TEXT>Delivery</TEXT>\r\n";
    StringTableManager m_strings;
    StringTableManager* m_savedStrings = nullptr;
    LevelMissionTexts m_tables;
    MissionProgressTreeService* m_installed = nullptr;
    PauseMenuMapGame m_game;
};

TEST_F(PauseMapMissionTextTest, TheMissionBeingPlayedIsNamedFromItsTextsOrPlainlyAndNoneOutsideAMission)
{
    TextRef entry;
    entry.SetTextId(1);
    entry.SetTableKey(kLevelMission);
    TextRef plain;
    plain.SetPlainText("Chase");
    struct Row
    {
        const char* m_what;
        TextRef m_name;
        bool m_started;
        bool m_textsLoaded;
        const char16_t* m_expected;
    };
    const Row rows[] = {
        {"free roam", entry, false, true, nullptr},
        {"a mission named by an entry of the level's texts", entry, true, true, u"Delivery"},
        {"a mission named plainly", plain, true, true, u"Chase"},
        {"the level's texts not loaded", entry, true, false, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.m_what);
        InstallFreshTree();
        Offer(kOffered, row.m_name);
        if (row.m_started)
        {
            ASSERT_TRUE(m_installed->SetStatus(kOffered, MissionProgressTreeService::EStatus_InProgress, true));
        }
        m_tables.m_key = row.m_textsLoaded ? kLevelMission : -1;
        const char16_t* const text = m_game.GetCurrentMissionText();
        if (row.m_expected == nullptr)
        {
            EXPECT_EQ(text, nullptr);
        }
        else
        {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::u16string(text), row.m_expected);
        }
    }
}
} // namespace PauseMapMissionText
