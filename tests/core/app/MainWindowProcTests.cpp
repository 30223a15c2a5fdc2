/*
 * Drives the main window's procedure with scripted window messages and checks what reaches the
 * renderer, the event recorder, the application and the cursor. A test queues messages on the
 * fixture's window system and then pumps until the queue is empty, so effects are checked only
 * after delivery. Size messages also depend on the global MainLoopRunning, which the tests leave
 * cleared for one another.
 */
#include "core/app/application/ApplicationGlobals.h"
#include "core/app/pointer/PointerState.h"
#include "tests/core/app/ApplicationFixture.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

namespace
{
class MainWindowProcTest : public ApplicationFixture
{
protected:
    void TearDown() override
    {
        // The flag is global, so a test that set it would otherwise change how size messages act
        // in the next one.
        MainLoopRunning = false;
        ApplicationFixture::TearDown();
    }

    /// Delivers the queued messages to the window procedure.
    void Pump()
    {
        while (Windows().PumpMessage() != EPumpResult_Empty)
        {
        }
    }
};
} // namespace

TEST_F(MainWindowProcTest, SizeChangesBeforeTheMainLoopRunsChangeNothing)
{
    Windows().QueueSize(800, 600);

    Pump();

    EXPECT_TRUE(Renderer()->m_sizes.empty());
    EXPECT_TRUE(m_recorder.m_events.empty());
}

TEST_F(MainWindowProcTest, SizeChangesWhileTheLoopRunsResizeTheRendererAndPostTheSize)
{
    MainLoopRunning = true;
    Windows().QueueSize(800, 600);

    Pump();

    EXPECT_EQ(Renderer()->m_sizes, (std::vector<std::string>{"800x600"}));
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{"window_size 800 600"}));
}

TEST_F(MainWindowProcTest, CloseRequestsQuitAndBatteryLowIsNoted)
{
    // The battery message is queued behind the close request, so it also shows that asking to quit
    // does not stop later messages from being handled.
    Windows().QueueMessage(EScriptedMessage_Close);
    Windows().QueueMessage(EScriptedMessage_BatteryLow);

    Pump();

    EXPECT_TRUE(m_application->IsQuitRequested());
    EXPECT_TRUE(m_application->IsBatteryLow());
}

TEST_F(MainWindowProcTest, DestroyingTheWindowDetachesTheRenderer)
{
    // There is no Pump here: the detach has to happen during the destroy call itself.
    Windows().DestroyMainWindow(m_window);

    EXPECT_EQ(Renderer()->m_detachCount, 1);
}

/// Where the pointer is, whether the pointer state shows the cursor, and whether it hides.
struct CursorCase
{
    bool m_inClientArea;
    bool m_cursorVisible;
    bool m_hidden;
};

class CursorTest : public MainWindowProcTest, public ::testing::WithParamInterface<CursorCase>
{
};

TEST_P(CursorTest, TheCursorHidesOverTheClientAreaUnlessThePointerStateShowsIt)
{
    PointerState* pointer = GetService<PointerState>(EService_PointerState);
    ASSERT_NE(pointer, nullptr);
    pointer->OnShowPointer(0, GetParam().m_cursorVisible);
    // The last field says whether the pointer is over the client area.
    Windows().QueueMessage(ScriptedMessage{EScriptedMessage_SetCursor, 0, 0, GetParam().m_inClientArea});

    Pump();

    EXPECT_EQ(Windows().IsCursorHidden(), GetParam().m_hidden);
}

// The four rows are the whole truth table, and only the pointer inside the client area with its
// cursor not shown gives a hidden one.
INSTANTIATE_TEST_SUITE_P(Cases, CursorTest,
                         ::testing::Values(CursorCase{true, false, true}, CursorCase{true, true, false},
                                           CursorCase{false, false, false}, CursorCase{false, true, false}),
                         [](const testing::TestParamInfo<CursorCase>& entry) {
                             return TestNames::Join("InClientArea", entry.param.m_inClientArea, "CursorVisible",
                                                    entry.param.m_cursorVisible, "Hidden", entry.param.m_hidden);
                         });
