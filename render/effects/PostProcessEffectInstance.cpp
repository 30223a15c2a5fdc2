/*
 * Feeds a post-process effect from the render command its packet carries. BindParameters must run
 * first, because it fills the handles that the other binds write through. BindPacket then sends
 * matrices and colours, while BindMaterial sends textures and render states; both switch on the
 * command's type and do nothing for a packet without a command.
 */
#include "render/effects/PostProcessEffectInstance.h"

#include "render/effects/binders/BinderMaterial.h"
#include "render/queue/RenderCommand.h"
#include "render/device/RenderDevice.h"
#include "render/effects/RenderPacket.h"
#include "render/device/RenderStateCache.h"

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsDrawContext.h"

namespace
{
constexpr const char* kTapColourModNames[PostProcessEffectInstance::kTaps] = {
    "g_Tex4ColourMod0", "g_Tex4ColourMod1", "g_Tex4ColourMod2", "g_Tex4ColourMod3"};
constexpr const char* kTapTextureNames[PostProcessEffectInstance::kTaps] = {"g_Texture0", "g_Texture1", "g_Texture2",
                                                                           "g_Texture3"};

/// The render command a post-process packet was made from; null for any other packet.
const RenderCommand* CommandOf(const RenderPacket& packet)
{
    // The block keeps the command as an untyped pointer, so whoever fills it must store a
    // RenderCommand pointer for this cast to be valid.
    const PostProcessBlock* const block = packet.Get<EPacketComponent_PostProcess>();
    return block != nullptr ? static_cast<const RenderCommand*>(block->m_command) : nullptr;
}

// Writes a value's raw bytes to the effect, skipping a missing effect or an invalid handle. Taking
// the value by reference lets an array keep its full size here instead of decaying to a pointer.
template <class Value>
void Set(DeviceEffect* effect, EffectHandle handle, const Value& value)
{
    if (effect != nullptr && handle.IsValid())
        effect->SetValue(handle, &value, sizeof(value));
}

void SetTexture(DeviceEffect* effect, EffectHandle handle, const RenderMaterial* binding)
{
    if (effect != nullptr && handle.IsValid())
        effect->SetTexture(handle, BinderMaterial::FirstTexture(binding));
}
} // namespace

uint32_t PostProcessEffectInstance::Begin()
{
    // Without a device the unbinding is skipped, but the base Begin still runs and supplies the
    // result.
    if (GraphicsDevice* const device = GetRenderDevice().GetDevice(); device != nullptr)
    {
        for (uint32_t stage = 0; stage < kClearedStages; ++stage)
            device->GetDrawContext().SetTexture(stage, nullptr);
    }
    return EffectInstance::Begin();
}

// Missing names are no error here, since the single, threshold and four-tap effects share this
// list. Without an effect every handle is reset to a default one, so handles from an earlier
// effect do not linger.
DeviceResult PostProcessEffectInstance::BindParameters()
{
    DeviceEffect* const effect = GetDeviceEffect();
    const auto lookup = [effect](const char* name) {
        return effect != nullptr ? effect->GetParameterByName(name) : EffectHandle{};
    };
    m_objectToWorld = lookup("g_ObjectToWorld");
    m_texToWorld = lookup("s_TexToWorld");
    m_diffuseOffset = lookup("g_v4DiffuseOffset");
    m_diffuseMultiplier = lookup("g_v4DiffuseMultiplier");
    m_diffuseSampler = lookup("g_samDiffuse");
    m_tapTexToWorld = lookup("g_Tex4TexToWorld");
    for (uint32_t tap = 0; tap < kTaps; ++tap)
    {
        m_tapColourMods[tap] = lookup(kTapColourModNames[tap]);
        m_tapTextures[tap] = lookup(kTapTextureNames[tap]);
    }
    m_colourThreshold = lookup("g_ColourThreshold");
    return kDeviceOk;
}

void PostProcessEffectInstance::BindPacket(const RenderPacket& packet)
{
    const RenderCommand* const command = CommandOf(packet);
    if (command == nullptr)
        return;
    switch (command->m_type)
    {
    case ERenderCommandType_Pass:
        BindPass(*static_cast<const PassCommand*>(command), false);
        break;
    // A threshold pass is bound as a plain pass plus one extra value, so it shares BindPass and
    // differs only in the flag.
    case ERenderCommandType_ThresholdPass:
        BindPass(*static_cast<const PassCommand*>(command), true);
        break;
    case ERenderCommandType_FourTapPass:
        BindFourTap(*static_cast<const FourTapPass*>(command));
        break;
    default:
        break;
    }
}

void PostProcessEffectInstance::BindPass(const PassCommand& command, bool threshold)
{
    DeviceEffect* const effect = GetDeviceEffect();
    Set(effect, m_objectToWorld, command.m_objectMatrix);
    Set(effect, m_texToWorld, command.m_textureMatrix);
    Set(effect, m_diffuseOffset, command.m_colourOffset);
    Set(effect, m_diffuseMultiplier, command.m_colourMultiplier);
    // The downcast is valid only because BindPacket passes true solely for commands typed
    // ThresholdPass; any new caller must keep to that.
    if (threshold)
        Set(effect, m_colourThreshold, static_cast<const ThresholdPass&>(command).m_threshold);
}

// Sets no colour offset or multiplier; the per-tap colour modulations follow in BindMaterial, next
// to their textures.
void PostProcessEffectInstance::BindFourTap(const FourTapPass& command)
{
    DeviceEffect* const effect = GetDeviceEffect();
    Set(effect, m_objectToWorld, command.m_objectMatrix);
    Set(effect, m_tapTexToWorld, command.m_textureMatrices);
}

// The material argument is ignored: textures come from the packet's block, and bin and flags from
// the command.
void PostProcessEffectInstance::BindMaterial(const RenderPacket& packet, const RenderMaterial* /*material*/,
                                             const GeometryRecord& /*geometry*/)
{
    const RenderCommand* const command = CommandOf(packet);
    if (command == nullptr)
        return;
    // A non-null command was read out of this same block, so Get cannot return null at this point.
    const PostProcessBlock& block = *packet.Get<EPacketComponent_PostProcess>();
    DeviceEffect* const effect = GetDeviceEffect();
    switch (command->m_type)
    {
    case ERenderCommandType_Pass:
    case ERenderCommandType_ThresholdPass:
    {
        const auto& pass = *static_cast<const PassCommand*>(command);
        SetTexture(effect, m_diffuseSampler, block.m_textures[0]);
        SetStates(pass.m_renderBin, pass.m_renderFlags);
        break;
    }
    case ERenderCommandType_FourTapPass:
    {
        const auto& fourTap = *static_cast<const FourTapPass*>(command);
        // Tap i pairs texture i of the block with modulation i of the command, so both arrays must
        // be filled in the same order.
        for (uint32_t tap = 0; tap < kTaps; ++tap)
        {
            SetTexture(effect, m_tapTextures[tap], block.m_textures[tap]);
            Set(effect, m_tapColourMods[tap], fourTap.m_colourModulations[tap]);
        }
        SetStates(fourTap.m_renderBin, fourTap.m_renderFlags);
        break;
    }
    default:
        break;
    }
}

// The added flag is OR-ed in, so a command cannot turn it off, and the blend mode is fixed
// whatever the command asks for.
void PostProcessEffectInstance::SetStates(uint32_t renderBin, uint32_t renderFlags)
{
    RenderStateCache& cache = RenderStateCache::Instance();
    cache.SetRenderBin(renderBin);
    cache.SetBlendModeAndFlags(kBlendMode, renderFlags | kAddedRenderFlag);
}
