// The key-mapping pages: capturing keys, buttons and axes into the edit copy, paging, discarding and
// accepting, as the pages' events and the scripted devices drive them.

#include "control/input/KeyMappingScreen.h"
#include "control/input/UiActionDefinitions.h"
#include "core/files/ConfigTokenizerFiles.h"
#include "core/files/MemoryConfigFiles.h"
#include "core/input/InputCodes.h"
#include "core/time/EventDispatcher.h"
#include "tests/core/input/InputServiceFixture.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint8_t kKeyMappingEscape = 1;
constexpr uint8_t kKeyH = 35;
constexpr uint8_t kKeyJ = 36;
constexpr uint8_t kKeyK = 37;
constexpr int kKeyMappingDomain = EInputDomain_Simulation;

/// Texts "T<id>" of the controls table.
class KeyMappingTexts final : public ControlsTextSource
{
public:
    // Returns null for ids from 1000 upwards. The pointer leads into m_texts, which does not
    // change after construction, so it stays valid as long as this object lives.
    const char16_t* GetControlsText(uint32_t id) const override
    {
        if (id >= kCount)
            return nullptr;
        return m_texts[id].c_str();
    }
    KeyMappingTexts()
    {
        for (uint32_t id = 0; id < kCount; ++id)
        {
            const std::string narrow = "T" + std::to_string(id);
            // The text is plain ASCII, so widening it character by character gives the right
            // UTF-16 string.
            m_texts[id] = std::u16string(narrow.begin(), narrow.end());
        }
        // Text 0 is the exception to the "T<id>" pattern, so a lookup of id 0 stands out from the
        // others.
        m_texts[0] = u"--";
    }

private:
    static constexpr uint32_t kCount = 1000;
    std::u16string m_texts[kCount];
};

/// Keeps the last text answer.
class KeyMappingQuery final : public GuiQueryChannel
{
public:
    // A null answer is stored as a visible marker. Together with the clearing in
    // KeyMappingTest::Text this keeps "answered with null" apart from "not answered", which leaves
    // the string empty.
    void SetText(const char16_t* text) override { m_text = text != nullptr ? text : u"(null)"; }
    std::u16string m_text;
};

/// Records the pages the screen opens and closes.
class KeyMappingPageLog final : public MenuManager
{
public:
    // The calls are logged as words in the order they arrive, so a test can look at the last entry
    // to see what the screen did to its pages. Success is reported in all cases.
    bool OpenScreen(const char* name, int, bool) override
    {
        m_pages.push_back(std::string("open ") + name);
        return true;
    }
    void Back(int, bool) override { m_pages.push_back("close"); }
    void RestartScreen(int) override { m_pages.push_back("refresh"); }
    bool SwitchToScreen(const char* name, int, uint32_t) override
    {
        m_pages.push_back(std::string("switch ") + name);
        return true;
    }
    std::vector<std::string> m_pages;
};

// Builds one action entry in the syntax of the definitions file. For Vehicle_Horn and 20 it gives:
// ACTION ACTION_STRING "Vehicle_Horn" DISPLAY_ID 20 END. The display id is the text id of the
// action's label, so that row is shown as "T20".
std::string KeyMappingUiRecord(const char* action, int display)
{
    return std::string("ACTION ACTION_STRING \"") + action + "\" DISPLAY_ID " + std::to_string(display) + " END\n";
}

/// The game's bindings with the horn on H and the steering on the pad's left stick; the vehicle
/// section lists the horn and the steering, the character section `characterRows` actions; the
/// screen hears the events.
class KeyMappingTest : public InputServiceFixture
{
protected:
    KeyMappingTest()
    {
        // The file slots, the binding table and the text source are global, so their former values
        // are kept for the destructor.
        m_previousFiles = InstallConfigFileSlots(&m_files);
        std::memcpy(&m_savedTable, &GetGlobalBindingTable(), sizeof m_savedTable);
        m_savedTexts = GetGlobalActionMap().GetTextSource();
        GetGlobalActionMap().SetTextSource(&m_texts);
        InputActionMap& game = GetGlobalActionMap();
        game.ResetDomain(kKeyMappingDomain);
        game.SetButtonBinding(kKeyMappingDomain, "Vehicle_Horn", kKeyH, kInputCodeAlwaysDown);
        game.SetAxisBinding(kKeyMappingDomain, "Vehicle_Steer", EInputAxis_PadLeftX, true);

        ServiceTable[EService_EventDispatcher] = &m_events;
        ServiceTable[EService_GuiQueryChannel] = &m_query;
        ServiceTable[EService_MenuManager] = static_cast<MenuManager*>(&m_menus);
        // This slot takes the definitions of the sections and rows, despite its name. The bindings
        // themselves are reached through GetGlobalActionMap().
        ServiceTable[EService_InputActionMap] = &m_definitions;
        // Keys get fixed names, so the expected binding texts do not depend on the keyboard layout
        // of the machine.
        Keys().SetKeyName(kKeyH, u"H");
        Keys().SetKeyName(kKeyJ, u"J");
        Keys().SetKeyName(kKeyK, u"K");
        Controllers().SetPadConnected(true);
        Start();
        // The screen is initialised last, when the dispatcher, query channel, page manager and
        // definitions are in their slots and the devices have started.
        m_screen.Initialise();
    }
    ~KeyMappingTest() override
    {
        // The screen stops listening while the event dispatcher is still in its slot. After that
        // the slots are emptied and the saved globals put back, before the members they point to
        // are destroyed.
        m_screen.StopListening();
        ServiceTable[EService_InputActionMap] = nullptr;
        ServiceTable[EService_MenuManager] = nullptr;
        ServiceTable[EService_GuiQueryChannel] = nullptr;
        ServiceTable[EService_EventDispatcher] = nullptr;
        GetGlobalActionMap().SetTextSource(m_savedTexts);
        std::memcpy(&GetGlobalBindingTable(), &m_savedTable, sizeof m_savedTable);
        InstallConfigFileSlots(m_previousFiles);
    }

    // Writes the definitions file into the memory files and loads it. Vehicle row 0 is the horn
    // and row 1 the steering. The character rows all name the same action and differ in their
    // display id: three rows get 30, 31 and 32. Calling it again replaces the earlier sections,
    // which the paging test relies on, and zero rows give an empty section.
    void LoadSections(int characterRows)
    {
        std::string text = "SECTION Vehicle\n" + KeyMappingUiRecord("Vehicle_Horn", 20) + KeyMappingUiRecord("Vehicle_Steer", 21) + "END\n";
        text += "SECTION Character\n";
        for (int row = 0; row < characterRows; ++row)
            text += KeyMappingUiRecord("Character_Shoot", 30 + row);
        text += "END\n";
        m_files.Add(UiActionDefinitions::kFileName, text);
        m_definitions.LoadUiDefinitions();
    }
    void Post(const std::string& text) { m_events.Post(text.c_str()); }
    int32_t State(const std::string& text)
    {
        // The -1 is planted first, so an event that gets no answer shows up as -1 and cannot pass
        // with the answer to an earlier query.
        m_query.SetState(-1);
        Post(text);
        return m_query.GetInt();
    }
    std::u16string Text(const std::string& text)
    {
        m_query.m_text.clear();
        Post(text);
        return m_query.m_text;
    }
    /// One game tick: the devices are read, then the screen updates.
    void Tick()
    {
        Poll();
        m_screen.Update();
    }
    // The reference leads into the screen's edit copy, so it also shows changes made after the
    // call. The action must have a record in the domain, because the result of the search is
    // dereferenced directly.
    const InputBindingRecord& EditRecord(const char* action)
    {
        return *m_screen.GetEditMap().FindRecord(kKeyMappingDomain, action);
    }
    // The counterpart of EditRecord for the table the game plays with. Comparing the two shows
    // whether a change has been accepted yet.
    const InputBindingRecord& GameRecord(const char* action)
    {
        return *GetGlobalActionMap().FindRecord(kKeyMappingDomain, action);
    }

    MemoryConfigFiles m_files;
    ConfigFileSlots* m_previousFiles = nullptr;
    InputBindingTable m_savedTable{};
    const ControlsTextSource* m_savedTexts = nullptr;
    KeyMappingTexts m_texts;
    EventDispatcher m_events;
    KeyMappingQuery m_query;
    KeyMappingPageLog m_menus;
    UiActionDefinitions m_definitions;
    // Declared last and so destroyed first, while the services and texts it was given are still
    // alive.
    KeyMappingScreen m_screen;
};
} // namespace

TEST_F(KeyMappingTest, EscapeCancelsTheCaptureAndIsNeverBound)
{
    LoadSections(3);
    Post("km_cust_init veh");
    Post("km_cust_start_input 0");
    EXPECT_TRUE(m_screen.IsCapturing());
    EXPECT_EQ(m_menus.m_pages.back(), "open kmWait");
    // The answer tells the waiting page what is being asked for: 0 for a button action, 1 for an
    // axis action, and 2 once an axis action has its first button and waits for the second.
    EXPECT_EQ(State("km_stat_waiting_button_axis"), 0) << "a button action";

    Keys().QueueKey(kKeyMappingEscape, true);
    Tick();
    EXPECT_FALSE(m_screen.IsCapturing());
    EXPECT_EQ(m_menus.m_pages.back(), "close");
    // The tick that cancels the capture sets the countdown to 30 without counting it down as well.
    // The thirty updates below then bring it to exactly zero.
    EXPECT_EQ(m_screen.GetClosingCountdown(), 30);
    EXPECT_EQ(EditRecord("Vehicle_Horn").m_slots[0].m_code, kKeyH);
    for (int tick = 0; tick < 30; ++tick)
        m_screen.Update();
    EXPECT_EQ(m_screen.GetClosingCountdown(), 0);
}

TEST_F(KeyMappingTest, AKeyPressedWritesTheEditCopyOnlyAndDiscardRestoresTheGamesTable)
{
    LoadSections(3);
    Post("km_cust_init veh");
    Post("km_cust_start_input 0");
    Keys().QueueKey(kKeyJ, true);
    Tick();
    EXPECT_FALSE(m_screen.IsCapturing());
    EXPECT_EQ(EditRecord("Vehicle_Horn").m_slots[0].m_code, kKeyJ);
    EXPECT_EQ(GameRecord("Vehicle_Horn").m_slots[0].m_code, kKeyH) << "nothing reaches the game before accepting";
    EXPECT_EQ(Text("km_cust_act 0"), u"T20");
    // GetBindingText counts the slots from 1, while m_slots counts from 0, so this is the text of
    // m_slots[0].
    const std::u16string jName = m_screen.GetEditMap().GetBindingText(kKeyMappingDomain, "Vehicle_Horn", 1).m_text;
    EXPECT_EQ(jName, u"J");
    EXPECT_EQ(Text("km_cust_key 0"), jName);

    // Discarding copies the game's bindings over the edit copy, so the horn is back on H, and it
    // closes the page.
    Post("km_cust_discard");
    EXPECT_EQ(EditRecord("Vehicle_Horn").m_slots[0].m_code, kKeyH);
    EXPECT_EQ(m_menus.m_pages.back(), "close");

    // The section chosen by km_cust_init is still in force after the discard, so row 0 is the horn
    // again.
    Post("km_cust_start_input 0");
    // J is still down from the first capture. Its release gets a tick of its own and is not taken
    // as input: the capture goes on waiting, and the next tick binds K.
    Keys().QueueKey(kKeyJ, false);
    Tick();
    Keys().QueueKey(kKeyK, true);
    Tick();
    Post("km_cust_accept");
    EXPECT_EQ(GameRecord("Vehicle_Horn").m_slots[0].m_code, kKeyK) << "accepted";
}

TEST_F(KeyMappingTest, AButtonAndAnAxisInOneTickLeaveTheAxisInTheFirstSlot)
{
    LoadSections(3);
    ASSERT_TRUE(m_input.SelectVibrationDevice(1));
    Post("km_cust_init veh");
    Post("km_cust_start_input 0");
    Keys().QueueKey(kKeyJ, true);
    PadState pushed;
    // XInput-style pad states carry a packet number that changes with the state, so the pushed
    // stick comes with a new one.
    pushed.m_packetNumber = 7;
    // About 92 percent of the full travel of 32767, a clear push to one side.
    pushed.m_thumbLeftX = 30000;
    Controllers().QueuePadState(pushed);
    Tick();
    EXPECT_FALSE(m_screen.IsCapturing());
    const InputBindingRecord& horn = EditRecord("Vehicle_Horn");
    // The kind belongs to the action and stays a button. What the slot holds is told by its own
    // m_isButton, here 0 for an axis. J arrived in the same tick, but the axis is what remains in
    // slot 0.
    EXPECT_EQ(horn.m_kind, EInputBindingKind_Button);
    EXPECT_EQ(horn.m_slots[0].m_code, EInputAxis_PadLeftX);
    EXPECT_EQ(horn.m_slots[0].m_isButton, 0);
}

TEST_F(KeyMappingTest, AnAxisActionTakesTwoButtonsInTwoStages)
{
    LoadSections(3);
    Post("km_cust_init veh");
    Post("km_cust_start_input 1");
    EXPECT_EQ(State("km_stat_waiting_button_axis"), 1);
    Keys().QueueKey(kKeyJ, true);
    Tick();
    EXPECT_TRUE(m_screen.IsCapturing());
    EXPECT_EQ(State("km_stat_waiting_button_axis"), 2);
    // J is still held in this tick. It was taken by the first stage and does not count as a new
    // press, so the second slot gets K.
    Keys().QueueKey(kKeyK, true);
    Tick();
    EXPECT_FALSE(m_screen.IsCapturing());
    const InputBindingRecord& steer = EditRecord("Vehicle_Steer");
    EXPECT_EQ(steer.m_slots[0].m_code, kKeyJ);
    EXPECT_EQ(steer.m_slots[1].m_code, kKeyK);
    InputActionMap& edit = m_screen.GetEditMap();
    const std::u16string first = edit.GetBindingText(kKeyMappingDomain, "Vehicle_Steer", 1).m_text;
    const std::u16string second = edit.GetBindingText(kKeyMappingDomain, "Vehicle_Steer", 2).m_text;
    // An axis action on two buttons is shown as both names with text 6 of the controls table
    // between them, here "J" + "T6" + "K".
    EXPECT_EQ(Text("km_cust_key 1"), first + u"T6" + second) << "first, text 6, second";
    EXPECT_EQ(Text("km_cust_key 1"), u"JT6K");
}

TEST_F(KeyMappingTest, PagesHoldTenRecordsAndAnEmptySectionPagesSafely)
{
    struct Case
    {
        int m_rows;
        int m_pages;
        int m_pageDownOnFirst;
    };
    // The number of pages is the rows divided by ten, rounded up, but at least one: 10 rows give
    // 1, 11 and 20 give 2, and an empty section still has 1. For the paging states 2 means there
    // is no page that way and 0 means there is one.
    for (const Case& c : {Case{10, 1, 2}, Case{11, 2, 0}, Case{0, 1, 2}, Case{20, 2, 0}})
    {
        LoadSections(c.m_rows);
        // Opening a section starts at its first page. The 11-row case ends on page 1, yet the
        // empty section after it has no page above.
        Post("km_cust_init char");
        EXPECT_EQ(m_screen.GetPageCount(), c.m_pages) << c.m_rows;
        EXPECT_EQ(State("km_cust_stat_pgdn"), c.m_pageDownOnFirst) << c.m_rows;
        EXPECT_EQ(State("km_cust_stat_pgup"), 2) << c.m_rows;
        // Paging stops at both ends: going back from page 0 stays there, and going on from a
        // single page stays on it as well.
        Post("km_cust_prev_page");
        EXPECT_EQ(m_screen.GetPage(), 0);
        Post("km_cust_next_page");
        EXPECT_EQ(m_screen.GetPage(), c.m_pages - 1) << c.m_rows;
    }

    LoadSections(0);
    Post("km_cust_init char");
    EXPECT_EQ(Text("km_cust_act 0"), u"T5") << "beyond the records";
    // The key state of a row without a record is 2, the same answer the paging states give when
    // there is nowhere to go.
    EXPECT_EQ(State("km_cust_stat_key 0"), 2);
    LoadSections(11);
    Post("km_cust_init char");
    Post("km_cust_next_page");
    // The record is page times ten plus row, so row 0 of page 1 is record 10, whose display id is
    // 30 + 10 = 40. Row 1 would be record 11 of eleven, so it gets the filler text 5.
    EXPECT_EQ(Text("km_cust_act 0"), u"T40") << "row 0 of page 1 is record 10";
    EXPECT_EQ(Text("km_cust_act 1"), u"T5");
    EXPECT_EQ(Text("km_cust_act x"), u"T5") << "a row that is not a digit";
    EXPECT_EQ(Text("km_cust_act 10"), u"T5");
    // Row 7 on page 1 would be record 17, past the eleven records, so no capture starts.
    Post("km_cust_start_input 7");
    EXPECT_FALSE(m_screen.IsCapturing());

    Post("km_cust_init nonsense");
    EXPECT_EQ(m_screen.GetRecordCount(), 11) << "an unknown section is ignored";
}
