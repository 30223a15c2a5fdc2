// The pause menu's code entry typed on the keyboard: letters by the keys' names with Shift, and a
// key whose name is a character outside the code alphabet sends the page back without a check.
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/PauseMenuHandler.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/NullPlatformScope.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CodeEntryMenus final : public MenuManager
{
public:
    bool OpenScreen(const char* name, int, bool) override
    {
        m_calls.push_back(std::string("open ") + name);
        return true;
    }
    void Back(int, bool) override { m_calls.push_back("back"); }
    std::vector<std::string> m_calls;
};

class CodeEntryTypingTest : public testing::Test
{
protected:
    CodeEntryTypingTest()
    {
        SetService<PlatformService>(EService_PlatformService, &m_platformService);
        SetService<EventDispatcher>(EService_EventDispatcher, &m_events);
        SetService<GuiQueryChannel>(EService_GuiQueryChannel, &m_answers);
        SetService<InputService>(EService_InputService, &m_input);
        SetService<PlayerProfile>(EService_PlayerProfile, &m_profile);
        SetService<MenuManager>(EService_MenuManager, &m_menus);
        (void)m_input.Start();
        m_pause.Open(PauseMenuHandler::EPage_Main, false);
        m_events.Post("pm_enter_cheatcode");
        m_menus.m_calls.clear();
    }
    ~CodeEntryTypingTest() override
    {
        m_pause.Close();
        m_input.Stop();
        SetService<MenuManager>(EService_MenuManager, nullptr);
        SetService<PlayerProfile>(EService_PlayerProfile, nullptr);
        SetService<InputService>(EService_InputService, nullptr);
        SetService<GuiQueryChannel>(EService_GuiQueryChannel, nullptr);
        SetService<EventDispatcher>(EService_EventDispatcher, nullptr);
        SetService<PlatformService>(EService_PlatformService, nullptr);
    }

    ScriptedKeyboardMouseDevice& Keys()
    {
        return static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse());
    }
    /// One tick of the pause menu with the key pressed, and one with it let go.
    void Tap(uint8_t key)
    {
        for (bool down : {true, false})
        {
            Keys().QueueKey(key, down);
            m_platform.Clock().AdvanceSeconds(0.008);
            m_input.Update();
            m_pause.Update();
        }
    }
    void Type(const std::vector<uint8_t>& keys)
    {
        Keys().QueueKey(kShift, true);
        for (uint8_t key : keys)
            Tap(key);
        Keys().QueueKey(kShift, false);
    }
    std::u16string Typed()
    {
        const GuiQueryChannel::TextPair text = m_answers.QueryPair("txt_entryname");
        return text.m_wide != nullptr ? text.m_wide : u"";
    }

    static constexpr uint8_t kShift = 42;
    static constexpr uint8_t kReturn = 28;
    NullPlatformScope m_platform;
    PlatformService m_platformService;
    EventDispatcher m_events;
    GuiQueryChannel m_answers;
    InputService m_input;
    MemoryHostFileSystem m_files;
    PlayerProfile m_profile{&m_files};
    CodeEntryMenus m_menus;
    PauseMenuHandler m_pause;
};
} // namespace

TEST_F(CodeEntryTypingTest, AnExactCodeOpensTheAcceptedPageAndEarnsItsReward)
{
    Type({25, 18, 45, 17, 23, 49, 20}); // P E X W I N T
    EXPECT_EQ(Typed(), u"PEXWINT");
    Tap(kReturn);
    EXPECT_EQ(m_pause.GetCheatChecker().GetLastResult(), 1);
    EXPECT_TRUE(m_profile.IsRewardEnabled(1));
    EXPECT_EQ(m_menus.m_calls, std::vector<std::string>{"open CheatAc"});
}

TEST_F(CodeEntryTypingTest, ACharacterOutsideTheAlphabetGoesBackUnchecked)
{
    Keys().SetKeyName(18, u"\u00E9"); // the E key of a layout that labels it "é"
    Type({25, 18, 45});
    Tap(kReturn);
    EXPECT_EQ(m_menus.m_calls, std::vector<std::string>{"back"});
    EXPECT_EQ(m_pause.GetCheatChecker().GetLastResult(), -1) << "not checked";
    // A full text takes no more; a blank is never its first character.
    m_events.Post("pm_enter_cheatcode");
    Tap(57); // the space bar
    Type({20, 18, 20, 18, 20, 18, 20, 18, 20, 18});
    EXPECT_EQ(Typed().size(), size_t(PauseMenuHandler::kCodeCapacity));
    EXPECT_EQ(Typed()[0], u'T');
}
