/*
 * Checks that an EventNameTable turns an entry's number into a posted event or into a question to
 * the entry's owner. The fixture makes its own dispatcher the global service, and a listener on it
 * records what PostById sends. QueryById instead goes to the owner stored in the entry and fills
 * the caller's values from the answer.
 */
#include "core/time/EventDispatcher.h"
#include "core/time/EventListener.h"
#include "core/app/flow/EventNameTable.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class RecordingListener final : public EventListener
{
public:
    void OnEvent(const char* name, const char* argument) override
    {
        // Joined with a bar to show where the posted text was split. The argument must not be
        // null, because it is appended to a std::string.
        m_events.push_back(std::string(name) + "|" + argument);
    }
    std::vector<std::string> m_events;
};

class MenuOwner final : public EventNameOwner
{
public:
    bool GetNameValues(const char* name, int32_t& first, int32_t& second) override
    {
        m_asked = name;
        first = 7;
        second = 11;
        return true;
    }
    std::string m_asked;
};

class EventNameTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = GetService<EventDispatcher>(EService_EventDispatcher);
        SetService<EventDispatcher>(EService_EventDispatcher, &m_events);
        m_events.Subscribe(&m_listener);
        m_table.Init();
    }
    void TearDown() override
    {
        // Both numbers are removed after each test, also when a test set only one of them.
        m_table.RemoveEntry(40);
        m_table.RemoveEntry(41);
        // The global slot must give up m_events before the fixture destroys it.
        SetService<EventDispatcher>(EService_EventDispatcher, m_previous);
    }

    EventDispatcher* m_previous = nullptr;
    EventDispatcher m_events;
    RecordingListener m_listener;
    EventNameTable m_table;
};
}

TEST_F(EventNameTableTest, PostByIdPostsTheEntrysEventTextAndUnknownIdsAnswerFalse)
{
    // The event text is what gets posted, not the entry's name. It arrives in lower case, split at
    // the space into name and argument.
    m_table.SetEntry(40, EventNameEntry{"pause_menu", "IngameMenu_Enter now", 3, nullptr});
    EXPECT_TRUE(m_table.PostById(40));
    EXPECT_FALSE(m_table.PostById(41));
    ASSERT_EQ(m_listener.m_events.size(), 1u);
    EXPECT_EQ(m_listener.m_events[0], "ingamemenu_enter|now");
}

TEST_F(EventNameTableTest, QueryByIdAsksTheOwnerAboutTheEntrysName)
{
    MenuOwner owner;
    m_table.SetEntry(40, EventNameEntry{"options", "frontend", 0, &owner});
    m_table.SetEntry(41, EventNameEntry{"orphan", "frontend", 0, nullptr});
    EventNameValues values;
    EXPECT_TRUE(m_table.QueryById(values, 40));
    EXPECT_EQ(owner.m_asked, "options");
    EXPECT_EQ(values.m_first, 7);
    EXPECT_EQ(values.m_second, 11);
    // A fresh object shows that a failed query writes nothing, whether the entry has no owner (41)
    // or does not exist (99).
    EventNameValues untouched;
    EXPECT_FALSE(m_table.QueryById(untouched, 41));
    EXPECT_FALSE(m_table.QueryById(untouched, 99));
    EXPECT_EQ(untouched.m_first, 0);
}

TEST(EventNameTableService, IsMadeByItsServiceNumber)
{
    auto* table = CreateService<EventNameTable>(EService_EventNameTable);
    ASSERT_NE(table, nullptr);
    // CreateService leaves the new table with the caller, so the test deletes it.
    delete table;
}
