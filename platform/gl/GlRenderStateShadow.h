#pragma once

#include "platform/graphics/GraphicsRenderStates.h"
#include "platform/graphics/GraphicsSamplerStates.h"

#include <array>
#include <cstdint>

/// Groups of render states that are sent to OpenGL together.
enum EGlStateGroup : uint32_t
{
    EGlStateGroup_Depth = 1u << 0,        ///< ZENABLE, ZWRITEENABLE, ZFUNC
    EGlStateGroup_Blend = 1u << 1,        ///< blend enable, factors and equations
    EGlStateGroup_Cull = 1u << 2,
    EGlStateGroup_Stencil = 1u << 3,
    EGlStateGroup_ColourMask = 1u << 4,
    EGlStateGroup_AlphaTest = 1u << 5,    ///< into the D3dFixedState block
    EGlStateGroup_Clip = 1u << 6,         ///< CLIPPLANEENABLE
    EGlStateGroup_Multisample = 1u << 7,
    EGlStateGroup_All = (1u << 8) - 1,
};

/// The device's copy of every render, sampler and texture-stage state, as last set, with the
/// groups changed since they were last sent. Setting a state to the value it has marks nothing.
/// States OpenGL 3.3 has no use for (fixed-function lighting, fog, texture stages) are only
/// kept: every draw runs a shader, which does that work itself.
class GlRenderStateShadow
{
public:
    static constexpr uint32_t kSamplerCount = kMaxTextureStages;

    /// Direct3D's defaults; depth testing on when the device has a depth buffer of its own.
    void ResetToDefaults(bool autoDepthStencil);

    /// False for a state number beyond the table.
    bool SetRenderState(uint32_t state, uint32_t value);
    uint32_t GetRenderState(ERenderState state) const { return m_renderStates[state]; }
    bool SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value);
    uint32_t GetSamplerState(uint32_t sampler, ESamplerState state) const { return m_samplerStates[sampler][state]; }
    bool SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);

    uint32_t GetDirtyGroups() const { return m_dirtyGroups; }
    /// Bit n: sampler n changed.
    uint32_t GetDirtySamplers() const { return m_dirtySamplers; }
    void MarkDirty(uint32_t groups) { m_dirtyGroups |= groups; }
    void MarkAllDirty();
    void ClearDirty()
    {
        m_dirtyGroups = 0;
        m_dirtySamplers = 0;
    }

    /// The group a render state belongs to; 0 for states only kept.
    static uint32_t GroupOf(uint32_t state);

private:
    std::array<uint32_t, kRenderStateCount> m_renderStates{};
    std::array<std::array<uint32_t, kSamplerStateCount>, kSamplerCount> m_samplerStates{};
    std::array<std::array<uint32_t, kTextureStageStateCount>, kSamplerCount> m_stageStates{};
    uint32_t m_dirtyGroups = EGlStateGroup_All;
    uint32_t m_dirtySamplers = (1u << kSamplerCount) - 1;
};
