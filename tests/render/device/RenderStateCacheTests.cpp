/*
 * Checks the cache that stands between the draw code and the device and holds back states the
 * device already has. Setters describe the next material, Commit chooses its blocks and sends
 * sampler states, buffers and the vertex declaration at once, and Flush sends the pending render
 * states. The tests read the outcome in two places: the call log shows what was sent, and the null
 * draw context shows what the device ends up holding.
 */
#include "HandlePoolsTestDevice.h"

#include "platform/null/NullGraphicsDrawContext.h"
#include "render/device/RenderStateCache.h"
#include "render/device/VertexDeclarations.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class RenderStateCacheTest : public GpuDeviceTest
{
  protected:
    RenderStateCacheTest()
    {
        // ResetAll leaves the cache in its neutral material, bin 10 in pass mode 2. The log is
        // cleared last, so a test counts only its own calls.
        m_cache.Initialise(Device());
        m_cache.ResetAll();
        Log().Clear();
    }

    /// What the draw code does before a draw of a material.
    void Draw(uint32_t renderBin, uint32_t blendMode, uint32_t flags, uint32_t passMode)
    {
        m_cache.SetRenderBin(renderBin);
        m_cache.SetBlendModeAndFlags(blendMode, flags);
        m_cache.SetPassMode(passMode);
        m_cache.Commit(false);
        m_cache.Flush();
    }

    std::vector<std::string> RenderStatesSent() { return Log().GetTexts(EGraphicsCall_SetRenderState); }
    uint32_t Held(ERenderState state) { return Context().GetRenderState(state); }
    // Builds the text the null device logs for this call, so it has to match the log's format
    // exactly.
    static std::string Sent(ERenderState state, uint32_t value)
    {
        return "SetRenderState(" + std::to_string(uint32_t(state)) + "," + std::to_string(value) + ")";
    }

    RenderStateCache m_cache;
};

TEST_F(RenderStateCacheTest, InitialisingSendsTheDefaultsAndResetSendsThemAgain)
{
    RenderStateCache fresh;
    fresh.Initialise(Device());
    // That is 42 render states, then 6 stage states and 7 sampler states for each of four stages
    // and samplers: 24 and 28 calls.
    EXPECT_EQ(Log().Count(EGraphicsCall_SetRenderState), GetDefaultRenderStates().size());
    EXPECT_EQ(Log().Count(EGraphicsCall_SetTextureStageState), 4 * GetDefaultTextureStageStates().size());
    EXPECT_EQ(Log().Count(EGraphicsCall_SetSamplerState), 4 * GetDefaultSamplerStates().size());
    Log().Clear();
    m_cache.ResetAll();
    // At least, not exactly: the reset also applies the neutral material, whose blocks send states
    // of their own. The stage states stay exact, as blocks hold none.
    EXPECT_GE(Log().Count(EGraphicsCall_SetRenderState), GetDefaultRenderStates().size());
    EXPECT_EQ(Log().Count(EGraphicsCall_SetTextureStageState), 4 * GetDefaultTextureStageStates().size());
    EXPECT_GE(Log().Count(EGraphicsCall_SetSamplerState), 4 * GetDefaultSamplerStates().size());
    // The neutral material: bin 10 (block 1) in pass mode 2 (block 50, the stencil write).
    EXPECT_EQ(m_cache.GetCurrentMaterial().m_renderBin, 10u);
    EXPECT_EQ(m_cache.GetCurrentMaterial().m_passMode, 2u);
    EXPECT_EQ(Held(ERenderState_AlphaBlendEnable), 0u);
    EXPECT_EQ(Held(ERenderState_StencilEnable), 1u);
    EXPECT_EQ(Held(ERenderState_StencilPass), uint32_t(EStencilOp_Replace));
    EXPECT_EQ(Held(ERenderState_FogColour), 0xFF80FF80u);
}

TEST_F(RenderStateCacheTest, IdenticalConsecutiveMaterialsSendNoState)
{
    Draw(20, 3, 0x10 | 0x40, 1);
    EXPECT_GT(Log().Count(EGraphicsCall_SetRenderState), 0u);
    Log().Clear();
    Draw(20, 3, 0x10 | 0x40, 1);
    Draw(20, 3, 0x10 | 0x40, 1);
    EXPECT_EQ(Log().Count(EGraphicsCall_SetRenderState), 0u);
    EXPECT_EQ(Log().Count(EGraphicsCall_SetSamplerState), 0u);
    EXPECT_EQ(Log().Count(EGraphicsCall_SetTextureStageState), 0u);
}

TEST_F(RenderStateCacheTest, OnlyStatesThatDifferFromTheDevicesAreSent)
{
    // Block 16 after the neutral material: blending and alpha test come back on, ALPHAREF 2;
    // ZFUNC LESSEQUAL, FOGENABLE and ALPHAFUNC GREATER are held already.
    Draw(20, 0, 0, 1);
    // Pass mode 1 has no block, so the neutral pass's stencil states go back to their defaults,
    // which accounts for the last two expected entries. Both lists are sorted because the order of
    // sending is not checked here.
    std::vector<std::string> sent = RenderStatesSent();
    std::sort(sent.begin(), sent.end());
    std::vector<std::string> expected = {Sent(ERenderState_AlphaBlendEnable, 1), Sent(ERenderState_AlphaTestEnable, 1),
                                         Sent(ERenderState_AlphaRef, 2), Sent(ERenderState_StencilEnable, 0),
                                         Sent(ERenderState_StencilPass, EStencilOp_Keep)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sent, expected);
}

TEST_F(RenderStateCacheTest, AdditiveFlagWinsOverAnOpaqueBlendMode)
{
    Draw(20, 2, 0x08, 1);
    EXPECT_EQ(Held(ERenderState_AlphaBlendEnable), 1u); // block 57 would have turned it off
    EXPECT_EQ(Held(ERenderState_AlphaTestEnable), 1u);
    EXPECT_EQ(Held(ERenderState_BlendOp), uint32_t(EBlendOp_Add));
    EXPECT_EQ(Held(ERenderState_SrcBlend), uint32_t(EBlend_SrcAlpha));
    EXPECT_EQ(Held(ERenderState_DestBlend), uint32_t(EBlend_One));

    // Without the flag, block 57 turns off the blending and alpha test that block 16 turns on. It
    // names no blend factors, so the target factor returns to INVSRCALPHA once block 56 is gone.
    Draw(20, 2, 0, 1);
    EXPECT_EQ(Held(ERenderState_AlphaBlendEnable), 0u);
    EXPECT_EQ(Held(ERenderState_AlphaTestEnable), 0u);
    EXPECT_EQ(Held(ERenderState_DestBlend), uint32_t(EBlend_InvSrcAlpha));
}

TEST_F(RenderStateCacheTest, TheNextMaterialRevertsWhatThePreviousOneChanged)
{
    Draw(8, 0, 0x10, 1); // block 42: depth test off, fog off; two-sided
    EXPECT_EQ(Held(ERenderState_ZEnable), 0u);
    EXPECT_EQ(Held(ERenderState_FogEnable), 0u);
    EXPECT_EQ(Held(ERenderState_CullMode), uint32_t(ECullMode_None));
    Log().Clear();
    // The change returns block 42's states to their defaults and applies block 19. Both steps meet
    // in the pending stage, so fog, off before and after, must not be sent at all.
    Draw(14, 0, 0, 1); // block 19: fog off too, depth test not named
    EXPECT_EQ(Held(ERenderState_ZEnable), 1u);
    EXPECT_EQ(Held(ERenderState_CullMode), uint32_t(ECullMode_CW));
    EXPECT_EQ(Held(ERenderState_ZWriteEnable), 0u);
    const std::vector<std::string> sent = RenderStatesSent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), Sent(ERenderState_ZEnable, 1)), sent.end());
    for (const std::string& text : sent)
        EXPECT_EQ(text.find("SetRenderState(28,"), std::string::npos) << "fog stayed off: " << text;
}

struct PassRemapCase
{
    uint32_t m_renderBin;
    uint32_t m_passMode;
    uint32_t m_expectedMode;
};

// RenderStateCacheTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class RenderStateCachePassTest : public RenderStateCacheTest, public testing::WithParamInterface<PassRemapCase>
{
};

TEST_P(RenderStateCachePassTest, PassModesSevenAndEightFollowTheBin)
{
    const PassRemapCase& c = GetParam();
    Draw(c.m_renderBin, 0, 0, c.m_passMode);
    EXPECT_EQ(m_cache.GetCurrentMaterial().m_passMode, c.m_expectedMode);
    // Block 36 (mode 7) blends by source alpha, block 37 (mode 8) by destination alpha.
    EXPECT_EQ(Held(ERenderState_SrcBlend), uint32_t(c.m_expectedMode == 7 ? EBlend_SrcAlpha : EBlend_DestAlpha));
    // 7 is red, green and blue; alpha is not written.
    EXPECT_EQ(Held(ERenderState_ColourWriteEnable), 7u);
}

// Bins 11, 16, 20 and 30 turn mode 8 into 7, and bin 19 turns 7 into 8. Bins 13 and 25 keep the 8
// they are given, so the change is tied to certain bins.
INSTANTIATE_TEST_SUITE_P(Bins, RenderStateCachePassTest,
                         testing::Values(PassRemapCase{11, 8, 7}, PassRemapCase{16, 8, 7}, PassRemapCase{30, 8, 7},
                                         PassRemapCase{20, 8, 7}, PassRemapCase{19, 7, 8}, PassRemapCase{19, 8, 8},
                                         PassRemapCase{11, 7, 7}, PassRemapCase{25, 8, 8}, PassRemapCase{13, 8, 8}),
                         [](const testing::TestParamInfo<PassRemapCase>& entry) {
                             return TestNames::Join("RenderBin", entry.param.m_renderBin, "PassMode",
                                                    entry.param.m_passMode, "ExpectedMode", entry.param.m_expectedMode);
                         });

TEST_F(RenderStateCacheTest, PassModeTwoWithBin53SelectsNoStencilBlock)
{
    // In pass mode 2, bin 53 gets no stencil block, bin 52 uses reference 0 and bin 19 reference
    // 1. The last draw returns to 53 to show that a stencil already switched on is switched off
    // again.
    Draw(53, 0, 0, 2);
    EXPECT_EQ(Held(ERenderState_StencilEnable), 0u);
    Draw(52, 0, 0, 2);
    EXPECT_EQ(Held(ERenderState_StencilEnable), 1u);
    EXPECT_EQ(Held(ERenderState_StencilRef), 0u);
    Draw(19, 0, 0, 2);
    EXPECT_EQ(Held(ERenderState_StencilRef), 1u);
    Draw(53, 0, 0, 2);
    EXPECT_EQ(Held(ERenderState_StencilEnable), 0u);
}

TEST_F(RenderStateCacheTest, SamplerBlocksGoToTheFourSamplersAtOnceAndComeBackAtTheNextMaterial)
{
    m_cache.SetRenderBin(72); // block 29: clamp U, V and W
    m_cache.Commit(false);
    // Three address states on four samplers make 12 calls.
    EXPECT_EQ(Log().Count(EGraphicsCall_SetSamplerState), 12u); // before any flush
    for (uint32_t sampler = 0; sampler < 4; ++sampler)
        EXPECT_EQ(Context().GetSamplerState(sampler, ESamplerState_AddressW), uint32_t(ETextureAddress_Clamp));
    EXPECT_EQ(Context().GetSamplerState(4, ESamplerState_AddressW), 0u);
    m_cache.Flush();
    Log().Clear();

    Draw(1, 0, 0x40, 1); // flag 0x40 clamps U only
    // Sampler states have no pending stage: all three go back to wrap at once, then U is clamped again.
    EXPECT_EQ(Log().Count(EGraphicsCall_SetSamplerState), 16u);
    for (uint32_t sampler = 0; sampler < 4; ++sampler)
    {
        EXPECT_EQ(Context().GetSamplerState(sampler, ESamplerState_AddressU), uint32_t(ETextureAddress_Clamp));
        EXPECT_EQ(Context().GetSamplerState(sampler, ESamplerState_AddressV), uint32_t(ETextureAddress_Wrap));
    }
}

TEST_F(RenderStateCacheTest, AOneShotRequestIsSentOnceAndTheDefaultComesBackAtTheNextFlush)
{
    m_cache.RequestRenderState(ERenderState_MultisampleAntialias, 0);
    m_cache.Flush();
    EXPECT_EQ(RenderStatesSent(), (std::vector<std::string>{Sent(ERenderState_MultisampleAntialias, 0)}));
    Log().Clear();
    // The request held for one flush only. This one puts the default, 1, back without being asked,
    // and the third has nothing left to send.
    m_cache.Flush();
    EXPECT_EQ(RenderStatesSent(), (std::vector<std::string>{Sent(ERenderState_MultisampleAntialias, 1)}));
    Log().Clear();
    m_cache.Flush();
    EXPECT_TRUE(RenderStatesSent().empty());
}

TEST_F(RenderStateCacheTest, ANewFogColourDefaultIsSentByTheNextReset)
{
    m_cache.SetDefaultRenderState(ERenderState_FogColour, 0xFF102030u);
    m_cache.ResetToDefaults();
    const std::vector<std::string> sent = RenderStatesSent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), Sent(ERenderState_FogColour, 0xFF102030u)), sent.end());
    EXPECT_EQ(Held(ERenderState_FogColour), 0xFF102030u);
    // Puts back the starting colour, the one the first test of this fixture checks.
    m_cache.SetDefaultRenderState(ERenderState_FogColour, 0xFF80FF80u);
}

TEST_F(RenderStateCacheTest, ForcedFogOffAndTheProjectedLightGoStraightToTheDevice)
{
    // Two flushes give two identical calls: forced fog is sent on each flush and is not compared
    // with what the device holds, unlike ordinary render states.
    m_cache.SetForceFogOff(true);
    m_cache.Flush();
    m_cache.Flush();
    EXPECT_EQ(RenderStatesSent(),
              (std::vector<std::string>{Sent(ERenderState_FogEnable, 0), Sent(ERenderState_FogEnable, 0)}));
    m_cache.SetForceFogOff(false);
    Log().Clear();

    RenderSettings::SetShaderLevel(1); // fixed-function projection
    m_cache.SetProjectedLight(true);
    m_cache.Flush();
    // State 24 of stage 3 is the texture transform flags and 256 the projected bit, which makes
    // the fixed pipeline do the projective divide. Sampler 3 is clamped in U and V, so the light's
    // texture does not repeat outside its projection.
    EXPECT_EQ(Log().GetTexts(EGraphicsCall_SetTextureStageState),
              (std::vector<std::string>{"SetTextureStageState(3,24,256)"}));
    EXPECT_EQ(Log().GetTexts(EGraphicsCall_SetSamplerState),
              (std::vector<std::string>{"SetSamplerState(3,1,3)", "SetSamplerState(3,2,3)"}));
    Log().Clear();
    m_cache.SetProjectedLight(false);
    m_cache.Flush();
    EXPECT_EQ(Log().GetTexts(EGraphicsCall_SetTextureStageState),
              (std::vector<std::string>{"SetTextureStageState(3,24,0)"}));
    Log().Clear();

    RenderSettings::SetShaderLevel(3); // shaders project themselves
    m_cache.SetProjectedLight(true);
    m_cache.Flush();
    // At level 3 the stage flag is left alone and just the two clamps go out.
    EXPECT_EQ(Log().Count(EGraphicsCall_SetTextureStageState), 0u);
    EXPECT_EQ(Log().Count(EGraphicsCall_SetSamplerState), 2u);
    m_cache.SetProjectedLight(false);
    Log().Clear();
    // The log was cleared after the switch-off, so this shows that the flush itself sends nothing
    // more at level 3.
    m_cache.Flush();
    EXPECT_TRUE(Log().GetCalls().empty());
}

TEST_F(RenderStateCacheTest, BuffersAndTheirDeclarationAreBoundOnceWhenTheyChange)
{
    EXPECT_EQ(RegisterVertexDeclarations(m_cache), 5u);
    // 120 bytes at a stride of 60 make two vertices, so indices 0, 1, 1 stay in range; three
    // 16-bit indices take 6 bytes.
    std::vector<uint8_t> block(120, 1);
    VertexBufferDesc vertices;
    vertices.m_usage = EVertexBufferUsage_Managed;
    vertices.m_initialData = block.data();
    vertices.m_initialLength = uint32_t(block.size());
    vertices.m_size = 120;
    vertices.m_sourceStride = 60;
    vertices.m_formatId = 4;
    const PoolHandle vertexHandle = Pools().CreateVertexBufferHandle(vertices);
    const std::vector<uint16_t> indices = {0, 1, 1};
    IndexBufferDesc indexDesc;
    indexDesc.m_size = 6;
    indexDesc.m_initialData = indices.data();
    indexDesc.m_initialLength = 6;
    const PoolHandle indexHandle = Pools().CreateIndexBufferHandle(indexDesc);
    Log().Clear();

    // No declaration is set by hand: the cache takes it from the vertex buffer's format id, 4. All
    // three bindings go out in Commit, without a Flush.
    m_cache.SetVertexBuffer(vertexHandle);
    m_cache.SetIndexBuffer(indexHandle);
    m_cache.Commit(false);
    // The log names objects by their null-device ids, so the expected texts are built from the
    // live objects.
    const uint32_t vertexId = GetNullObjectId(Pools().GetVertexBuffer(vertexHandle)->GetDeviceBuffer());
    const uint32_t indexId = GetNullObjectId(Pools().GetIndexBuffer(indexHandle)->GetDeviceBuffer());
    const uint32_t declarationId = GetNullObjectId(m_cache.GetDeclaration(4));
    EXPECT_EQ(Log().GetTexts(),
              (std::vector<std::string>{"SetStreamSource(0," + std::to_string(vertexId) + ",0,60)",
                                        "SetIndices(" + std::to_string(indexId) + ")",
                                        "SetVertexDeclaration(" + std::to_string(declarationId) + ")"}));
    EXPECT_EQ(Context().GetVertexDeclaration(), m_cache.GetDeclaration(4));
    Log().Clear();
    // The same handles, and a declaration equal to the one already derived from the buffer, must
    // send nothing.
    m_cache.SetVertexBuffer(vertexHandle);
    m_cache.SetIndexBuffer(indexHandle);
    m_cache.SetVertexDeclaration(4);
    m_cache.Commit(false);
    EXPECT_TRUE(Log().GetCalls().empty());

    m_cache.ResetAll(); // unbinds nothing on the device, but forgets the current buffers
    EXPECT_EQ(m_cache.GetCurrentMaterial().m_vertexBuffer, kNoHandle);
    // The reset leaves the buffers bound on the device, so the test unbinds them itself before the
    // fixture is torn down.
    Device().GetDrawContext().SetStreamSource(0, nullptr, 0, 0);
    Device().GetDrawContext().SetIndices(nullptr);
    Device().GetDrawContext().SetVertexDeclaration(nullptr);
}

TEST_F(RenderStateCacheTest, NothingIsAppliedUntilSomethingIsSet)
{
    // The reset in the fixture's constructor must leave no work pending, or it would appear in
    // this log.
    m_cache.Commit(false);
    m_cache.Flush();
    EXPECT_TRUE(Log().GetCalls().empty());
}
}
