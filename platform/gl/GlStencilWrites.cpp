/*
 * Works out on the CPU what a stencil-tested draw would do to pixels holding a given stencil
 * value. GetStencilOutcome runs the masked comparison, then asks whether the operations reachable
 * from its result would alter the value, applying each one and merging it through the write mask.
 */
#include "platform/gl/GlStencilWrites.h"

#include "platform/graphics/GraphicsRenderStates.h"

namespace
{
constexpr uint32_t kStencilBits = 0xFF;

// The reference is the left operand, as in OpenGL, and both arrive already masked: Less with
// reference 1 passes where the stencil holds 2.
bool Compare(uint32_t function, uint32_t reference, uint32_t stencil)
{
    switch (function)
    {
    case ECompareFunc_Never: return false;
    case ECompareFunc_Less: return reference < stencil;
    case ECompareFunc_Equal: return reference == stencil;
    case ECompareFunc_LessEqual: return reference <= stencil;
    case ECompareFunc_Greater: return reference > stencil;
    case ECompareFunc_NotEqual: return reference != stencil;
    case ECompareFunc_GreaterEqual: return reference >= stencil;
    default: return true;   // Always, and what OpenGL takes as always
    }
}

/// The value an operation leaves, before the write mask.
uint32_t Apply(uint32_t operation, uint32_t reference, uint32_t value)
{
    switch (operation)
    {
    case EStencilOp_Zero: return 0;
    case EStencilOp_Replace: return reference & kStencilBits;
    case EStencilOp_IncrSat: return value < kStencilBits ? value + 1 : value;
    case EStencilOp_DecrSat: return value > 0 ? value - 1 : value;
    case EStencilOp_Invert: return ~value & kStencilBits;
    case EStencilOp_Incr: return (value + 1) & kStencilBits;
    // Unsigned wraparound makes 0 - 1 all ones, which the mask cuts to 255.
    case EStencilOp_Decr: return (value - 1) & kStencilBits;
    default: return value;   // Keep
    }
}

// Bits outside the write mask keep their old value, so an operation may change nothing: Incr on
// 0x12 gives 0x13, but with mask 0xF0 the result is 0x12 again.
bool Changes(const GlStencilStates& states, uint32_t operation, uint32_t value)
{
    const uint32_t mask = states.m_writeMask & kStencilBits;
    const uint32_t written = (Apply(operation, states.m_reference, value) & mask) | (value & ~mask);
    return written != value;
}
} // namespace

GlStencilOutcome GetStencilOutcome(const GlStencilStates& states, uint32_t value)
{
    value &= kStencilBits;
    const uint32_t readMask = states.m_readMask & kStencilBits;
    GlStencilOutcome outcome;
    outcome.m_passes = Compare(states.m_function, states.m_reference & readMask, value & readMask);
    // The depth result is unknown here, so after a pass either operation may apply and one that
    // changes the value is enough.
    outcome.m_writes = outcome.m_passes ? Changes(states, states.m_depthFailOperation, value) ||
                                              Changes(states, states.m_passOperation, value)
                                        : Changes(states, states.m_failOperation, value);
    return outcome;
}
