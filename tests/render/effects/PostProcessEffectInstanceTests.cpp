/*
 * Tests how PostProcessEffectInstance turns a post-process command into effect parameters and
 * material state. PacketFor wraps a command and its source textures in a packet, Bind runs the
 * packet and material steps on it, and Committed commits the state cache so that the result can be
 * read. Parameter values and textures are read back from the call log, which the fixture clears at
 * the end of its setup. The plain and four-tap tests also check that parameters of other command
 * types stay unset.
 */
#include "tests/render/effects/binders/BinderTestsFixture.h"

#include "platform/null/NullGraphicsObject.h"
#include "render/effects/GeometryRecord.h"
#include "render/effects/PostProcessEffectInstance.h"
#include "render/queue/RenderCommand.h"
#include "render/core/RenderHandleTables.h"
#include "render/device/RenderStateCache.h"
#include "render/resources/SharedTextureTable.h"
#include "render/device/Texture.h"

namespace
{
/// One effect with every post-process parameter, so that what each command type leaves unset
/// shows; textures from the pool stand for the pass sources.
class PostProcessEffectInstanceTest : public EffectTest
{
protected:
    PostProcessEffectInstanceTest()
    {
        m_effect = MakeEffect({{"g_ObjectToWorld", ETestParameter_Matrix},
                               {"s_TexToWorld", ETestParameter_Matrix},
                               {"g_v4DiffuseOffset", ETestParameter_Vector},
                               {"g_v4DiffuseMultiplier", ETestParameter_Vector},
                               {"g_ColourThreshold", ETestParameter_Vector},
                               {"g_Tex4TexToWorld", ETestParameter_MatrixArray},
                               {"g_Tex4ColourMod0", ETestParameter_Vector},
                               {"g_Tex4ColourMod1", ETestParameter_Vector},
                               {"g_Tex4ColourMod2", ETestParameter_Vector},
                               {"g_Tex4ColourMod3", ETestParameter_Vector},
                               {"g_samDiffuse", ETestParameter_Texture},
                               {"g_Texture0", ETestParameter_Texture},
                               {"g_Texture1", ETestParameter_Texture},
                               {"g_Texture2", ETestParameter_Texture},
                               {"g_Texture3", ETestParameter_Texture}});
        EXPECT_EQ(m_instance.Attach(m_effect.get(), false), kDeviceOk);
        for (PoolHandle& texture : m_textures)
            texture = Pools().CreateTextureHandle(ImageTextureDesc(4, 4));
        // A known material state the passes' states all differ from.
        RenderStateCache& cache = RenderStateCache::Instance();
        cache.SetRenderBin(1);
        cache.SetBlendModeAndFlags(0, 0);
        // Makes bin 1, blend mode 0 and flags 0 the current state, so that a pass which failed to
        // set its own would be caught showing these.
        cache.Commit(true);
        // Cleared last, so that calls made during setup do not count; the test that expects no
        // effect calls at all depends on this.
        Log().Clear();
    }
    // The destructor body runs before the members are destroyed, so m_effect is still alive when
    // the instance lets go of it.
    ~PostProcessEffectInstanceTest() override { m_instance.Release(); }

    /// A post-process packet of the command reading the textures of the first `count` sources.
    RenderPacket& PacketFor(const RenderCommand& command, uint32_t count, uint32_t bin, uint32_t flags)
    {
        // Both blocks are needed: the post-process block carries the command and its textures, the
        // substance block the material that Bind hands to BindMaterial.
        RenderPacket& packet =
            Packet(PacketComponentBit(EPacketComponent_Substance) | PacketComponentBit(EPacketComponent_PostProcess));
        PostProcessBlock* block = packet.Get<EPacketComponent_PostProcess>();
        // Only the address is kept, so the command must outlive the packet.
        block->m_command = &command;
        // Every source gets its own record with the same bin and flags. The count may be at most
        // 4, the size of the fixture's m_textures, and the bin is narrowed to eight bits.
        for (uint32_t i = 0; i < count; ++i)
            block->m_textures[i] = SharedTextureTable::CreateSingleTextureRecord(uint8_t(bin), 0, flags, m_textures[i]);
        // The first source's record doubles as the packet's material, so callers pass a count of
        // at least 1.
        packet.Get<EPacketComponent_Substance>()->m_material = block->m_textures[0];
        return packet;
    }
    uint32_t TextureId(uint32_t index)
    {
        // Goes from pool handle to pool texture to device object, because the logged textures are
        // compared by the null device's object ids.
        return GetNullObjectId(Pools().GetTexture(m_textures[index])->GetTexture());
    }
    void Bind(const RenderPacket& packet)
    {
        // Both steps run in one go, so the tests check their combined result and not which step
        // sets a given value.
        m_instance.BindPacket(packet);
        m_instance.BindMaterial(packet, packet.Get<EPacketComponent_Substance>()->m_material, m_geometry);
    }
    /// The material state the pass leaves to the executor's commit.
    const RenderStateCache::MaterialState& Committed()
    {
        RenderStateCache::Instance().Commit(false);
        return RenderStateCache::Instance().GetCurrentMaterial();
    }

    // Declared before m_instance and therefore destroyed after it, which keeps the effect alive
    // for as long as the instance attached to it.
    std::unique_ptr<Effect> m_effect;
    PostProcessEffectInstance m_instance;
    PoolHandle m_textures[4] = {};
    GeometryRecord m_geometry = {};
};

TEST_F(PostProcessEffectInstanceTest, APassBindsItsMatricesColoursSourceAndStates)
{
    PassCommand* pass = NewPassCommand(0);
    // The two matrices start from different numbers, so that mixing up the object and texture
    // matrix would show.
    pass->m_objectMatrix = Distinct(1.0f);
    pass->m_textureMatrix = Distinct(20.0f);
    // These fractions are exact in float, so they compare equal to the double literals expected
    // below.
    pass->m_colourMultiplier = {0.5f, 0.25f, 1.0f, 0.75f};
    pass->m_colourOffset = {0.125f, 0.0f, 0.0f, 0.5f};
    pass->m_renderBin = 27;
    pass->m_renderFlags = 8312;
    Bind(PacketFor(*pass, 1, 27, 8312));

    EXPECT_EQ(LastValue(*m_effect, "g_ObjectToWorld"), FirstRows(pass->m_objectMatrix)) << "set as it is";
    EXPECT_EQ(LastValue(*m_effect, "s_TexToWorld"), FirstRows(pass->m_textureMatrix));
    EXPECT_EQ(LastValue(*m_effect, "g_v4DiffuseMultiplier"), (std::vector<double>{0.5, 0.25, 1.0, 0.75}));
    EXPECT_EQ(LastValue(*m_effect, "g_v4DiffuseOffset"), (std::vector<double>{0.125, 0.0, 0.0, 0.5}));
    EXPECT_EQ(TexturesSet(*m_effect, "g_samDiffuse"), std::vector<uint32_t>{TextureId(0)});
    for (const char* unset : {"g_ColourThreshold", "g_Tex4TexToWorld", "g_Tex4ColourMod0"})
        EXPECT_TRUE(ValuesSet(*m_effect, unset).empty()) << unset;
    EXPECT_TRUE(TexturesSet(*m_effect, "g_Texture0").empty());
    const RenderStateCache::MaterialState& state = Committed();
    EXPECT_EQ(state.m_renderBin, 27u);
    EXPECT_EQ(state.m_blendMode, PostProcessEffectInstance::kBlendMode);
    // 8312 is 0x2078 and already contains 0x10, the bit that the post-process blend adds, so the
    // flags come back unchanged. The threshold test uses 0x2000 to make that addition visible.
    EXPECT_EQ(state.m_flags, 8312u);
}

TEST_F(PostProcessEffectInstanceTest, AThresholdPassAlsoBindsItsThreshold)
{
    ThresholdPass* pass = NewThresholdPass(0);
    pass->m_threshold = {0.9f, 0.8f, 0.7f, 0.0f};
    pass->m_renderFlags = 0x2000;
    Bind(PacketFor(*pass, 1, 10, 0x2000));
    // The expected numbers are float literals widened to double, as the stored values are; a plain
    // 0.9 would differ from 0.9f and fail.
    EXPECT_EQ(LastValue(*m_effect, "g_ColourThreshold"), (std::vector<double>{0.9f, 0.8f, 0.7f, 0.0f}));
    // The test never sets a multiplier, so these ones are the new pass's defaults, and they show
    // that a threshold pass binds the ordinary colour parameters too.
    EXPECT_EQ(LastValue(*m_effect, "g_v4DiffuseMultiplier"), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(Committed().m_flags, 0x2010u) << "the two-sided bit of the post-process blend is added";
}

TEST_F(PostProcessEffectInstanceTest, AFourTapPassBindsItsFourTexturesMatricesAndModulations)
{
    FourTapPass* pass = NewFourTapPass(0);
    pass->m_objectMatrix = Distinct(1.0f);
    for (uint32_t tap = 0; tap < 4; ++tap)
    {
        // Each tap gets its own matrix, and a modulation whose first component is the tap number,
        // so that swapped modulations would be noticed.
        pass->m_textureMatrices[tap] = Distinct(100.0f * float(tap + 1));
        pass->m_colourModulations[tap] = {float(tap), 0.5f, 0.25f, 1.0f};
    }
    pass->m_renderBin = 9;
    pass->m_renderFlags = 112;
    Bind(PacketFor(*pass, 4, 9, 112));

    EXPECT_EQ(LastValue(*m_effect, "g_ObjectToWorld"), FirstRows(pass->m_objectMatrix));
    // The array goes in one call, tap 0 first (the log keeps its first eight values).
    EXPECT_EQ(LastValue(*m_effect, "g_Tex4TexToWorld"), FirstRows(pass->m_textureMatrices[0]));
    const char* modulations[4] = {"g_Tex4ColourMod0", "g_Tex4ColourMod1", "g_Tex4ColourMod2", "g_Tex4ColourMod3"};
    const char* textures[4] = {"g_Texture0", "g_Texture1", "g_Texture2", "g_Texture3"};
    for (uint32_t tap = 0; tap < 4; ++tap)
    {
        EXPECT_EQ(LastValue(*m_effect, modulations[tap]), (std::vector<double>{double(tap), 0.5, 0.25, 1.0}));
        EXPECT_EQ(TexturesSet(*m_effect, textures[tap]), std::vector<uint32_t>{TextureId(tap)}) << tap;
    }
    for (const char* unset : {"s_TexToWorld", "g_v4DiffuseMultiplier", "g_v4DiffuseOffset", "g_ColourThreshold"})
        EXPECT_TRUE(ValuesSet(*m_effect, unset).empty()) << unset;
    EXPECT_TRUE(TexturesSet(*m_effect, "g_samDiffuse").empty());
    const RenderStateCache::MaterialState& state = Committed();
    EXPECT_EQ(state.m_renderBin, 9u);
    EXPECT_EQ(state.m_blendMode, PostProcessEffectInstance::kBlendMode);
    // 112 is 0x70, which again includes 0x10, so nothing is added.
    EXPECT_EQ(state.m_flags, 112u);
}

// Covers two ways of binding nothing: a packet without a post-process block, and one whose command
// is of a type the instance does not bind. The counts are read after both, so a call caused by
// either one fails the test.
TEST_F(PostProcessEffectInstanceTest, PacketsWithoutACommandAndOtherCommandTypesBindNothing)
{
    RenderPacket& plain = Packet(PacketComponentBit(EPacketComponent_Substance));
    Bind(plain);
    ClearCommand* clear = NewClearCommand(0);
    Bind(PacketFor(*clear, 1, 10, 112));
    EXPECT_EQ(Log().Count(EGraphicsCall_SetEffectValue), 0u);
    EXPECT_EQ(Log().Count(EGraphicsCall_SetEffectTexture), 0u);
}
} // namespace
