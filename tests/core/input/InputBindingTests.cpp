/*
 * Checks how packed binding data turns into action values, from single bindings up to action sets
 * and a whole input context. BindingBlock builds the bytes, a count word followed by the entries;
 * EvaluateBinding walks a cursor over one entry, while InputActionSet is given the block from its
 * count word on. Device changes reach the service by a poll, and a set or context shows them after
 * its own update, so the tests keep to the order of queue, poll, update.
 */
#include "core/input/InputBinding.h"
#include "core/input/InputContext.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/DeleteObject.h"
#include "tests/core/input/InputServiceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr uint8_t kKeyA = 0x1E;
constexpr uint8_t kKeyB = 0x30;

/// Writes binding blocks in the layout the input action map keeps.
class BindingBlock
{
public:
    // Appends a 12-byte entry: a header whose first byte is 1, then the two source words.
    BindingBlock& Pair(uint32_t sourceA, uint32_t sourceB)
    {
        const uint8_t header[4] = {1, 0, 0, 0};
        Bytes(header, 4);
        Word(sourceA);
        Word(sourceB);
        return Count();
    }
    BindingBlock& Chord(std::initializer_list<uint32_t> sources)
    {
        // The second header byte holds the number of sources, so a chord may have at most 255. Two
        // sources make an entry of 4 + 8 = 12 bytes.
        const uint8_t header[4] = {0, uint8_t(sources.size()), 0, 0};
        Bytes(header, 4);
        for (uint32_t source : sources)
            Word(source);
        return Count();
    }
    // The pointer holds until the next Pair or Chord, which may move the vector's storage.
    const uint8_t* Data() const { return m_bytes.data(); }

private:
    BindingBlock& Count()
    {
        // The count is rewritten after each entry, so the block is complete after every call and
        // calls can be chained.
        const uint32_t count = ReadCount() + 1;
        std::memcpy(m_bytes.data(), &count, 4);
        return *this;
    }
    uint32_t ReadCount() const
    {
        uint32_t count = 0;
        // Copying the bytes avoids reading a word through a byte pointer, which need not be
        // aligned for it.
        std::memcpy(&count, m_bytes.data(), 4);
        return count;
    }
    void Word(uint32_t word) { Bytes(reinterpret_cast<const uint8_t*>(&word), 4); }
    void Bytes(const uint8_t* bytes, size_t count) { m_bytes.insert(m_bytes.end(), bytes, bytes + count); }

    // Starts with a zero count word; ReadCount and Count rely on these four bytes being there.
    std::vector<uint8_t> m_bytes = std::vector<uint8_t>(4, 0);
};

using InputBindingTest = InputServiceFixture;

TEST_F(InputBindingTest, AnInvertedButtonReadsOneWhileUp)
{
    Start();
    const uint32_t inverted = MakeButtonSource(kKeyA, true);
    EXPECT_FLOAT_EQ(ReadSourceValue(inverted), 1.0f);
    EXPECT_FLOAT_EQ(ReadSourceValue(MakeButtonSource(kKeyA)), 0.0f);
    Press(kKeyA);
    EXPECT_FLOAT_EQ(ReadSourceValue(inverted), 0.0f);
    EXPECT_FLOAT_EQ(ReadSourceValue(MakeButtonSource(kKeyA)), 1.0f);
}

TEST_F(InputBindingTest, APairOfStickHalvesGivesTheStickValue)
{
    Controllers().SetPadConnected(true);
    Start();
    // The pad's axes read as 0 until its slot is selected.
    ASSERT_TRUE(m_input.SelectVibrationDevice(1));
    // Pair returns a reference to the temporary builder, so block is a copy that outlives it. Both
    // sources name the same axis and differ in the flag alone, one for each direction.
    const BindingBlock block = BindingBlock().Pair(MakeAxisSource(EInputAxis_PadLeftX, false),
                                                   MakeAxisSource(EInputAxis_PadLeftX, true));
    // One value for each direction and one near the end of the range: about 0.5, -0.5 and -1 after
    // shaping.
    for (int16_t raw : {int16_t(20492), int16_t(-20492), int16_t(-32767)})
    {
        PadState state;
        state.m_thumbLeftX = raw;
        Controllers().QueuePadState(state);
        Poll();
        // Skips the count word, as EvaluateBinding expects the start of an entry.
        const uint8_t* cursor = block.Data() + 4;
        EXPECT_NEAR(EvaluateBinding(cursor), m_input.GetAxis(0, EInputAxis_PadLeftX), 1e-6f) << raw;
        EXPECT_NE(m_input.GetAxis(0, EInputAxis_PadLeftX), 0.0f);
        EXPECT_EQ(cursor, block.Data() + 4 + 12);
    }
}

TEST_F(InputBindingTest, AChordIsOnOnlyWhileAllItsButtonsAreDown)
{
    Start();
    const BindingBlock block = BindingBlock().Chord({MakeButtonSource(kKeyA), MakeButtonSource(kKeyB)});
    const auto evaluate = [&] {
        const uint8_t* cursor = block.Data() + 4;
        const float value = EvaluateBinding(cursor);
        // Checked with the chord off as well as on: the cursor must pass the whole entry even if
        // the first button is up, or the next entry would be read from the wrong place.
        EXPECT_EQ(cursor, block.Data() + 4 + 4 + 8);
        return value;
    };
    EXPECT_FLOAT_EQ(evaluate(), 0.0f);
    Press(kKeyA);
    EXPECT_FLOAT_EQ(evaluate(), 0.0f);
    Press(kKeyB);
    EXPECT_FLOAT_EQ(evaluate(), 1.0f);
}

TEST_F(InputBindingTest, AnInputHeldWhenTheSetIsMadeCountsOnlyAfterARelease)
{
    Start();
    Press(kKeyA);
    const BindingBlock block =
        BindingBlock().Chord({MakeButtonSource(kKeyA)}).Chord({MakeButtonSource(kKeyB)});
    // The set is made while A is down and B is up, so the first state starts blocked and the
    // second does not.
    InputActionSet set(nullptr, block.Data(), 0);
    ASSERT_EQ(set.Count(), 2u);
    EXPECT_TRUE(set.State(0).m_blocked);
    EXPECT_FALSE(set.State(0).IsActive());
    EXPECT_FALSE(set.State(1).m_blocked);
    // Another poll and update with the key still held must not lift the block.
    Poll();
    set.Update();
    EXPECT_FALSE(set.State(0).IsActive());
    Release(kKeyA);
    // This update sees the key up and clears the block, which lets the next press count.
    set.Update();
    EXPECT_FALSE(set.State(0).m_blocked);
    Press(kKeyA);
    set.Update();
    EXPECT_TRUE(set.State(0).IsActive());
}

TEST_F(InputBindingTest, ALatchStaysSetAfterTheRelease)
{
    Start();
    const BindingBlock block = BindingBlock().Chord({MakeButtonSource(kKeyA)}).Chord({MakeButtonSource(kKeyB)});
    InputActionSet set(nullptr, block.Data(), 0);
    Press(kKeyA);
    Press(kKeyB);
    // Both keys are down, so the first state stays unlatched because of the index and not for want
    // of a press.
    set.UpdateLatchedOne(1);
    EXPECT_FALSE(set.State(0).m_latched);   // passed over
    EXPECT_TRUE(set.State(1).m_latched);
    set.UpdateLatched();
    Release(kKeyA);
    // The value follows the key back to 0, while the latch set by the update before stays.
    set.UpdateLatched();
    EXPECT_TRUE(set.State(0).m_latched);
    EXPECT_FLOAT_EQ(set.State(0).m_value, 0.0f);
}

/// Pools of the contexts and describers, reserved for the test when nobody else has.
class InputContextTest : public InputServiceFixture
{
protected:
    InputContextTest()
    {
        for (int pool : {int(EObjectPool_InputContexts), int(EObjectPool_InputDescribers)})
        {
            if (ObjectPool::Table().Descriptor(pool).m_capacity == 0 && ObjectPool::Reserve(pool, 4) != nullptr)
                m_reserved.push_back(pool);
        }
    }
    ~InputContextTest() override
    {
        // Runs before the base fixture's destructor. The test must have deleted its context by
        // now, since the pools it needed go away here.
        for (int pool : m_reserved)
            ObjectPool::Release(pool);
    }

    std::vector<int> m_reserved;
};

TEST_F(InputContextTest, ButtonAndAxisBindingsAnswerByActionAndRememberTheLastUpdate)
{
    Start();
    InputContext* context = CreateObjectOfType<InputContext>(EObjectType_InputContext);
    ASSERT_NE(context, nullptr);
    context->AddButtonBinding(5, kKeyA, 0);
    context->AddAxisBinding(6, EInputAxis_MouseX, 0);
    Press(kKeyA);
    context->Update();
    EXPECT_TRUE(context->IsActionActive(5));
    // The key went down before the context's first update, so the state remembered from before is
    // still off.
    EXPECT_FALSE(context->WasActionActive(5));
    Keys().QueueKey(kKeyA, false);
    // The key release and the mouse movement arrive in the same read; the movement of -3 comes
    // through unscaled.
    Keys().QueueMouse(MouseEvent{-3, 0, 0, MouseEvent::kNoMouseButton, false});
    Poll();
    context->Update();
    EXPECT_FALSE(context->IsActionActive(5));
    EXPECT_TRUE(context->WasActionActive(5));
    EXPECT_FLOAT_EQ(context->GetActionValue(6), -3.0f);
    // An action without a binding reads as off and 0 instead of failing.
    EXPECT_FALSE(context->IsActionActive(99));
    EXPECT_FLOAT_EQ(context->GetActionValue(99), 0.0f);
    DeleteObject(context);
}
}  // namespace
