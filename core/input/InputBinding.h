#pragma once

#include <cstddef>
#include <cstdint>

class InputContext;

// A bound input source is 32 bits: bits 0-15 an input code or an axis index, bits 16-23 the kind
// (not 0: a button), bits 24-31 the modifier (a button: not 0 inverts it; an axis: not 0 takes its
// positive half, 0 its negative half).

/// Builds a source word.
constexpr uint32_t MakeButtonSource(uint32_t code, bool inverted = false)
{
    return (code & 0xFFFF) | (1u << 16) | (inverted ? 1u << 24 : 0u);
}
constexpr uint32_t MakeAxisSource(uint32_t axis, bool positiveHalf)
{
    return (axis & 0xFFFF) | (positiveHalf ? 1u << 24 : 0u);
}

/// The raw value of a source, for player 0.
float ReadSourceValue(uint32_t source);

/// Evaluates the binding record at the cursor and moves the cursor past it. Pair form (first byte
/// not 0, 12 bytes: flag, three bytes, source A, source B): raw(B) - raw(A). Chord form (first
/// byte 0, then the count n, two bytes and n sources): the smallest of 1 and the n raw values.
float EvaluateBinding(const uint8_t*& cursor);

/// Whether the binding record at the cursor reads a stick or other axis: its value is analogue.
bool BindingReadsAxis(const uint8_t* record);

/// Bytes of the binding record at the cursor.
size_t BindingRecordSize(const uint8_t* cursor);

/// The state of one action: its value, and whether it is held blocked until its inputs are released.
struct InputActionState
{
    float m_value = 0.0f;
    bool m_blocked = false;
    bool m_latched = false;   ///< set by the latching updates whenever the value is not 0
    bool m_analogue = false;  ///< the binding reads an axis, so the value is how far it is pushed

    bool IsActive() const { return m_value != 0.0f && !m_blocked; }
};

/// The states of the actions of one binding block ({count, then one binding record per action}),
/// re-read on each update. Lives inside its owner (an action domain).
class InputActionSet
{
public:
    static constexpr uint32_t kMaxActions = 256;

    /// One state per binding, valued at once; an action whose inputs are held now starts blocked,
    /// so that it counts only after a release. A block of more than kMaxActions bindings keeps the
    /// first kMaxActions.
    InputActionSet(InputContext* owner, const uint8_t* bindingBlock, int player);

    /// Re-reads every binding in order; a blocked state is unblocked once its value is 0.
    void Update();
    /// As Update, and latches every state whose value is not 0.
    void UpdateLatched();
    /// Re-reads and latches one state only; the others are passed over.
    void UpdateLatchedOne(uint32_t action);

    InputActionState& State(uint32_t action) { return m_states[action]; }
    const InputActionState& State(uint32_t action) const { return m_states[action]; }
    uint32_t Count() const { return m_count; }
    InputContext* Owner() const { return m_owner; }
    int Player() const { return m_player; }

private:
    /// The first binding record: just past the block's count.
    const uint8_t* FirstRecord() const { return m_block + sizeof(uint32_t); }
    void Store(InputActionState& state, float value);

    InputContext* m_owner;
    const uint8_t* m_block;
    int m_player;
    InputActionState m_states[kMaxActions];
    uint32_t m_count = 0;
};
