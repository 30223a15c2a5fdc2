/*
 * Checks that an autosave rewrites the current save with the live profile, refuses when the file
 * is no longer the one it knows, and gives up on a write that does not finish. A test first makes
 * "Run" the current save, then changes the money, the file or the storage service, and calls
 * SaveNow or goes through the trigger. Results are read back from the memory file system, the
 * notice state and the captured reports.
 */
#include "tests/game/profile/ProfileScreenFixture.h"

#include "core/app/application/DevReport.h"
#include "game/profile/AutosaveTrigger.h"

#include <string>
#include <vector>

namespace
{
// The report hook is a plain function pointer with no context argument, so the text is gathered
// here; a test clears it before installing the hook.
std::string s_autosaveReports;

void KeepAutosaveReport(const char* message, const char*, const char*, int)
{
    s_autosaveReports += message;
}

class AutosaveTest : public ProfileScreenTest
{
protected:
    AutosaveTest() { SetService<AutosaveTrigger>(EService_AutosaveTrigger, &m_trigger); }
    ~AutosaveTest() override { SetService<AutosaveTrigger>(EService_AutosaveTrigger, nullptr); }

    /// Writes "Run" as the game would and makes it the current save.
    void StartOnSave()
    {
        PutSave(u"Run", MakePayload());
        SaveInfo info;
        (void)m_storage.SetSearchName(u"Run");
        // The info read here is what SetCurrentSave remembers of the file, so it must be taken
        // after PutSave.
        ASSERT_EQ(m_storage.GetSaveInfo(info), SaveStorage::kNamedSearch);
        m_autosave.SetCurrentSave(u"Run", &info);
    }
    std::vector<uint8_t> FileBytes()
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(m_files.GetFileBytes(HostPath("Run"), bytes));
        return bytes;
    }

    AutosaveTrigger m_trigger;
};

TEST_F(AutosaveTest, TheCurrentSaveIsWrittenAgainWithTheLiveBlocks)
{
    StartOnSave();
    m_profile.SetMoney(31337);
    m_files.SetNow(kFirstSaveTime + 60);
    EXPECT_TRUE(m_autosave.SaveNow());
    std::vector<uint8_t> read(SavePayloadLayout::kSize);
    ASSERT_TRUE(m_storage.ReadSave(u"Run", read.data(), uint32_t(read.size())));
    EXPECT_EQ(LoadI32(read.data(), ProgressLayout::kMoney), 31337);
    // The first autosave changed the file, so this second one succeeds only if the remembered info
    // was renewed after that write.
    m_profile.SetMoney(2);
    EXPECT_TRUE(m_autosave.SaveNow()) << "the file it wrote itself counts as unchanged";
}

TEST_F(AutosaveTest, ASaveChangedOrRemovedOutsideTheGameIsNotWritten)
{
    for (const bool removed : {false, true})
    {
        SCOPED_TRACE(removed ? "removed" : "rewritten later");
        StartOnSave();
        if (removed)
            ASSERT_TRUE(m_files.DeleteFile(HostPath("Run")));
        else
            PutSave(u"Run", MakePayload(), 3600);
        std::vector<uint8_t> before;
        // In the removed case this is false, and the later comparison then fails if the autosave
        // creates the file again.
        const bool existed = m_files.GetFileBytes(HostPath("Run"), before);
        m_profile.SetMoney(77);
        EXPECT_FALSE(m_autosave.SaveNow());
        std::vector<uint8_t> after;
        EXPECT_EQ(m_files.GetFileBytes(HostPath("Run"), after), existed);
        EXPECT_EQ(after, before) << "nothing is written";
    }
}

TEST_F(AutosaveTest, TheTriggerAnswersFalseWithoutACurrentSaveAndShowsTheNoticeFor240Ticks)
{
    EXPECT_FALSE(m_trigger.StartWithNotice());
    EXPECT_FALSE(m_trigger.StartSilently());
    EXPECT_EQ(m_trigger.GetNoticeState(), 0) << "no save, no notice";

    StartOnSave();
    EXPECT_TRUE(m_trigger.StartSilently());
    EXPECT_EQ(m_trigger.GetNoticeState(), 0);
    EXPECT_TRUE(m_trigger.StartWithNotice());
    for (int tick = 0; tick < AutosaveTrigger::kNoticeTicks; ++tick)
    {
        // The state is checked before the update, so the notice still shows on the last tick and
        // is gone after that tick's update.
        ASSERT_EQ(m_trigger.GetNoticeState(), 2) << tick;
        m_trigger.UpdateNotice();
    }
    EXPECT_EQ(m_trigger.GetNoticeState(), 0);
}

/// Storage whose writes never report completion; each poll moves the clock on a second.
class StuckStorage final : public SaveStorage
{
public:
    StuckStorage(HostFileSystem* files, ManualHostClock& clock) : SaveStorage(files), m_clock(clock) {}
    // The clock moves only when the storage is polled, so the wait reaches its time limit without
    // real delay. The method is const, which is why the counter is mutable.
    bool IsOperationComplete() const override
    {
        m_clock.AdvanceSeconds(1.0);
        ++m_polls;
        return false;
    }
    ManualHostClock& m_clock;
    mutable int m_polls = 0;
};

TEST_F(AutosaveTest, AWriteThatNeverCompletesGivesUpAfterTheQuitBoundWithOneReport)
{
    StartOnSave();
    StuckStorage stuck(&m_files, m_platform.Clock());
    ASSERT_TRUE(stuck.Initialise(1));
    SetService<SaveStorage>(EService_SaveStorage, &stuck);
    s_autosaveReports.clear();
    const DevReportHook previous = SetDevReportHook(&KeepAutosaveReport);
    const bool saved = m_autosave.SaveNow();
    // The hook and the storage service are put back before the checks, since stuck is a local that
    // must not stay registered after the test.
    SetDevReportHook(previous);
    SetService<SaveStorage>(EService_SaveStorage, &m_storage);
    EXPECT_FALSE(saved);
    // One poll is one second on the manual clock, so 20 polls allow at most 20 seconds of waiting.
    EXPECT_LE(stuck.m_polls, 20) << "polled for a few steps and the quit bound only";
    // Counting line ends counts reports, as a single report is expected to carry one.
    EXPECT_EQ(std::count(s_autosaveReports.begin(), s_autosaveReports.end(), '\n'), 1) << s_autosaveReports;
    EXPECT_NE(s_autosaveReports.find("autosave"), std::string::npos) << s_autosaveReports;
}
} // namespace
