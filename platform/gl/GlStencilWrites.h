#pragma once

#include <cstdint>

/// The stencil states of a draw, as the render states give them.
struct GlStencilStates
{
    uint32_t m_function = 0;    ///< ECompareFunc
    uint32_t m_reference = 0;
    uint32_t m_readMask = 0;
    uint32_t m_writeMask = 0;
    uint32_t m_failOperation = 0;    ///< EStencilOp, the stencil test fails
    uint32_t m_depthFailOperation = 0;   ///< EStencilOp, the stencil test passes and the depth test fails
    uint32_t m_passOperation = 0;    ///< EStencilOp, both pass
};

/// What a draw with the stencil test on does where the stencil holds `value` (8 bits).
struct GlStencilOutcome
{
    bool m_passes = false;    ///< the stencil test passes
    bool m_writes = false;    ///< some pixel's stencil may end up other than `value`
};

GlStencilOutcome GetStencilOutcome(const GlStencilStates& states, uint32_t value);
