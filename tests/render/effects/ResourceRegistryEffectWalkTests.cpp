/*
 * Checks that a ResourceRegistry passes device loss, device reset and technique reselection on to
 * its effects and skips an entry of another category. EffectOnlyFactory reads a compiled payload
 * into a LoggingEffect, which the Effect made from it then holds. When a registry walk reaches
 * that effect, it appends a line with its number to s_events. The list is a global, so the test
 * empties it before it starts.
 */
#include "platform/effects/EffectPayloadEffect.h"
#include "platform/graphics/GraphicsResourceFactory.h"
#include "render/effects/Effect.h"
#include "render/effects/ResourceRegistry.h"
#include "tests/render/effects/EffectTestPayloads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// What the walks told each effect, in order ("lost 1", "reset 1" ...).
std::vector<std::string> s_events;

/// An effect that writes its loss and reset into the event list.
class LoggingEffect final : public EffectPayloadEffect
{
public:
    LoggingEffect(EffectPayload payload, int id) : EffectPayloadEffect(std::move(payload)), m_id(id) {}
    DeviceResult OnLostDevice() override
    {
        s_events.push_back("lost " + std::to_string(m_id));
        return kDeviceOk;
    }
    DeviceResult OnResetDevice() override
    {
        s_events.push_back("reset " + std::to_string(m_id));
        return kDeviceOk;
    }

protected:
    // Accepts every technique, so validation has no influence on which one gets selected.
    bool IsTechniqueValid(uint32_t) const override { return true; }
    DeviceResult OnBeginPass(const ParameterMask&) override { return kDeviceOk; }
    void OnCommit(const ParameterMask&) override {}
    void OnEndPass() override {}

private:
    int m_id;
};

/// Makes only effects, numbered in creation order.
class EffectOnlyFactory final : public GraphicsResourceFactory
{
public:
    // The creators for other resources just fail and leave their output argument untouched.
    DeviceResult CreateVertexBuffer(uint32_t, uint32_t, EPool, DeviceVertexBuffer*&) override { return kDeviceFail; }
    DeviceResult CreateIndexBuffer(uint32_t, uint32_t, EFormat, EPool, DeviceIndexBuffer*&) override
    {
        return kDeviceFail;
    }
    DeviceResult CreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, EFormat, EPool, DeviceTexture*&) override
    {
        return kDeviceFail;
    }
    DeviceResult CreateCubeTextureFromDds(const void*, uint32_t, uint32_t, DeviceTexture*&) override
    {
        return kDeviceFail;
    }
    DeviceResult CreateDepthStencilSurface(uint32_t, uint32_t, EFormat, DeviceSurface*&) override
    {
        return kDeviceFail;
    }
    DeviceResult CreateVertexDeclaration(std::span<const VertexElement>, DeviceVertexDeclaration*&) override
    {
        return kDeviceFail;
    }
    DeviceResult CreateOcclusionQuery(DeviceQuery*&) override { return kDeviceFail; }
    DeviceResult CreateEffect(const void* code, uint32_t bytes, std::string& errors, DeviceEffect*& effect) override
    {
        EffectPayload payload;
        // Set before the read, so that a payload that cannot be read leaves the caller with null
        // and not an old pointer.
        effect = nullptr;
        if (EffectPayload::Read(code, bytes, payload, &errors) != EEffectPayloadResult_Ok)
            return kDeviceFail;
        // The number rises only after a successful read, so failures leave no gaps and the first
        // effect is 1. The factory keeps no pointer to what it made.
        effect = new LoggingEffect(std::move(payload), ++m_made);
        return kDeviceOk;
    }

private:
    int m_made = 0;
};
} // namespace

TEST(ResourceRegistryEffectWalk, LossResetAndLevelReachEveryEffectAndNothingElse)
{
    s_events.clear();
    EffectOnlyFactory factory;
    ResourceRegistry registry;
    // Two techniques give the reselection below something to choose between.
    const std::vector<uint8_t> payload = EffectTestPayloads::TechniquePayload({{"t_2x"}, {"t_11"}});
    std::vector<std::unique_ptr<Effect>> effects;
    for (const EffectKey key : {EffectKey(0, 1), EffectKey(0x334, 8)})
    {
        effects.push_back(std::make_unique<Effect>(key));
        ASSERT_TRUE(effects.back()->CreateFromCompiled(factory, payload.data(), uint32_t(payload.size())));
        ASSERT_TRUE(registry.Insert(EResourceCategory_Effect, effects.back().get()));
    }
    // This is a plain RegistryEntry, so a walk that ignored the category would treat it as an
    // Effect, which it is not.
    RegistryEntry notAnEffect(0x334, 0);   // another category on the same chain
    ASSERT_TRUE(registry.Insert(EResourceCategory_ParameterSet, &notAnEffect));

    registry.OnDeviceLost();
    registry.OnDeviceReset();
    // Comparing the whole list also fails if an effect is told twice or if a reset arrives before
    // the losses are done.
    EXPECT_EQ(s_events, (std::vector<std::string>{"lost 1", "lost 2", "reset 1", "reset 2"}));

    // The settings are global, so they are put back to their load values both here, for a known
    // start, and after the checks, for the tests that follow.
    RenderSettings::RestoreLoadValues();
    RenderSettings::SetShaderLevel(1);   // nobody is told: the registry is not connected
    registry.ReselectTechniques();
    for (const auto& effect : effects)
        EXPECT_EQ(effect->GetTechnique(), effect->GetDeviceEffect()->GetTechniqueByName("t_11"));
    RenderSettings::RestoreLoadValues();
    // The effects are destroyed before the registry, which was declared earlier, so they are taken
    // out by key while they still exist.
    for (const auto& effect : effects)
        registry.Remove(effect->GetKeyLow(), effect->GetKeyHigh());
}
