/*
 * Checks how EventDispatcher splits a posted text into a lower-cased name and an argument, and
 * which listeners get it in which order. Recording listeners write each delivery to a shared log
 * as it happens, so comparing logs checks content, order and number of calls together. A listener
 * can also run a reaction that subscribes, unsubscribes or posts again while a delivery is under
 * way, which is how the later tests reach those cases. The last test makes the dispatcher through
 * the service registry instead of directly.
 */
#include "core/registry/DeleteObject.h"
#include "core/time/EventDispatcher.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// Writes "id:name/argument" into a shared log for every event, then runs its reaction.
class RecordingListener : public EventListener
{
public:
    // The log is held by reference, so it must outlive the listener.
    RecordingListener(std::string id, std::vector<std::string>& log) : m_id(std::move(id)), m_log(log) {}

    void OnEvent(const char* name, const char* argument) override
    {
        // The entry is written before the reaction runs, so events posted by the reaction appear
        // after the one that caused them.
        m_log.push_back(m_id + ":" + name + "/" + argument);
        if (m_reaction)
            m_reaction(name);
    }

    std::string m_id;
    std::vector<std::string>& m_log;
    // May be empty, in which case the listener only records. The name reaches it as a std::string
    // copy, separate from the dispatcher's own text.
    std::function<void(const std::string& name)> m_reaction;
};

using Log = std::vector<std::string>;

// ---------------------------------------------------------------------------------------
// Splitting the text.

struct SplitCase
{
    const char* text;
    const char* name;
    const char* argument;
};

class EventTextSplit : public testing::TestWithParam<SplitCase>
{
};

// The name ends at the first space or tab, and the whole run of them is skipped before the
// argument. The argument keeps its case and trailing blanks, so "a \t \tB c \t" gives "a" and "B c
// \t". A leading blank gives an empty name, and bytes outside ASCII such as \xC9 are not
// lower-cased.
const SplitCase kSplits[] = {
    {"Window_Size 800 600", "window_size", "800 600"},
    {"quit", "quit", ""},
    {"QUIT", "quit", ""},
    {"reload  now", "reload", "now"},
    {"frontend   ", "frontend", ""},
    {"Level\tOne Two", "level", "One Two"},
    {"a \t \tB c \t", "a", "B c \t"},
    {"vedit_enter", "vedit_enter", ""},
    {"", "", ""},
    {" leading", "", "leading"},
    {"Caf\xC9 X", "caf\xC9", "X"},
};

TEST_P(EventTextSplit, ListenersGetTheLowerCasedNameAndTheArgument)
{
    const SplitCase& c = GetParam();
    Log log;
    RecordingListener listener("L", log);
    EventDispatcher dispatcher;
    ASSERT_TRUE(dispatcher.Subscribe(&listener));
    dispatcher.Post(c.text);
    // Exactly one event is expected for each text, the empty one included.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], std::string("L:") + c.name + "/" + c.argument);
}

INSTANTIATE_TEST_SUITE_P(Texts, EventTextSplit, testing::ValuesIn(kSplits),
                         [](const testing::TestParamInfo<SplitCase>& entry) {
                             return TestNames::Join(entry.param.text);
                         });

TEST(EventDispatcher, TextsLongerThanTheBufferAreCutAt255Characters)
{
    Log log;
    RecordingListener listener("L", log);
    EventDispatcher dispatcher;
    dispatcher.Subscribe(&listener);

    const std::string longName(300, 'N');
    dispatcher.Post(longName.c_str());
    const std::string longArgument = "Go " + std::string(400, 'x');
    dispatcher.Post(longArgument.c_str());

    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "L:" + std::string(255, 'n') + "/");
    // The limit covers the whole text, not each part: "Go " takes 3 of the 255 characters and
    // leaves 252 for the argument.
    EXPECT_EQ(log[1], "L:go/" + std::string(252, 'x'));
}

TEST(EventDispatcher, PostedTextIsLeftUntouched)
{
    Log log;
    RecordingListener listener("L", log);
    EventDispatcher dispatcher;
    dispatcher.Subscribe(&listener);
    const char text[] = "Window_Size 800 600";
    dispatcher.Post(text);
    // The capitals and the space must still be there, so lower-casing and splitting have to happen
    // on a copy.
    EXPECT_STREQ(text, "Window_Size 800 600");
}

// ---------------------------------------------------------------------------------------
// Subscriptions.

class EventDispatcherListeners : public testing::Test
{
protected:
    // Declared first so that it exists before the listeners that refer to it and is destroyed
    // after them.
    Log m_log;
    RecordingListener m_a{"A", m_log};
    RecordingListener m_b{"B", m_log};
    RecordingListener m_c{"C", m_log};
    EventDispatcher m_dispatcher;

    void SubscribeAll()
    {
        m_dispatcher.Subscribe(&m_a);
        m_dispatcher.Subscribe(&m_b);
        m_dispatcher.Subscribe(&m_c);
    }

    // Clears the log before posting and swaps the result out after it, so each returned log holds
    // the deliveries of one post, nested ones included.
    Log PostAndTake(const char* text)
    {
        m_log.clear();
        m_dispatcher.Post(text);
        Log taken;
        taken.swap(m_log);
        return taken;
    }
};

TEST_F(EventDispatcherListeners, AreCalledInSubscriptionOrder)
{
    SubscribeAll();
    EXPECT_EQ(PostAndTake("ping"), (Log{"A:ping/", "B:ping/", "C:ping/"}));
}

TEST_F(EventDispatcherListeners, ResubscribedListenerMovesToTheEnd)
{
    SubscribeAll();
    m_dispatcher.Unsubscribe(&m_a);
    m_dispatcher.Subscribe(&m_a);
    EXPECT_EQ(PostAndTake("ping"), (Log{"B:ping/", "C:ping/", "A:ping/"}));
}

TEST_F(EventDispatcherListeners, DoubleSubscriptionDeliversTwiceUntilEachIsRemoved)
{
    SubscribeAll();
    m_dispatcher.Subscribe(&m_a);
    EXPECT_EQ(PostAndTake("ping"), (Log{"A:ping/", "B:ping/", "C:ping/", "A:ping/"}));
    // Removes one entry, the earliest: A B C A becomes B C A, not A B C.
    m_dispatcher.Unsubscribe(&m_a);
    EXPECT_EQ(PostAndTake("ping"), (Log{"B:ping/", "C:ping/", "A:ping/"}));
    m_dispatcher.Unsubscribe(&m_a);
    EXPECT_EQ(PostAndTake("ping"), (Log{"B:ping/", "C:ping/"}));
}

// Neither a listener that was never subscribed nor a null pointer may remove an entry, so both the
// count and the order are checked.
TEST_F(EventDispatcherListeners, UnsubscribingAStrangerChangesNothing)
{
    SubscribeAll();
    Log otherLog;
    RecordingListener stranger("S", otherLog);
    m_dispatcher.Unsubscribe(&stranger);
    m_dispatcher.Unsubscribe(nullptr);
    EXPECT_EQ(m_dispatcher.ListenerCount(), 3u);
    EXPECT_EQ(PostAndTake("ping"), (Log{"A:ping/", "B:ping/", "C:ping/"}));
}

TEST_F(EventDispatcherListeners, The65thSubscriptionIsRefused)
{
    // Held by pointer so that the listeners keep their addresses when the vector grows; the
    // dispatcher is given those addresses.
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    for (uint32_t i = 0; i < EventDispatcher::kMaxListeners; ++i)
    {
        listeners.push_back(std::make_unique<RecordingListener>("L" + std::to_string(i), m_log));
        ASSERT_TRUE(m_dispatcher.Subscribe(listeners.back().get())) << i;
    }
    EXPECT_FALSE(m_dispatcher.Subscribe(&m_a));
    EXPECT_EQ(m_dispatcher.ListenerCount(), 64u);
    const Log delivered = PostAndTake("ping");
    ASSERT_EQ(delivered.size(), 64u);
    EXPECT_EQ(delivered.front(), "L0:ping/");
    EXPECT_EQ(delivered.back(), "L63:ping/");

    // Removing one from the middle frees a place at once, and the new listener goes to the end of
    // the order rather than into the gap.
    m_dispatcher.Unsubscribe(listeners[10].get());
    EXPECT_TRUE(m_dispatcher.Subscribe(&m_a));
    EXPECT_EQ(PostAndTake("ping").back(), "A:ping/");
}

// ---------------------------------------------------------------------------------------
// Subscriptions changed while an event is being delivered.

TEST_F(EventDispatcherListeners, ListenerRemovingItselfStillLetsTheRestHearIt)
{
    SubscribeAll();
    // When B leaves, C moves into its place, so a loop that simply stepped to the next index would
    // pass over C.
    m_b.m_reaction = [&](const std::string&) { m_dispatcher.Unsubscribe(&m_b); };
    EXPECT_EQ(PostAndTake("ping"), (Log{"A:ping/", "B:ping/", "C:ping/"}));
    EXPECT_EQ(PostAndTake("pong"), (Log{"A:pong/", "C:pong/"}));
}

TEST_F(EventDispatcherListeners, ListenerRemovedBeforeItsTurnIsNotCalled)
{
    SubscribeAll();
    // A removal counts from the moment it is made, even for an event already on its way: B is
    // still waiting for "ping" and must not get it.
    m_a.m_reaction = [&](const std::string&) { m_dispatcher.Unsubscribe(&m_b); };
    EXPECT_EQ(PostAndTake("ping"), (Log{"A:ping/", "C:ping/"}));
}

TEST_F(EventDispatcherListeners, RemovingAnEarlierListenerCallsNoOneTwice)
{
    SubscribeAll();
    // Here the removed entry lies before the current one, so the entries still to be called shift
    // down. C must be called exactly once all the same.
    m_b.m_reaction = [&](const std::string&) { m_dispatcher.Unsubscribe(&m_a); };
    EXPECT_EQ(PostAndTake("ping"), (Log{"A:ping/", "B:ping/", "C:ping/"}));
    EXPECT_EQ(PostAndTake("pong"), (Log{"B:pong/", "C:pong/"}));
}

TEST_F(EventDispatcherListeners, ListenerSubscribedDuringDeliveryHearsFromTheNextEvent)
{
    m_dispatcher.Subscribe(&m_a);
    m_dispatcher.Subscribe(&m_b);
    // Adds both a new listener and a second entry for A. Neither may hear the event being
    // delivered, or A's own second entry would subscribe again each time it was called.
    m_a.m_reaction = [&](const std::string&) {
        m_dispatcher.Subscribe(&m_c);
        m_dispatcher.Subscribe(&m_a);
    };
    EXPECT_EQ(PostAndTake("ping"), (Log{"A:ping/", "B:ping/"}));
    // Without this, each delivery of "pong" to A would add two more entries.
    m_a.m_reaction = nullptr;
    EXPECT_EQ(PostAndTake("pong"), (Log{"A:pong/", "B:pong/", "C:pong/", "A:pong/"}));
}

TEST_F(EventDispatcherListeners, ListenerPostingAnEventNestsTheDelivery)
{
    SubscribeAll();
    m_b.m_reaction = [&](const std::string& name) {
        // B hears the inner event as well, so without this test it would keep posting without end.
        if (name == "outer")
            m_dispatcher.Post("Inner Arg");
    };
    // The outer texts survive the nested post.
    EXPECT_EQ(PostAndTake("Outer Text"),
              (Log{"A:outer/Text", "B:outer/Text", "A:inner/Arg", "B:inner/Arg", "C:inner/Arg", "C:outer/Text"}));
}

TEST_F(EventDispatcherListeners, RemovalInsideANestedPostHoldsForTheOuterOneToo)
{
    SubscribeAll();
    // A posts "inner" while B and C are still waiting for "outer". B gets "inner" and removes
    // itself and C, so C misses both events and B misses "outer" once the outer delivery resumes.
    m_a.m_reaction = [&](const std::string& name) {
        if (name == "outer")
            m_dispatcher.Post("inner");
    };
    m_b.m_reaction = [&](const std::string& name) {
        if (name == "inner")
        {
            m_dispatcher.Unsubscribe(&m_b);
            m_dispatcher.Unsubscribe(&m_c);
        }
    };
    EXPECT_EQ(PostAndTake("outer"), (Log{"A:outer/", "A:inner/", "B:inner/"}));
    // Only A is left, which shows that the entries are really gone and not just skipped for that
    // one event.
    EXPECT_EQ(PostAndTake("again"), (Log{"A:again/"}));
}

TEST(EventDispatcher, IsMadeAsService16)
{
    auto* dispatcher = CreateService<EventDispatcher>(EService_EventDispatcher);
    ASSERT_NE(dispatcher, nullptr);
    dispatcher->Init();
    Log log;
    RecordingListener listener("L", log);
    EXPECT_TRUE(dispatcher->Subscribe(&listener));
    dispatcher->Post("Hello World");
    EXPECT_EQ(log, (Log{"L:hello/World"}));
    // The dispatcher came from CreateService, so the test has to delete it itself. The listener is
    // still subscribed at this point and outlives it.
    DeleteObject(dispatcher);
}
}  // namespace
