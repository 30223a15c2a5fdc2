/*
 * Runs the subtitle player on a one-entry subtitle file and a one-line text, and checks what
 * starts it, how its steps turn into frames and what a failed load leaves behind. The fixture
 * publishes its job queue and string tables before it makes the player, and destroys the player
 * before it puts the old services back. Tests that read the clock load first, run the queue until
 * it is idle, and then start and step the player.
 */
#include "core/files/DataFileReport.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "core/time/EventDispatcher.h"
#include "core/time/JobQueue.h"
#include "sound/video/SubtitleFile.h"
#include "sound/video/SubtitleStream.h"
#include "tests/support/FileSystemTestScope.h"
#include "ui/hud/SubtitlePlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// At namespace scope because the hook is a plain function without state of its own. It outlives a
// test, so a test clears it before use.
std::vector<std::string> s_reports;
void KeepReport(const char* line)
{
    s_reports.emplace_back(line);
}

class Option final : public SubtitleOption
{
public:
    bool AreSubtitlesOn() const override { return m_on; }
    bool m_on = true;
};

/// One track of one entry, 0-1 s, string 0, shown only with subtitles switched on.
std::vector<uint8_t> OneLineFile()
{
    using namespace SubtitleFile;
    // Every byte starts at zero, so whatever is not written below stays zero.
    std::vector<uint8_t> bytes(kHeaderBytes + kTrackHeaderBytes + kEntryBytes, 0);
    // The third word equals the offset at which the track is written below.
    const uint32_t words[] = {kMagic, kVersion, kHeaderBytes};
    std::memcpy(bytes.data(), words, sizeof words);
    const uint32_t count = 1;
    std::memcpy(bytes.data() + kHeaderBytes, &count, 4);
    const float times[] = {0.0f, 1.0f};
    const uint32_t at = kHeaderBytes + kTrackHeaderBytes;
    std::memcpy(bytes.data() + at, times, sizeof times);
    const uint32_t flags = kLanguageMask;
    // The flags follow the two four-byte times, hence offset 8 in the entry.
    std::memcpy(bytes.data() + at + 8, &flags, 4);
    return bytes;
}

class SubtitlePlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.IsReady());
        m_previousQueue = SetService<JobQueue>(EService_JobQueue, &m_queue);
        m_previousTables = SetService<StringTableManager>(EService_StringTableManager, &m_tables);
        const std::u16string strings = u"\uFEFF<ID>00000</ID><TEXT>Hello</TEXT>";
        // Two bytes for each UTF-16 unit, with the byte order mark at the front copied along.
        std::vector<uint8_t> text(strings.size() * 2);
        std::memcpy(text.data(), strings.data(), text.size());
        // Both files share the base name TALK, as the tests load them by one name without an
        // extension.
        m_files.Put("TERRITORY/EUROPE/LOCALE/FRENCH/SUBS/TALK.TXT", text);
        m_files.Put("SUBS/TALK.SBN", OneLineFile());
        m_player = std::make_unique<SubtitlePlayer>();
        m_player->SetOption(&m_option);
    }
    void TearDown() override
    {
        m_player.reset();
        SetService<JobQueue>(EService_JobQueue, m_previousQueue);
        SetService<StringTableManager>(EService_StringTableManager, m_previousTables);
    }
    void RunQueue()
    {
        // The limit of 100 runs lets a queue that never becomes idle fail the test instead of
        // hanging it.
        for (int run = 0; run < 100 && !m_queue.IsIdle(); ++run)
            m_queue.Run();
    }
    void Post(const char* name) { GetService<EventDispatcher>(EService_EventDispatcher)->Post(name); }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    JobQueue m_queue;
    StringTableManager m_tables;
    JobQueue* m_previousQueue = nullptr;
    StringTableManager* m_previousTables = nullptr;
    Option m_option;
    std::unique_ptr<SubtitlePlayer> m_player;
};

TEST_F(SubtitlePlayerTest, MusicStartedBeforeALoadDoesNotPlayWhileStartSubsDoesButNothingIsDrawn)
{
    Post("music_started");
    EXPECT_FALSE(m_player->IsPlaying());
    Post("START_SUBS");
    EXPECT_TRUE(m_player->IsPlaying());
    m_player->Step();
    EXPECT_EQ(m_player->GetStepCount(), 0u) << "nothing runs before a file is loaded";

    ASSERT_TRUE(m_player->Load("SUBS\\TALK"));
    EXPECT_FALSE(m_player->IsPlaying()) << "a load stops first";
    // The queue has not been run since the load, so starting does not wait for its jobs.
    Post("Music_Started");
    EXPECT_TRUE(m_player->IsPlaying());
}

TEST_F(SubtitlePlayerTest, TheClockReadsTwentyFiveFramesForEveryHundredAndTwentySteps)
{
    ASSERT_TRUE(m_player->Load("SUBS\\TALK"));
    RunQueue();
    m_player->Start();
    // Starts at 99 so that the 0 expected below must have been written by the call.
    uint32_t frame = 99;
    ASSERT_TRUE(m_player->CurrentFrame(frame));
    EXPECT_EQ(frame, 0u);
    // The frame is steps * 25 / 120 rounded down: 23 steps give 4.79 and read 4, and 24 give
    // exactly 5. The targets are totals and must rise, because the step count carries over from
    // case to case.
    const std::pair<int, uint32_t> cases[] = {{5, 1}, {23, 4}, {24, 5}, {120, 25}, {240, 50}, {1200, 250}};
    int steps = 0;
    for (const auto& [target, expected] : cases)
    {
        for (; steps < target; ++steps)
            m_player->Step();
        ASSERT_TRUE(m_player->CurrentFrame(frame));
        EXPECT_EQ(frame, expected) << target << " steps";
    }
    // Stopping also unloads the file and sets the count back to zero.
    m_player->Stop();
    EXPECT_FALSE(m_player->IsLoaded());
    EXPECT_EQ(m_player->GetStepCount(), 0u);
    EXPECT_FALSE(m_player->GetStream()->IsActive());
}

TEST_F(SubtitlePlayerTest, ADisabledPlayerNeitherStartsNorCountsAndTheOptionReachesTheStream)
{
    ASSERT_TRUE(m_player->Load("SUBS\\TALK"));
    RunQueue();
    m_player->SetEnabled(false);
    m_player->Start();
    EXPECT_FALSE(m_player->IsPlaying());
    m_player->SetEnabled(true);
    m_player->Start();
    m_player->SetEnabled(false);
    m_player->Step();
    EXPECT_EQ(m_player->GetStepCount(), 0u);
    // Enabling again is enough to go on: the next step counts without another Start.
    m_player->SetEnabled(true);
    m_option.m_on = false;
    m_player->Step();
    EXPECT_EQ(m_player->GetStepCount(), 1u);
    EXPECT_EQ(m_player->GetTextTable(), m_player->GetStream()->GetTextTable());
}

TEST_F(SubtitlePlayerTest, AMissingFileOrANameTooLongForItsBufferLeavesItUnloaded)
{
    ForgetDataReports();
    const DataReportHook previous = SetDataReportHook(&KeepReport);
    s_reports.clear();
    EXPECT_FALSE(m_player->Load("SUBS\\NONE"));
    EXPECT_FALSE(m_player->IsLoaded());
    // "LANG:" and ".TXT" take 9 of the 64 bytes: 54 characters fit, 55 do not.
    const std::string longest = "SUBS\\" + std::string(49, 'A');
    // The name has 5 + 49 = 54 characters, and with the 9 added and the closing zero it fills the
    // 64 bytes exactly. This load fails too, as there is no such file, so the reports are counted
    // after it and the longer name must add exactly one.
    EXPECT_FALSE(m_player->Load(longest.c_str()));
    const size_t before = s_reports.size();
    EXPECT_FALSE(m_player->Load((longest + "A").c_str()));
    EXPECT_FALSE(m_player->IsLoaded());
    ASSERT_EQ(s_reports.size(), before + 1);
    EXPECT_NE(s_reports.back().find("too long"), std::string::npos) << s_reports.back();
    // The hook is shared by the whole program, so the one found at the start is put back.
    SetDataReportHook(previous);
}
} // namespace
