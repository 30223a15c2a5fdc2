/*
 * Exercises MenuManager through its public calls: loading and unloading by request, texture
 * groups, the open menu, delayed screen switches, lent memory and flags. LoadMenu and UnloadMenu
 * leave a record pending, and ProcessPending carries it out. The Manager fixture registers its
 * manager in the service table and loads menus that have no file, so a test that needs screens
 * gives them to the menu's controller afterwards. The usual order is Load, GiveLayout, OpenMenu,
 * then one Update for each frame to simulate. Objects lent to the manager by pointer, such as
 * inputs or a loan, are taken back before they go out of scope.
 */
#include "tests/support/MenuTestSupport.h"
#include "ui/MenuManager.h"
#include "ui/MenuPage.h"
#include "ui/MenuZoneLoan.h"

#include <gtest/gtest.h>

#include <set>

using namespace MenuTest;

namespace
{
/// A manager whose menus have no files: each loads as a menu without screens, which a test may
/// give a layout through its controller.
struct Manager
{
    // The service table has a single slot for the manager, so two of these alive at once would
    // overwrite each other's entry, and the first one destroyed would clear it for both.
    Manager() { ServiceTable[EService_MenuManager] = static_cast<MenuManager*>(&m_menus); }
    ~Manager() { ServiceTable[EService_MenuManager] = nullptr; }
    void Load(int id, const char* name = "GUI\\NOFILE", bool loan = false)
    {
        // An ASSERT in a helper returns from the helper and not from the test, so after a failed
        // load the test still runs on.
        ASSERT_TRUE(m_menus.LoadMenu(name, id, loan));
        ASSERT_TRUE(m_menus.ProcessPending());
    }
    void GiveLayout(int id, MenuLayoutSource source)
    {
        // The id must already be loaded, because the controller pointer is dereferenced without a
        // check.
        ASSERT_TRUE(Attach(*m_menus.GetController(id), source, m_menus.TextureGroup(id)));
    }

    // Declared before the manager, so the services are built first and are still there while the
    // menus are destroyed.
    ServiceScope m_services;
    MenuManager m_menus;
};

/// Lends memory while open and counts the blocks out.
class CountingLoan final : public MenuZoneLoan
{
public:
    bool IsOpen() const override { return m_open; }
    void* Allocate(uint32_t size, uint32_t alignment) override
    {
        void* block = ::operator new(size, std::align_val_t(alignment));
        m_out.insert(block);
        return block;
    }
    void Free(void* pointer) override
    {
        // erase returns how many entries it removed, so a foreign pointer, or a block given back
        // twice, yields 0 and fails the running test.
        EXPECT_EQ(m_out.erase(pointer), 1u) << "a block given back that was not lent";
        ::operator delete(pointer, std::align_val_t(16));
    }
    bool m_open = true;
    // Blocks lent and not yet given back. It is a set rather than a counter so that Free can tell
    // which pointers were lent.
    std::set<void*> m_out;
};
}

// Ids 0 to 3, loaded in order, get groups 36 to 39. Once menu 0 has gone, 36 is the lowest group
// without an owner, so menu 5 gets it while 37 to 39 stay in use.
TEST(MenuManager, MenusTakeTheLowestFreeTextureGroupOf36To39)
{
    Manager manager;
    for (int id = 0; id < 4; ++id)
        manager.Load(id);
    for (int id = 0; id < 4; ++id)
        EXPECT_EQ(manager.m_menus.TextureGroup(id), 36u + uint32_t(id));
    EXPECT_FALSE(manager.m_menus.LoadMenu("GUI\\FIFTH", 7, false)) << "a fifth menu is refused";
    EXPECT_FALSE(manager.m_menus.LoadMenu("GUI\\AGAIN", 2, false)) << "a loaded id is refused";
    manager.m_menus.UnloadMenu(0);
    EXPECT_TRUE(manager.m_menus.ProcessPending());
    EXPECT_FALSE(manager.m_menus.IsLoaded(0));
    manager.Load(5);
    EXPECT_EQ(manager.m_menus.TextureGroup(5), 36u) << "not 37 again, which menu 1 still uses";
}

// The last argument of SwitchToScreen is the delay in updates. With 2, the call answers false and
// the first Update changes neither clock nor screen; the second shows the new screen and moves the
// clock on.
TEST(MenuManager, DeferredSwitchSkipsOneUpdateAndSwitchesOnTheSecond)
{
    Manager manager;
    manager.Load(0);
    MenuLayoutSource source;
    source.m_screens = {ButtonColumn("Title", 1), ButtonColumn("Main", 1)};
    manager.GiveLayout(0, source);
    manager.m_menus.OpenMenu(0);
    MenuPageController& controller = *manager.m_menus.GetController(0);
    char name[8] = "Main";
    EXPECT_FALSE(manager.m_menus.SwitchToScreen(name, MenuManager::kOpenMenu, 2));
    // Overwriting the caller's buffer with the name of the current screen exposes a kept pointer:
    // the delayed switch would then go to Title and never reach Main.
    std::strcpy(name, "Title");    // the request was copied
    const float clock = controller.GetClock();
    manager.m_menus.Update(0);
    EXPECT_FLOAT_EQ(controller.GetClock(), clock) << "the first update is skipped entirely";
    EXPECT_STREQ(manager.m_menus.GetScreenName(MenuManager::kOpenMenu), "Title");
    manager.m_menus.Update(0);
    EXPECT_STREQ(manager.m_menus.GetScreenName(0), "Main");
    EXPECT_GT(controller.GetClock(), clock);
}

TEST(MenuManager, OpenCloseAndOperationsOnMenusNotLoaded)
{
    Manager manager;
    // Menu 3 is never loaded and nothing is open, so kOpenMenu has no menu to stand for. These
    // calls must return without touching a controller.
    manager.m_menus.OpenMenu(3);
    manager.m_menus.Update(3);
    manager.m_menus.SetFocus(3, 2);
    manager.m_menus.Back(MenuManager::kOpenMenu, true);
    EXPECT_FALSE(manager.m_menus.IsAnyOpen());
    EXPECT_FALSE(manager.m_menus.SwitchToScreen("Main", 3, 0));
    EXPECT_STREQ(manager.m_menus.GetOpenMenuName(), "");

    manager.Load(0, "GUI\\PAUSE");
    manager.m_menus.OpenMenu(0);
    EXPECT_TRUE(manager.m_menus.IsOpen(0));
    EXPECT_TRUE(manager.m_menus.IsOpen(MenuManager::kOpenMenu));
    EXPECT_STREQ(manager.m_menus.GetOpenMenuName(), "GUI\\PAUSE");
    manager.m_menus.UnloadMenu(0);
    // Tested ahead of ProcessPending: the unload request itself closes the menu, while its removal
    // waits for the pending work.
    EXPECT_FALSE(manager.m_menus.IsAnyOpen()) << "unloading the open menu closes it";
    EXPECT_TRUE(manager.m_menus.ProcessPending());
    EXPECT_EQ(manager.m_menus.LoadedCount(), 0u);
}

// The load is still pending when the unloads arrive. Neither adds a second record, and one
// ProcessPending call finishes the load and then the unload.
TEST(MenuManager, AnUnloadDuringItsLoadWaitsForTheLoad)
{
    Manager manager;
    ASSERT_TRUE(manager.m_menus.LoadMenu("GUI\\NOFILE", 1, false));
    manager.m_menus.UnloadMenu(1);
    manager.m_menus.UnloadMenu(1);
    EXPECT_EQ(manager.m_menus.PendingCount(), 1u) << "a record is pending once";
    EXPECT_TRUE(manager.m_menus.ProcessPending());
    EXPECT_FALSE(manager.m_menus.IsLoaded(1));
    EXPECT_EQ(manager.m_menus.LoadedCount(), 0u);
}

TEST(MenuManager, UnloadAllWithNoMenuOpenUnloadsEveryMenu)
{
    Manager manager;
    // Ids 2 and 0 leave a gap at 1 and are loaded out of order, so the unload cannot rely on ids
    // being contiguous.
    manager.Load(2);
    manager.Load(0);
    manager.m_menus.UnloadAll();
    EXPECT_TRUE(manager.m_menus.ProcessPending());
    EXPECT_EQ(manager.m_menus.LoadedCount(), 0u);
    EXPECT_TRUE(manager.m_menus.ProcessPending()) << "nothing pending answers true";
}

TEST(MenuManager, InGameMenuTakesLentMemoryAndItsUnloadReturnsEveryBlock)
{
    CountingLoan loan;
    // The loan must outlive whatever was allocated from it. The inner block therefore destroys the
    // manager, and any menu still loaded, before the loan is withdrawn.
    MenuZoneLoan::Set(&loan);
    {
        Manager manager;
        manager.Load(0, "GUI\\PAUSE", true);
        MenuLayoutSource source;
        source.m_animations.push_back({{1, 0}, {0.2f, 0}, {0, 0}});
        source.m_screens = {ButtonColumn("MAIN", 3)};
        manager.GiveLayout(0, source);
        EXPECT_TRUE(manager.m_menus.GetController(0)->ReadsFromLoan());
        EXPECT_GE(loan.m_out.size(), 3u) << "screens, groups, pictures and records";
        manager.m_menus.UnloadLevelMenu(0);
        EXPECT_TRUE(manager.m_menus.ProcessPending());
        EXPECT_TRUE(loan.m_out.empty());

        loan.m_open = false;    // the loan closed: the heap
        // Id 0 is free again because its unload was processed. The menu still asks for lent
        // memory, but a closed loan makes it fall back.
        manager.Load(0, "GUI\\PAUSE", true);
        manager.GiveLayout(0, source);
        EXPECT_FALSE(manager.m_menus.GetController(0)->ReadsFromLoan());
        EXPECT_TRUE(loan.m_out.empty());
    }
    MenuZoneLoan::Set(nullptr);
}

// Seven is bits 1, 2 and 4. Clearing 2 leaves 5, setting 8 gives 13, and Reset drops bit 8 again.
TEST(MenuManager, FlagsStartAtSevenAndChangeByBits)
{
    Manager manager;
    EXPECT_TRUE(manager.m_menus.TestFlags(1) && manager.m_menus.TestFlags(2) && manager.m_menus.TestFlags(4));
    EXPECT_FALSE(manager.m_menus.TestFlags(8));
    manager.m_menus.ClearFlags(2);
    EXPECT_FALSE(manager.m_menus.TestFlags(2));
    manager.m_menus.SetFlags(8);
    EXPECT_TRUE(manager.m_menus.TestFlags(8));
    manager.m_menus.Reset();
    EXPECT_FALSE(manager.m_menus.TestFlags(8));
}

TEST(MenuManager, OpenMenuUpdatesThroughItsPageAndAPressCountsOnce)
{
    Manager manager;
    manager.Load(0, "GUI\\PAUSE");
    MenuLayoutSource source;
    source.m_screens = {ButtonColumn("Title", 1), ButtonColumn("MAIN", 3)};
    manager.GiveLayout(0, source);
    HeldInputs inputs;
    manager.m_menus.Page().SetInputs(&inputs);
    manager.m_menus.OpenMenu(0);
    // With a delay of 0 the switch happens during the call, which then answers true.
    EXPECT_TRUE(manager.m_menus.SwitchToScreen("MAIN", 0, 0));
    inputs.Hold(EMenuAction_Down);
    for (int i = 0; i < 10; ++i)
        manager.m_menus.Update(0);
    EXPECT_EQ(manager.m_menus.GetFocus(0), 1) << "held for fewer than 30 updates: one move";
    manager.m_menus.CloseMenu(0);
    EXPECT_EQ(manager.m_menus.Page().Controller(), nullptr);
    manager.m_menus.Update(0);
    EXPECT_EQ(manager.m_menus.GetFocus(0), 1) << "a closed menu does not update";
    // The inputs are declared after the manager and so destroyed first; the page must not keep a
    // pointer to them.
    manager.m_menus.Page().SetInputs(nullptr);
}

TEST(MenuManager, AKeyHeldWhenTheMenuOpensCountsOnlyOnceLetGoAndPressedAgain)
{
    Manager manager;
    manager.Load(0, "GUI\\PAUSE");
    MenuLayoutSource source;
    source.m_screens = {ButtonColumn("MAIN", 3)};
    manager.GiveLayout(0, source);
    HeldInputs inputs;
    manager.m_menus.Page().SetInputs(&inputs);
    inputs.Hold(EMenuAction_Down);    // the key that opened the menu is still down
    manager.m_menus.OpenMenu(0);
    for (int i = 0; i < 3; ++i)
        manager.m_menus.Update(0);
    EXPECT_EQ(manager.m_menus.GetFocus(0), 0) << "the opening press is not the menu's";
    inputs.ReleaseAll();
    // This update lets the page see the key up. Without it the old hold would run straight into
    // the new one and no fresh press would be noticed.
    manager.m_menus.Update(0);
    inputs.Hold(EMenuAction_Down);
    manager.m_menus.Update(0);
    EXPECT_EQ(manager.m_menus.GetFocus(0), 1) << "a new press moves the focus";
    manager.m_menus.CloseMenu(0);
    manager.m_menus.Page().SetInputs(nullptr);
}
