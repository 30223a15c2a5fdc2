/*
 * Checks the prediction of what a draw does to a stencil buffer that holds one value throughout:
 * whether the stencil test passes, and whether a stored bit could change. Each table row pairs a
 * set of stencil states with the held value and the two answers expected, and one loop feeds the
 * rows to GetStencilOutcome. The test makes no device, so it exercises plain arithmetic on the
 * states.
 */
#include "platform/gl/GlStencilWrites.h"
#include "platform/graphics/GraphicsRenderStates.h"

#include <gtest/gtest.h>

namespace
{
// Takes the operations in the order pass, depth fail, fail, while the aggregate below is filled in
// the order fail, depth fail, pass. The defaults keep the value and open both masks, so a row
// names only what it tests.
GlStencilStates States(ECompareFunc function, uint32_t reference, EStencilOp pass, EStencilOp depthFail = EStencilOp_Keep,
                       EStencilOp fail = EStencilOp_Keep, uint32_t readMask = 0xFFFFFFFFu,
                       uint32_t writeMask = 0xFFFFFFFFu)
{
    return GlStencilStates{uint32_t(function), reference, readMask, writeMask, uint32_t(fail), uint32_t(depthFail),
                           uint32_t(pass)};
}
} // namespace

TEST(GlStencilWrites, TellsWhetherADrawPassesAndChangesABufferOfOneValue)
{
    struct Case
    {
        const char* m_name;
        GlStencilStates m_states;
        uint32_t m_value;
        bool m_passes;
        bool m_writes;
    };
    // Stencil values are 8 bits wide: reference 0x103 counts as 3, and writing 1 over 0 through
    // mask 0xFE changes nothing. When the test passes, both the pass and the depth-fail operation
    // count, since the depth result is not among the inputs; the fail operation counts only when
    // the test fails. The reference stands on the left of a comparison, so Less with reference 1
    // and value 2 passes.
    const Case cases[] = {
        {"replace with the value held", States(ECompareFunc_Always, 0, EStencilOp_Replace), 0, true, false},
        {"replace with another value", States(ECompareFunc_Always, 1, EStencilOp_Replace), 0, true, true},
        {"replace keeps the reference's low byte", States(ECompareFunc_Always, 0x103, EStencilOp_Replace), 3, true, false},
        {"write mask leaves out the differing bits", States(ECompareFunc_Always, 1, EStencilOp_Replace, EStencilOp_Keep,
                                                             EStencilOp_Keep, 0xFF, 0xFE),
         0, true, false},
        {"keep", States(ECompareFunc_Always, 9, EStencilOp_Keep), 4, true, false},
        {"zero over zero", States(ECompareFunc_Always, 9, EStencilOp_Zero), 0, true, false},
        {"zero over a value", States(ECompareFunc_Always, 9, EStencilOp_Zero), 4, true, true},
        {"saturating increment at the top", States(ECompareFunc_Always, 0, EStencilOp_IncrSat), 255, true, false},
        {"wrapping increment at the top", States(ECompareFunc_Always, 0, EStencilOp_Incr), 255, true, true},
        {"saturating decrement at zero", States(ECompareFunc_Always, 0, EStencilOp_DecrSat), 0, true, false},
        {"decrement", States(ECompareFunc_Always, 0, EStencilOp_Decr), 1, true, true},
        {"invert", States(ECompareFunc_Always, 0, EStencilOp_Invert), 0, true, true},
        {"depth-fail operation counts when the test passes",
         States(ECompareFunc_Always, 0, EStencilOp_Keep, EStencilOp_Incr), 0, true, true},
        {"fail operation does not count when the test passes",
         States(ECompareFunc_Always, 0, EStencilOp_Keep, EStencilOp_Keep, EStencilOp_Incr), 0, true, false},
        {"equal fails on another value and keeps it", States(ECompareFunc_Equal, 1, EStencilOp_Replace), 0, false, false},
        {"fail operation counts when the test fails",
         States(ECompareFunc_Equal, 1, EStencilOp_Keep, EStencilOp_Keep, EStencilOp_Replace), 0, false, true},
        {"reference compared with the value under the read mask",
         States(ECompareFunc_Equal, 0x11, EStencilOp_Keep, EStencilOp_Keep, EStencilOp_Keep, 0x0F), 0x21, true, false},
        {"less: reference below the value", States(ECompareFunc_Less, 1, EStencilOp_Keep), 2, true, false},
        {"less: reference at the value", States(ECompareFunc_Less, 2, EStencilOp_Keep), 2, false, false},
        {"greater-equal", States(ECompareFunc_GreaterEqual, 2, EStencilOp_Keep), 2, true, false},
        {"never", States(ECompareFunc_Never, 0, EStencilOp_Replace), 0, false, false},
        {"not-equal", States(ECompareFunc_NotEqual, 0, EStencilOp_Replace), 7, true, true},
    };
    for (const Case& c : cases)
    {
        // The rows share the two checks below, so this trace is what names the row that failed.
        SCOPED_TRACE(c.m_name);
        const GlStencilOutcome outcome = GetStencilOutcome(c.m_states, c.m_value);
        EXPECT_EQ(outcome.m_passes, c.m_passes);
        EXPECT_EQ(outcome.m_writes, c.m_writes);
    }
}
