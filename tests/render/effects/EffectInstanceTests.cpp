/*
 * Checks the life of effect instances: who owns the effect, what the pool records, and what is
 * sent to the device when an instance begins and binds a packet. An instance either borrows an
 * effect through Attach or makes its own through Create, and the tests follow both until the
 * instance is destroyed. The instance that began last is shared state, and it decides whether
 * unchanged values are sent again. The fixture clears it so that one test cannot affect the next.
 */
#include "tests/render/effects/binders/BinderTestsFixture.h"

#include "render/effects/GeometryRecord.h"
#include "render/effects/ParticleShaderInstance.h"
#include "render/effects/PostProcessEffectInstance.h"
#include "render/effects/SpriteEffectInstance.h"
#include "render/effects/UberEffectInstance.h"

namespace
{
class EffectInstanceTest : public EffectTest
{
protected:
    EffectInstanceTest() { EffectInstance::ClearCurrent(); }

    std::vector<TestParameter> SpriteParameters()
    {
        return {{"g_ObjectToWorld", ETestParameter_Matrix},
                {"g_ObjectToScreen", ETestParameter_Matrix},
                {"g_fAlpha", ETestParameter_Float},
                {"g_fBrightness", ETestParameter_Float}};
    }
};

TEST_F(EffectInstanceTest, AnAttachedEffectIsBorrowedAndOutlivesTheInstance)
{
    const std::unique_ptr<Effect> effect = MakeEffect(SpriteParameters());
    {
        SpriteEffectInstance instance;
        EXPECT_EQ(instance.Attach(effect.get(), true), kDeviceOk);
        EXPECT_TRUE(instance.IsBorrowed());
        EXPECT_EQ(instance.GetDeviceEffect(), effect->GetDeviceEffect());
        // The pool's record names the borrowed effect, and it disappears when the instance goes
        // out of scope.
        EXPECT_EQ(Pools().GetEffectWrapper(0)->m_effect, effect.get());
    }
    EXPECT_EQ(Pools().GetEffectWrapper(0), nullptr) << "the instance left the pool";

    // Effects reloaded: the instance is attached again and its pool record names the new effect.
    const std::unique_ptr<Effect> reloaded = MakeEffect(SpriteParameters());
    {
        SpriteEffectInstance instance;
        instance.Attach(effect.get(), true);
        // Attaching again updates the record the instance already has. It is record 1, since
        // record 0 belonged to the instance above and is not handed out again.
        instance.Attach(reloaded.get(), false);
        const EffectWrapper* const record = Pools().GetEffectWrapper(1);   // records are not reused
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_effect, reloaded.get());
        EXPECT_EQ(instance.GetDeviceEffect(), reloaded->GetDeviceEffect());
    }
    ASSERT_NE(effect->GetDeviceEffect(), nullptr);
    // A count of one shows that no reference taken by the instances is left over, so the effect
    // still belongs to its creator alone.
    EXPECT_EQ(effect->GetReferenceCount(), 1u);

    ParticleShaderInstance particles;
    EXPECT_EQ(particles.Attach(effect.get(), false), kDeviceNotFound) << "the particle camera names are missing";
}

TEST_F(EffectInstanceTest, ACreatedEffectIsOwnedAndReleasedWithTheInstance)
{
    EffectPayloadWriter writer;
    writer.AddFloat("g_fAlpha", 0.0f);
    writer.AddTechnique("t_30", "void main() {}", "void main() {}");
    const std::vector<uint8_t> bytes = writer.Write();
    const size_t liveBefore = Graphics().GetLiveObjectCount();
    {
        UberEffectInstance instance;
        EXPECT_EQ(instance.Create(bytes.data(), uint32_t(bytes.size())), kDeviceOk);
        EXPECT_FALSE(instance.IsBorrowed());
        EXPECT_NE(instance.GetDeviceEffect(), nullptr);
        const uint8_t garbage[8] = {};
        // A failed Create also drops the effect made before it, so the instance ends up empty and
        // does not keep the old one.
        EXPECT_LT(instance.Create(garbage, sizeof(garbage)), 0);
        EXPECT_EQ(instance.GetDeviceEffect(), nullptr);
    }
    // Both the replaced effect and whatever the failed attempt made must be gone once the instance
    // is destroyed.
    EXPECT_EQ(Graphics().GetLiveObjectCount(), liveBefore);
}

TEST_F(EffectInstanceTest, SpriteInstanceBindsAlphaAndBrightnessAndBeginsAsTheCurrentInstance)
{
    const std::unique_ptr<Effect> effect = MakeEffect(SpriteParameters());
    SpriteEffectInstance sprite;
    sprite.Attach(effect.get(), false);
    RenderPacket& packet = Packet(PacketComponentBit(EPacketComponent_Transform));
    // The test sets just this one value, and both g_fAlpha and g_fBrightness are expected to carry
    // it.
    packet.m_alpha = 0.5f;
    packet.Get<EPacketComponent_Transform>()->m_objectToWorld = Matrix44::Identity();

    EXPECT_EQ(sprite.Begin(), 1u);
    EXPECT_EQ(EffectInstance::GetCurrent(), &sprite);
    sprite.BindPacket(packet);
    // The second bind carries the same transform, so the matrix must not be sent again: one value
    // is logged for two binds.
    sprite.BindPacket(packet);
    EXPECT_EQ(ValuesSet(*effect, "g_ObjectToWorld").size(), 1u);
    EXPECT_EQ(LastValue(*effect, "g_fAlpha"), (std::vector<double>{0.5}));
    EXPECT_EQ(LastValue(*effect, "g_fBrightness"), (std::vector<double>{0.5}));
    sprite.EndPass();
    sprite.End();

    // After another instance began, the sprite sends its unchanged blocks again.
    UberEffectInstance other;
    // The other instance shares the same effect and could have overwritten its values, so the
    // sprite can no longer rely on what it sent earlier.
    other.Attach(effect.get(), false);
    other.Begin();
    other.End();
    sprite.Begin();
    sprite.BindPacket(packet);
    // The count covers the whole test: one matrix from the first Begin and one from the second.
    EXPECT_EQ(ValuesSet(*effect, "g_ObjectToWorld").size(), 2u);
    sprite.End();
}

TEST_F(EffectInstanceTest, PostProcessInstanceUnbindsEightTextureStagesBeforeItBegins)
{
    const std::unique_ptr<Effect> effect = MakeEffect({});
    PostProcessEffectInstance instance;
    instance.Attach(effect.get(), false);
    instance.Begin();
    const std::vector<RecordedCall> textures = Log().Filter(EGraphicsCall_SetTexture);
    // One call per cleared stage and no others, so the loop below checks stages 0 upwards in
    // order, each set to no texture.
    ASSERT_EQ(textures.size(), PostProcessEffectInstance::kClearedStages);
    for (uint32_t stage = 0; stage < textures.size(); ++stage)
    {
        EXPECT_EQ(textures[stage].Word(0), stage);
        EXPECT_EQ(textures[stage].Word(1), 0u);
    }
    // BeginEffect being the last call logged proves that the stages were cleared before it and not
    // after.
    EXPECT_EQ(Log().GetCalls().back().m_call, EGraphicsCall_BeginEffect);
    instance.End();
}
} // namespace
