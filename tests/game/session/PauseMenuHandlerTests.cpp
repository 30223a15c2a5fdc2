// The pause menu's events and queries: the confirmation and its 30-tick wait, the main page's
// answers, the money count-down of the failure page, the code entry, the tuning of a test run
// and the progress and scores pages.
#include "game/codec/ProfileLayout.h"
#include "game/session/PauseMenuHandler.h"
#include "tests/game/session/SessionFixture.h"
#include "ui/GuiQueryChannel.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/// The last answer of each form.
class PauseAnswers final : public GuiQueryChannel
{
public:
    void SetState(int32_t value) override { m_state = value; }
    void SetInt(int32_t value) override { m_int = value; }
    void SetFloat(float value) override { m_float = value; }
    void SetText(const char16_t* text) override { m_text = text != nullptr ? text : u""; }
    // The values -99 and "?" mark a form that was not answered, which keeps "answered 0" or
    // "answered an empty text" apart from "no answer at all".
    int32_t m_state = -99;
    int32_t m_int = -99;
    float m_float = -99.0f;
    std::u16string m_text = u"?";
};

class PauseMenuHandlerTest : public SessionFixture
{
protected:
    // The base fixture is complete by now, so the session exists. The answer channel is registered
    // before any query is posted.
    PauseMenuHandlerTest()
    {
        SetService<GuiQueryChannel>(EService_GuiQueryChannel, &m_answers);
        Pause().Open(PauseMenuHandler::EPage_Main, false);
    }
    // Takes the channel out while m_answers is still alive; the base fixture's teardown then runs
    // without a pointer to a dead member.
    ~PauseMenuHandlerTest() override { SetService<GuiQueryChannel>(EService_GuiQueryChannel, nullptr); }

    PauseMenuHandler& Pause() { return m_session->GetPauseMenu(); }
    // Clears the former answers first, so a value cannot leak from one query into the next. The
    // object is assigned in place, which keeps the registered address valid. The reference
    // returned is to that one shared object: read it before asking again.
    PauseAnswers& Ask(const char* text)
    {
        m_answers = PauseAnswers{};
        Post(text);
        return m_answers;
    }
    /// Updates of the open menu, as the session gives it each game tick.
    void Updates(int count)
    {
        for (int i = 0; i < count; ++i)
            Pause().Update();
    }
    // Appends an entry behind the last one: the mission first, its status four bytes on, then the
    // raised count. With a count of 1 the new entry starts one entry size past kProgressEntries.
    // Neither room in the block nor a mission already listed is checked.
    void AddProgressEntry(uint32_t mission, uint32_t status)
    {
        uint32_t size = 0;
        uint8_t* const block = m_profile.GetProgressBlock(size);
        const uint32_t count = LoadU32(block, ProgressLayout::kProgressCount);
        const size_t entry = ProgressLayout::kProgressEntries + count * ProgressLayout::kProgressEntryBytes;
        StoreU32(block, entry, mission);
        StoreU32(block, entry + 4, status);
        StoreU32(block, ProgressLayout::kProgressCount, count + 1);
    }

    PauseAnswers m_answers;
};
} // namespace

TEST_F(PauseMenuHandlerTest, AConfirmedChoiceActsThirtyTicksAfterYes)
{
    struct Choice
    {
        const char* m_enter;
        int32_t m_pending;
        const char* m_posted;
    };
    // Each row gives the event that asks for the confirmation, the number the page reports for the
    // pending choice, and the event due after the wait.
    for (const Choice& choice :
         {Choice{"pm_enter_era_then", 2, "levelswitch_1"}, Choice{"pm_enter_era_now", 1, "levelswitch_0"},
          Choice{"pm_enter_restart", 0, "restart"}, Choice{"pm_enter_quit", 3, "frontend"}})
    {
        SCOPED_TRACE(choice.m_enter);
        // Opens the menu anew, so that no row starts from the page where the row before it ended.
        Pause().Open(PauseMenuHandler::EPage_Main, false);
        Post(choice.m_enter);
        EXPECT_EQ(Ask("stat_pmq_restart_quit").m_int, choice.m_pending);
        // Forgets what was heard up to here, so the checks below see just what follows the "yes".
        m_recorder.m_heard.clear();
        Post("pm_yes");
        // One update short of the wait: after 29 nothing may be posted, and the 30th posts both
        // the end of the wait and the choice's own event.
        Updates(29);
        EXPECT_FALSE(m_recorder.Heard(choice.m_posted));
        Updates(1);
        EXPECT_TRUE(m_recorder.Heard("pm_finished_wait"));
        EXPECT_TRUE(m_recorder.Heard(choice.m_posted));
    }
    // Read after the last row, so the request must still stand once the restart and quit choices
    // have run.
    EXPECT_TRUE(GameFlowFlags::Get().m_eraSwitchRequested);
}

TEST_F(PauseMenuHandlerTest, TheMainPageAnswersItsQueries)
{
    EXPECT_EQ(Ask("pm_val_num_car_total").m_int, 76);
    EXPECT_EQ(Ask("pm_val_num_car_collected").m_int, 1) << "none stored reads 1";
    uint32_t size = 0;
    uint8_t* const garage = m_profile.GetGarageBlock(size);
    // Fills a hundred slots with a hundred different model words; the count still answers 76, the
    // same as the total.
    for (int slot = 0; slot < 100; ++slot)
        StoreU32(garage, GarageLayout::SlotOffset(slot) + GarageLayout::kModelWord, uint32_t(slot));
    EXPECT_EQ(Ask("pm_val_num_car_collected").m_int, 76);
    m_profile.SetMoney(1234);
    EXPECT_EQ(Ask("pm_val_credit").m_int, 1234);
    EXPECT_EQ(Ask("stat_dev").m_state, 2);
    Post("settings_changed");
    EXPECT_TRUE(Pause().HaveSettingsChanged());
    Post("pm_enter_settings");
    EXPECT_FALSE(Pause().HaveSettingsChanged());
    Post("exitMenu");
    EXPECT_FALSE(Pause().IsOpen());
    EXPECT_EQ(Ask("pm_val_num_car_total").m_int, -99) << "closed: not listening";
}

TEST_F(PauseMenuHandlerTest, TheMoneyCountsDownAfterADelayToTheProfilesMoney)
{
    m_profile.SetMoney(400);
    Pause().ShowDeadCredit(1000);
    // The amount taken per step depends on the level's era: 50 in era 1, otherwise 5.
    const int32_t step = LevelData::Get().GetLevelEra() == 1 ? 50 : 5;
    Updates(120);
    EXPECT_EQ(Ask("pm_val_dead_credit").m_int, 1000) << "the delay";
    // The first 120 updates change nothing; the 121st takes the first step, to 950 or 995.
    Updates(1);
    EXPECT_EQ(Pause().GetDeadCredit(), 1000 - step);
    // The way from 1000 to 400 is 600, which is 12 steps of 50 or 120 steps of 5. A thousand
    // updates are far more than needed, so this also shows that the count stops at the profile's
    // money.
    Updates(1000);
    EXPECT_EQ(Pause().GetDeadCredit(), 400);
}

TEST_F(PauseMenuHandlerTest, ACodeIsCheckedOnlyWhenEveryCharacterIsAllowed)
{
    Post("pm_enter_cheatcode");
    EXPECT_EQ(Ask("val_nameentry_title").m_int, 1);
    // An empty text is a real answer here, unlike the "?" further down.
    EXPECT_EQ(Ask("txt_entryname").m_text, u"");
    // Outside code entry "char_accept" does nothing; "mu_cancel" ends it.
    Post("mu_cancel");
    Post("char_accept");
    // -1 is the result before any check, so the accept after the cancel did not reach the checker.
    EXPECT_EQ(Pause().GetCheatChecker().GetLastResult(), -1);
    EXPECT_EQ(Ask("txt_entryname").m_text, u"?") << "no answer outside code entry";
    EXPECT_EQ(Ask("val_nameentry_title").m_int, -99) << "the save pages answer the title outside code entry";
}

TEST_F(PauseMenuHandlerTest, TuningWithoutATunableVehicleChangesNothingAndAnswersLocked)
{
    EXPECT_EQ(Ask("tr_val_adv_springs").m_int, 1);
    Post("tr_tune_brake");
    // Still 0, the springs: trying to pick the brake left the selection where it was. The two
    // states below agree, with 0 for the selected parameter and 2 for a locked one.
    EXPECT_EQ(Ask("tr_advtext").m_int, 0) << "a locked parameter is not selected";
    EXPECT_EQ(Ask("tr_stat_np_springs").m_state, 0);
    EXPECT_EQ(Ask("tr_stat_np_brake").m_state, 2);
    Post("tr_inc_generic");
    EXPECT_FLOAT_EQ(Ask("tr_val_generic").m_float, 0.0f);
}

TEST_F(PauseMenuHandlerTest, TheProgressPagesAnswerTheirGroupsEntries)
{
    // The street group starts at mission 171, so 171, 172 and 173 are its entries 0, 1 and 2.
    // Entry 0 has status 3 and counts as perfect, entry 2 has status 1 and does not, and entry 1
    // is left without a status.
    AddProgressEntry(171, 3);
    AddProgressEntry(173, 1);
    // A best time of 3723 s: the record keeps 62 minutes modulo 60, and 3 seconds.
    m_profile.SetMissionRecord(171, 2u | 3u << 16);
    Post("pm_progress_reset");
    Post("pm_progress_now");
    EXPECT_EQ(Ask("pm_progress_button_0").m_state, 2) << "no group yet";
    EXPECT_EQ(Ask("pm_progress_street_sel").m_int, 1);
    EXPECT_EQ(Ask("pm_progress_title").m_int, 1) << "the street races";
    EXPECT_EQ(Ask("pm_progress_button_0").m_state, 0);
    EXPECT_EQ(Ask("pm_progress_button_1").m_state, 1) << "no status for 172";
    // Nine entries have the indices 0 to 8. Index 9 and a negative index get the same 2 as a page
    // without a group, so a bad index in the query's name must not reach the entries.
    EXPECT_EQ(Ask("pm_progress_button_9").m_state, 2) << "beyond the nine entries";
    EXPECT_EQ(Ask("pm_progress_button_-1").m_state, 2);
    EXPECT_EQ(Ask("pm_progress_perfect_0").m_int, 1);
    EXPECT_EQ(Ask("pm_progress_perfect_2").m_int, 0);
    EXPECT_EQ(Ask("pm_progress_perfect_-3").m_int, 0);
    EXPECT_EQ(Ask("pm_progress_imperfect").m_int, 1) << "a time group";
    // The record holds the minutes in its low 16 bits and the seconds above them. 3723 s is 62
    // minutes and 3 seconds, and 62 modulo 60 leaves 2, so the hour is lost from the text.
    EXPECT_EQ(Ask("pm_progress_time_0").m_text, u"00:02:03");
    EXPECT_EQ(Ask("pm_progress_loanhitman_stat").m_int, 2) << "no loan mission has a status";

    // Scrolling: the up arrow shows once past 5, the down arrow hides at 9 in the present.
    for (int i = 0; i < 6; ++i)
        Post("pm_progress_down");
    // For the arrows 0 means shown and 1 hidden. Six steps down have passed 5, and the five
    // further ones reach the end, where the down arrow goes.
    EXPECT_EQ(Ask("pm_stat_uparrow").m_state, 0);
    for (int i = 0; i < 5; ++i)
        Post("pm_progress_down");
    EXPECT_EQ(Ask("pm_stat_downarrow").m_state, 1);
    Post("pm_progress_reset");
    EXPECT_EQ(Ask("pm_stat_uparrow").m_state, 1);
    EXPECT_EQ(Ask("pm_progress_dsurvival_state").m_state, 2) << "none in the present";
}
