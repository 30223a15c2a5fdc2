/*
 * Runs each parameter binder against an effect built with chosen parameters and compares the
 * values recorded by the null device with those expected. A test makes the effect, lets the binder
 * look up its handles with BindParameters, fills the component blocks of a packet and then calls
 * BindPacket or BindMaterial. Camera and fog values come from a fake view source installed for the
 * length of the test. Several binders keep static caches that skip a block already sent, so these
 * are invalidated before each test, and some tests bind the same packet twice to see what is sent
 * again.
 */
#include "BinderTestsFixture.h"

#include "render/effects/binders/BinderViewSource.h"
#include "render/effects/binders/DiffuseSamplerBinder.h"
#include "render/effects/binders/EmissiveBinder.h"
#include "render/effects/binders/EnvironmentMapBinder.h"
#include "render/effects/binders/FogBinder.h"
#include "render/effects/GeometryRecord.h"
#include "render/effects/binders/LightInstanceBinder.h"
#include "render/effects/binders/LightingBinder.h"
#include "render/effects/binders/ParticleCameraBinder.h"
#include "render/core/RenderHandleTables.h"
#include "render/queue/RenderQueue.h"
#include "render/device/RenderStateCache.h"
#include "render/effects/binders/TransformBinder.h"
#include "render/effects/binders/UVScaleBinder.h"

#include "platform/null/NullGraphicsObject.h"

namespace
{
/// A view with distinct matrices and fog, so that each value shows where it came from.
class FakeViewSource final : public BinderViewSource
{
public:
    // The view index is part of the value, so a binder that asks for the wrong view gives a
    // visibly different matrix: view 3 starts from 103, view 0 from 100.
    Matrix44 GetWorldToScreen(uint32_t viewIndex) const override { return Distinct(100.0f + float(viewIndex)); }
    Matrix44 GetCameraToScreen(uint32_t /*viewIndex*/) const override { return Distinct(200.0f); }
    Matrix44 GetCameraToWorld(uint32_t /*viewIndex*/) const override
    {
        Matrix44 m = Matrix44::Identity();
        // The camera position sits in the last row, as matrices here use row vectors. The
        // transform test expects exactly this row in s_CamPos.
        m.m_rows[3] = {7.0f, 8.0f, 9.0f, 1.0f};
        return m;
    }
    void GetFogParams(uint32_t /*viewIndex*/, Vector4& params, Vector4& colour) const override
    {
        params = {-0.04f, 8.0f, 0.0f, 0.78f};
        colour = {1.0f, 0.5f, 0.0f, 1.0f};
    }

};

class BinderTest : public EffectTest
{
protected:
    // The caches are static and survive from test to test. Without the invalidation, a block at an
    // address used earlier could be taken for one already sent, and its values would be missing
    // from the log.
    BinderTest()
    {
        BinderViewSource::Install(&m_view);
        TransformBinder::InvalidateCache();
        LightingBinder::InvalidateCache();
        LightInstanceBinder::InvalidateCache();
        EmissiveBinder::InvalidateCache();
    }
    // The destructor body runs before m_view is destroyed, so the installed pointer is withdrawn
    // while its target still exists.
    ~BinderTest() override { BinderViewSource::Install(nullptr); }

    // Widens each float to double exactly as stored. Expected values such as 0.3f or -0.04f need
    // this, because the double literal 0.3 differs from 0.3f; values like 0.5 are exact in both
    // and can be written directly.
    static std::vector<double> Values(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }

    /// No value may be sent through a null handle.
    void ExpectNoNullHandleCalls()
    {
        // Word 0 of a recorded value call is the parameter handle, and 0 is the null handle.
        for (const RecordedCall& call : Log().Filter(EGraphicsCall_SetEffectValue))
            EXPECT_NE(call.Word(0), 0u);
    }

    FakeViewSource m_view;
};

std::vector<TestParameter> TransformParameters()
{
    return {{"g_ObjectToWorld", ETestParameter_Matrix},
            {"g_ObjectToScreen", ETestParameter_Matrix},
            {"g_VertexScaleFactor", ETestParameter_Vector},
            {"g_fZBiasAndBiasAmount", ETestParameter_Vector},
            {"s_CamPos", ETestParameter_Vector}};
}

TEST_F(BinderTest, TransformBinderSetsTransposedMatricesWithTheOffsetAndSkipsAnUnchangedBlock)
{
    const std::unique_ptr<Effect> effect = MakeEffect(TransformParameters());
    TransformBinder binder;
    ASSERT_TRUE(binder.BindParameters(effect->GetDeviceEffect()));

    RenderPacket& packet = Packet(PacketComponentBit(EPacketComponent_Transform));
    // A view index other than 0 proves that the binder takes the view from the packet: the screen
    // matrix below must be built with 103 and not 100.
    packet.m_viewIndex = 3;
    packet.m_vertexScale[0] = 1.0f;
    packet.m_vertexScale[1] = 2.0f;
    packet.m_vertexScale[2] = 3.0f;
    TransformBlock& block = *packet.Get<EPacketComponent_Transform>();
    block.m_objectToWorld = Distinct(1.0f);
    block.m_positionOffset = {1.0f, 2.0f, 3.0f, 0.0f};
    block.m_offsetScale = 2.0f;
    binder.BindPacket(packet);

    Matrix44 placed = Distinct(1.0f);
    // The offset is multiplied by its scale before it is added to the translation row: (1, 2, 3) *
    // 2 = (2, 4, 6), so 13, 14, 15 become 15, 18, 21. The last element stays 16.
    placed.m_rows[3] = {13.0f + 2.0f, 14.0f + 4.0f, 15.0f + 6.0f, 16.0f};
    EXPECT_EQ(LastValue(*effect, "g_ObjectToWorld"), FirstRows(placed.Transposed()));
    // The offset has to be in the matrix before it is multiplied by the view, or the object would
    // be shifted in world space but not on screen. Transposing comes last, on the finished
    // product.
    const Matrix44 toScreen = Matrix44::Multiply(placed, Distinct(103.0f));
    EXPECT_EQ(LastValue(*effect, "g_ObjectToScreen"), FirstRows(toScreen.Transposed()));
    EXPECT_EQ(LastValue(*effect, "g_VertexScaleFactor"), (std::vector<double>{1, 2, 3, 0}));
    EXPECT_EQ(LastValue(*effect, "g_fZBiasAndBiasAmount"), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(LastValue(*effect, "s_CamPos"), (std::vector<double>{7, 8, 9, 1}));

    // The same block again: only the vertex scale is sent.
    binder.BindPacket(packet);
    EXPECT_EQ(ValuesSet(*effect, "g_ObjectToWorld").size(), 1u);
    // The vertex scale belongs to the packet and not to the transform block, so an unchanged block
    // says nothing about it and it is sent each time.
    EXPECT_EQ(ValuesSet(*effect, "g_VertexScaleFactor").size(), 2u);
    TransformBinder::InvalidateCache();
    binder.BindPacket(packet);
    EXPECT_EQ(ValuesSet(*effect, "g_ObjectToWorld").size(), 2u);
}

// Parameter values belong to one effect. The cache is shared by all transform binders, so it must
// not skip a block for the second effect just because the first has received it.
TEST_F(BinderTest, TransformBindersOfTwoEffectsBothReceiveASharedBlock)
{
    const std::unique_ptr<Effect> first = MakeEffect(TransformParameters());
    const std::unique_ptr<Effect> second = MakeEffect(TransformParameters());
    TransformBinder firstBinder;
    TransformBinder secondBinder;
    firstBinder.BindParameters(first->GetDeviceEffect());
    secondBinder.BindParameters(second->GetDeviceEffect());
    RenderPacket& packet = Packet(PacketComponentBit(EPacketComponent_Transform));
    packet.Get<EPacketComponent_Transform>()->m_objectToWorld = Distinct(1.0f);

    firstBinder.BindPacket(packet);
    secondBinder.BindPacket(packet);
    EXPECT_EQ(ValuesSet(*first, "g_ObjectToWorld").size(), 1u);
    EXPECT_EQ(ValuesSet(*second, "g_ObjectToWorld").size(), 1u);
}

// Both matrices are required, while the vertex scale, the bias and the camera position are
// optional. With only the matrices present, binding succeeds and exactly two values are sent.
TEST_F(BinderTest, AMissingParameterLeavesANullHandleAndItsValueIsSkipped)
{
    const std::unique_ptr<Effect> effect = MakeEffect({{"g_ObjectToWorld", ETestParameter_Matrix},
                                                       {"g_ObjectToScreen", ETestParameter_Matrix}});
    TransformBinder binder;
    EXPECT_TRUE(binder.BindParameters(effect->GetDeviceEffect()));
    RenderPacket& packet = Packet(PacketComponentBit(EPacketComponent_Transform));
    packet.Get<EPacketComponent_Transform>()->m_objectToWorld = Matrix44::Identity();
    binder.BindPacket(packet);
    EXPECT_EQ(Log().Count(EGraphicsCall_SetEffectValue), 2u);
    ExpectNoNullHandleCalls();

    const std::unique_ptr<Effect> partial = MakeEffect({{"g_ObjectToWorld", ETestParameter_Matrix}});
    // One matrix is not enough for either binder, and BindParameters reports that with false.
    EXPECT_FALSE(TransformBinder().BindParameters(partial->GetDeviceEffect()));
    EXPECT_FALSE(ParticleCameraBinder().BindParameters(partial->GetDeviceEffect()));
}

TEST_F(BinderTest, ParticleCameraBinderWrapsTimeAndLeavesOnlyTheProjectionUntransposed)
{
    const std::unique_ptr<Effect> effect = MakeEffect({{"g_TimeAndConstants", ETestParameter_Vector},
                                                       {"g_Compression", ETestParameter_Vector},
                                                       {"g_ObjectToWorld", ETestParameter_Matrix},
                                                       {"g_fAlpha", ETestParameter_Float},
                                                       {"s_WorldToScreen", ETestParameter_Matrix},
                                                       {"s_CameraToScreen", ETestParameter_Matrix}});
    ParticleCameraBinder binder;
    ASSERT_TRUE(binder.BindParameters(effect->GetDeviceEffect()));
    RenderPacket& packet = Packet(PacketComponentBit(EPacketComponent_Particle));
    packet.Get<EPacketComponent_Particle>()->m_time = 40000.5f;
    packet.Get<EPacketComponent_Particle>()->m_alpha = 0.25f;
    binder.BindPacket(packet);

    // The time wraps at 32767: 40000.5 - 32767 = 7233.5. Wrapping at 32768 would give 7232.5 and
    // fail here.
    EXPECT_EQ(LastValue(*effect, "g_TimeAndConstants"), (std::vector<double>{7233.5, 0, 1, 0.5}));
    EXPECT_EQ(LastValue(*effect, "g_Compression"), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(LastValue(*effect, "g_ObjectToWorld"), FirstRows(Matrix44::Identity()));
    EXPECT_EQ(LastValue(*effect, "g_fAlpha"), (std::vector<double>{0.25}));
    EXPECT_EQ(LastValue(*effect, "s_WorldToScreen"), FirstRows(Distinct(100.0f).Transposed()));
    // This matrix is expected in its stored row order, whereas s_WorldToScreen above is
    // transposed. Treating both alike would break one of the two.
    EXPECT_EQ(LastValue(*effect, "s_CameraToScreen"), FirstRows(Distinct(200.0f)));
}

TEST_F(BinderTest, LightingBinderSetsEveryTermOnceAndOnlyTheAmbientForTheSameBlock)
{
    const std::unique_ptr<Effect> effect = MakeEffect({{"s_LightAmbientColour", ETestParameter_Vector},
                                                       {"s_LightAmbientDirection", ETestParameter_Vector},
                                                       {"s_LightAmbientDirectionIntensity", ETestParameter_Float},
                                                       {"s_LightDirectionalDirection", ETestParameter_Vector},
                                                       {"s_LightDirectionalColour", ETestParameter_Vector},
                                                       {"g_SpecColourAndPower", ETestParameter_Vector},
                                                       {"g_envSpecColourAndLerpFactor", ETestParameter_Vector},
                                                       {"s_LightDirectionalFadeParams", ETestParameter_Vector},
                                                       {"s_LightDirectionalFadeColour", ETestParameter_Vector}});
    LightingBinder binder;
    binder.BindParameters(effect->GetDeviceEffect());
    RenderPacket& packet = Packet(PacketComponentBit(EPacketComponent_Lighting));
    LightingBlock& block = *packet.Get<EPacketComponent_Lighting>();
    block.m_ambientColour = {0.1f, 0.2f, 0.3f, 0.4f};
    block.m_ambientDirection = {0, 1, 0, 0};
    block.m_ambientDirectionIntensity = 0.75f;
    block.m_directionalDirection = {1, 0, 0, 0};
    // The 9 in the last component is there to be dropped: the binder sends 1 in its place.
    block.m_directionalColour = {2, 3, 4, 9};
    block.m_specularColourAndPower = {5, 6, 7, 8};
    block.m_directionalFadeParams = {10, 50, 0, 0};
    block.m_directionalFadeColour = {0.5f, 0.5f, 0.5f, 1};
    binder.BindPacket(packet);

    EXPECT_EQ(LastValue(*effect, "s_LightAmbientDirection"), (std::vector<double>{0, 1, 0, 0}));
    EXPECT_EQ(LastValue(*effect, "s_LightAmbientDirectionIntensity"), (std::vector<double>{0.75}));
    EXPECT_EQ(LastValue(*effect, "s_LightDirectionalColour"), (std::vector<double>{2, 3, 4, 1}));
    EXPECT_EQ(LastValue(*effect, "g_SpecColourAndPower"), (std::vector<double>{5, 6, 7, 8}));
    // Only the three colour components are shared with g_SpecColourAndPower. The last one is 0.5
    // here, not the specular power 8.
    EXPECT_EQ(LastValue(*effect, "g_envSpecColourAndLerpFactor"), (std::vector<double>{5, 6, 7, 0.5}));
    EXPECT_EQ(LastValue(*effect, "s_LightDirectionalFadeParams"), (std::vector<double>{10, 50, 0, 0}));

    const size_t callsBefore = Log().Count(EGraphicsCall_SetEffectValue);
    binder.BindPacket(packet);
    // The one extra call is the ambient colour. LightInstanceBinder writes the same parameter, so
    // skipping it for a known block could leave the ambient of a light instance in place.
    EXPECT_EQ(Log().Count(EGraphicsCall_SetEffectValue), callsBefore + 1);
    EXPECT_EQ(ValuesSet(*effect, "s_LightAmbientColour").size(), 2u);
}

TEST_F(BinderTest, LightInstanceBinderTakesTheLightingAmbientWhenItsOwnIsZero)
{
    const std::unique_ptr<Effect> effect = MakeEffect({{"g_LightInstanceDirection", ETestParameter_Vector},
                                                       {"g_LightInstanceColour", ETestParameter_Vector},
                                                       {"s_LightAmbientColour", ETestParameter_Vector}});
    LightInstanceBinder binder;
    binder.BindParameters(effect->GetDeviceEffect());
    RenderPacket& packet =
        Packet(PacketComponentBit(EPacketComponent_AM2) | PacketComponentBit(EPacketComponent_Lighting));
    packet.Get<EPacketComponent_Lighting>()->m_ambientColour = {0.3f, 0.3f, 0.3f, 1.0f};
    LightInstanceBlock& block = *packet.Get<EPacketComponent_AM2>();
    block.m_direction = {0, 0, 1, 0};
    block.m_colour = {1, 0.5f, 0.25f, 7};
    // Zero is judged with a tolerance: components of 0.000005 in size, of either sign, still count
    // as no ambient, so the 0.3 colour of the lighting block is used.
    block.m_ambientColour = {0.000005f, 0, -0.000005f, 0};
    binder.BindPacket(packet);
    EXPECT_EQ(LastValue(*effect, "g_LightInstanceColour"), (std::vector<double>{1, 0.5, 0.25, 1}));
    EXPECT_EQ(LastValue(*effect, "s_LightAmbientColour"), Values({0.3f, 0.3f, 0.3f, 1.0f}));

    // A single component clearly above zero is enough to make the block's own ambient win. It is
    // sent as it stands, with 0 in the last component, even though the rest of the block is
    // skipped as already sent.
    block.m_ambientColour = {0.0f, 0.25f, 0.0f, 0.0f};
    binder.BindPacket(packet);
    EXPECT_EQ(LastValue(*effect, "s_LightAmbientColour"), (std::vector<double>{0, 0.25, 0, 0}));
    EXPECT_EQ(ValuesSet(*effect, "g_LightInstanceColour").size(), 1u) << "the same block is not sent again";
}

// Three binders share one effect and one packet, and each reads only its own component block.
TEST_F(BinderTest, EmissiveUVScaleAndEnvironmentBindersSetTheirBlocks)
{
    const std::unique_ptr<Effect> effect = MakeEffect({{"g_fEmissiveAmount", ETestParameter_Float},
                                                       {"g_fReflectiveAmount", ETestParameter_Float},
                                                       {"g_UVScaleAndTranslate", ETestParameter_Vector},
                                                       {"s_WorldToEnvMap", ETestParameter_Matrix},
                                                       {"g_TextureEnvironment", ETestParameter_Texture},
                                                       {"g_bEnvAlphaBound", ETestParameter_Bool},
                                                       {"g_bEnvAdditive", ETestParameter_Bool}});
    EmissiveBinder emissive;
    UVScaleBinder uvScale;
    EnvironmentMapBinder environment;
    emissive.BindParameters(effect->GetDeviceEffect());
    uvScale.BindParameters(effect->GetDeviceEffect());
    environment.BindParameters(effect->GetDeviceEffect());

    TextureDesc desc;
    desc.m_kind = ETextureKind_RenderTarget;
    desc.m_width = 4;
    desc.m_height = 4;
    desc.m_format = EFormat_A8R8G8B8;
    RenderMaterial envMaterial;
    // The material stores the pool handle as a plain 32-bit number, so it is turned back into a
    // PoolHandle wherever the pool is asked for the texture.
    envMaterial.m_texture = uint32_t(Pools().CreateTextureHandle(desc));

    RenderPacket& packet = Packet(PacketComponentBit(EPacketComponent_VertexLighting) |
                                  PacketComponentBit(EPacketComponent_UVScaleTransform) |
                                  PacketComponentBit(EPacketComponent_Envmap));
    packet.m_kind = 5;
    *packet.Get<EPacketComponent_VertexLighting>() = {0.5f, 0.25f, {}};
    packet.Get<EPacketComponent_UVScaleTransform>()->m_scaleAndTranslate = {2, 2, 0.5f, 0};
    EnvmapBlock& envmap = *packet.Get<EPacketComponent_Envmap>();
    envmap.m_worldToEnvMap = Distinct(30.0f);
    // The texture reaches the binder through these pointers in the block. That is why BindMaterial
    // can be called below with a null material and still set g_TextureEnvironment.
    envmap.m_material = &envMaterial;
    envmap.m_bindingMaterial = &envMaterial;

    emissive.BindPacket(packet);
    uvScale.BindPacket(packet);
    environment.BindPacket(packet);
    environment.BindMaterial(packet, nullptr, GeometryRecord{});
    EXPECT_EQ(LastValue(*effect, "g_fEmissiveAmount"), (std::vector<double>{0.5}));
    EXPECT_EQ(LastValue(*effect, "g_fReflectiveAmount"), (std::vector<double>{0.25}));
    EXPECT_EQ(LastValue(*effect, "g_UVScaleAndTranslate"), (std::vector<double>{2, 2, 0.5, 0}));
    EXPECT_EQ(LastValue(*effect, "s_WorldToEnvMap"), FirstRows(Distinct(30.0f).Transposed()));
    EXPECT_EQ(TexturesSet(*effect, "g_TextureEnvironment"),
              std::vector<uint32_t>{GetNullObjectId(Pools().GetTexture(PoolHandle(envMaterial.m_texture))->GetTexture())});
    EXPECT_EQ(LastValue(*effect, "g_bEnvAlphaBound"), (std::vector<double>{1}));
    EXPECT_EQ(LastValue(*effect, "g_bEnvAdditive"), (std::vector<double>{1}));

    // Without the Envmap block nothing of the environment is set.
    Log().Clear();
    // Clearing the mask bit alone must switch the binder off, because the mask decides whether a
    // component exists. The log was emptied first so that the calls made earlier do not count.
    packet.m_componentMask &= ~PacketComponentBit(EPacketComponent_Envmap);
    environment.BindPacket(packet);
    environment.BindMaterial(packet, nullptr, GeometryRecord{});
    EXPECT_EQ(Log().Count(EGraphicsCall_SetEffectValue) + Log().Count(EGraphicsCall_SetEffectTexture), 0u);
    // The pool texture is not owned by the RenderMaterial, which holds just its number, so the
    // test has to give it back.
    Pools().DestroyTexture(PoolHandle(envMaterial.m_texture));
}

TEST_F(BinderTest, FogBinderSetsTheViewFogAndTheFixedFunctionFogColour)
{
    const std::unique_ptr<Effect> effect =
        MakeEffect({{"s_FogParams", ETestParameter_Vector}, {"s_FogColour", ETestParameter_Vector}});
    FogBinder binder;
    binder.BindParameters(effect->GetDeviceEffect());
    // A packet without the Fog bit must send nothing, although the view source could supply values
    // at any time.
    binder.BindPacket(Packet(0));
    EXPECT_EQ(Log().Count(EGraphicsCall_SetEffectValue), 0u) << "no Fog component, no fog";

    binder.BindPacket(Packet(PacketComponentBit(EPacketComponent_Fog)));
    EXPECT_EQ(LastValue(*effect, "s_FogParams"), Values({-0.04f, 8.0f, 0.0f, 0.78f}));
    EXPECT_EQ(LastValue(*effect, "s_FogColour"), (std::vector<double>{1, 0.5, 0, 1}));
    const std::vector<RecordedCall> states = Log().Filter(EGraphicsCall_SetRenderState);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].Word(0), uint32_t(ERenderState_FogColour));
    // The render state takes the colour packed as alpha, red, green, blue with one byte each. From
    // (1, 0.5, 0, 1) come alpha FF, red FF, green 80 and blue 00; 0.5 of 255 is 127.5 and has to
    // round up to 128, as cutting it off would give 7F.
    EXPECT_EQ(states[0].Word(1), 0xFFFF8000u);
}

TEST_F(BinderTest, DiffuseSamplerBinderHandsTheMaterialStateToTheCacheAndBindsItsTexture)
{
    const std::unique_ptr<Effect> effect = MakeEffect({{"g_samDiffuse", ETestParameter_Texture}});
    DiffuseSamplerBinder binder;
    binder.BindParameters(effect->GetDeviceEffect());
    // The binder reads the pass from the queue and not from the packet, so it must be set before
    // BindMaterial for m_passMode to match.
    RenderQueue::Instance().SetCurrentPass(ERenderPassId_Main);

    RenderMaterial material;
    material.m_renderBin = 40;
    material.m_blendMode = 3;
    material.m_renderFlags = 0x01;
    material.m_shading[18] = 0x02;   // the byte at 26
    // With no texture handle the binder still makes one texture call, with id 0, so a texture left
    // by an earlier draw does not stay bound.
    material.m_texture = uint32_t(kNoHandle);
    RenderPacket& packet = Packet(0);
    packet.m_kind = ERenderPacketKind_Sprite;
    binder.BindMaterial(packet, &material, GeometryRecord{});
    const RenderStateCache::MaterialState& state = RenderStateCache::Instance().GetCurrentMaterial();
    EXPECT_EQ(state.m_renderBin, 40u);
    EXPECT_EQ(state.m_blendMode, 3u);
    // The sum is 0x0200 + 0x0010 + 0x0001: the 0x02 from byte 26 moved up by eight bits, the
    // memory-draw bit, and the material's own flags byte.
    EXPECT_EQ(state.m_flags, 0x0211u) << "flags byte, byte 26 above it, memory-draw bit";
    EXPECT_EQ(state.m_passMode, uint32_t(ERenderPassId_Main));
    EXPECT_EQ(TexturesSet(*effect, "g_samDiffuse"), std::vector<uint32_t>{0u});

    packet.m_kind = ERenderPacketKind_Model;
    binder.BindMaterial(packet, nullptr, GeometryRecord{});
    // A null material is allowed and gives a bin value of its own, replacing the 40 left from the
    // sprite.
    EXPECT_EQ(RenderStateCache::Instance().GetCurrentMaterial().m_renderBin, DiffuseSamplerBinder::kNoMaterialBin);
    // The queue is a singleton that outlives the test, so the pass is put back for the tests that
    // follow.
    RenderQueue::Instance().SetCurrentPass(ERenderPassId_Unchanged);
}
} // namespace
