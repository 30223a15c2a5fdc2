/*
 * Turns binding records into action values. A set walks its block with one cursor, because records
 * differ in size and carry no index: the first record belongs to action 0, the next to action 1.
 * Each record is evaluated down to source words read from the input service, and the result goes
 * into the state at the same position. The block is not copied, so it must outlive the set.
 */
#include "core/input/InputBinding.h"

#include "core/input/InputService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kPairRecordBytes = 12;
constexpr size_t kChordHeaderBytes = 4;
constexpr size_t kSourceBytes = 4;
constexpr uint32_t kSourceCodeMask = 0xFFFF;

uint32_t ReadWord(const uint8_t* at)
{
    uint32_t word = 0;
    // Copying the bytes lets a word start at any alignment; it is read in the machine's own byte
    // order.
    std::memcpy(&word, at, sizeof word);
    return word;
}
}  // namespace

float ReadSourceValue(uint32_t source)
{
    const InputService* input = GetService<InputService>(EService_InputService);
    if (input == nullptr)
        return 0.0f;
    const uint32_t code = source & kSourceCodeMask;
    const bool isButton = ((source >> 16) & 0xFF) != 0;
    const bool modifier = ((source >> 24) & 0xFF) != 0;
    if (isButton)
    {
        const float value = input->GetValue(0, code);
        if (modifier)
            return value != 0.0f ? 0.0f : 1.0f;
        return value;
    }
    const float axis = input->GetAxis(0, code);
    // Each half of an axis reads as a value from 0 up: at -0.4 the negative half gives 0.4 and the
    // positive half 0.
    return modifier ? std::max(axis, 0.0f) : std::max(-axis, 0.0f);
}

bool BindingReadsAxis(const uint8_t* record)
{
    const auto isAxis = [](uint32_t source) { return ((source >> 16) & 0xFF) == 0; };
    if (record[0] != 0)
        return isAxis(ReadWord(record + 4)) || isAxis(ReadWord(record + 8));
    for (uint32_t index = 0; index < record[1]; ++index)
        if (isAxis(ReadWord(record + kChordHeaderBytes + index * kSourceBytes)))
            return true;
    return false;
}

size_t BindingRecordSize(const uint8_t* cursor)
{
    if (cursor[0] != 0)
        return kPairRecordBytes;
    // A chord of 3 sources takes 4 + 3 * 4 = 16 bytes.
    return kChordHeaderBytes + size_t(cursor[1]) * kSourceBytes;
}

float EvaluateBinding(const uint8_t*& cursor)
{
    const uint8_t* const record = cursor;
    cursor += BindingRecordSize(record);
    // With B at 1 and A at 0.25 the pair gives 0.75; equal values cancel to 0.
    if (record[0] != 0)
        return ReadSourceValue(ReadWord(record + 8)) - ReadSourceValue(ReadWord(record + 4));
    // Starting from 1 caps the chord's value and makes a chord without sources read 1. Sources at
    // 1 and 0.6 give 0.6, and one source at 0 brings the whole chord to 0.
    float value = 1.0f;
    const uint32_t count = record[1];
    for (uint32_t index = 0; index < count; ++index)
        value = std::min(value, ReadSourceValue(ReadWord(record + kChordHeaderBytes + index * kSourceBytes)));
    return value;
}

InputActionSet::InputActionSet(InputContext* owner, const uint8_t* bindingBlock, int player)
    : m_owner(owner), m_block(bindingBlock), m_player(player)
{
    m_count = std::min(ReadWord(bindingBlock), kMaxActions);
    const uint8_t* cursor = FirstRecord();
    for (uint32_t action = 0; action < m_count; ++action)
    {
        InputActionState& state = m_states[action];
        // The axis test must come before the evaluation, which moves the cursor to the next
        // record.
        state.m_analogue = BindingReadsAxis(cursor);
        state.m_value = EvaluateBinding(cursor);
        state.m_blocked = state.m_value != 0.0f;
        state.m_latched = false;
    }
}

void InputActionSet::Store(InputActionState& state, float value)
{
    state.m_value = value;
    // Only an exact 0 lifts the block: a stick easing from 0.8 to 0.2 keeps its action blocked.
    if (value == 0.0f)
        state.m_blocked = false;
}

void InputActionSet::Update()
{
    const uint8_t* cursor = FirstRecord();
    for (uint32_t action = 0; action < m_count; ++action)
    {
        m_states[action].m_analogue = BindingReadsAxis(cursor);
        Store(m_states[action], EvaluateBinding(cursor));
    }
}

void InputActionSet::UpdateLatched()
{
    const uint8_t* cursor = FirstRecord();
    for (uint32_t action = 0; action < m_count; ++action)
    {
        InputActionState& state = m_states[action];
        state.m_analogue = BindingReadsAxis(cursor);
        Store(state, EvaluateBinding(cursor));
        // The latch is set even while the state is blocked, and stays set when the value falls
        // back to 0.
        if (state.m_value != 0.0f)
            state.m_latched = true;
    }
}

void InputActionSet::UpdateLatchedOne(uint32_t action)
{
    const uint8_t* cursor = FirstRecord();
    for (uint32_t index = 0; index < m_count; ++index)
    {
        if (index != action)
        {
            // Passed-over records must still be measured, since the wanted one starts where they
            // end. An action at or past the count changes nothing.
            cursor += BindingRecordSize(cursor);
            continue;
        }
        InputActionState& state = m_states[index];
        state.m_analogue = BindingReadsAxis(cursor);
        Store(state, EvaluateBinding(cursor));
        if (state.m_value != 0.0f)
            state.m_latched = true;
        return;
    }
}
