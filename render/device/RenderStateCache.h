#pragma once

#include "render/device/HandlePool.h"
#include "render/device/RenderDeviceListener.h"
#include "render/device/RenderStateBlocks.h"
#include "render/device/RenderStateTables.h"

#include "platform/graphics/GraphicsDrawTypes.h"
#include "platform/graphics/GraphicsRenderStates.h"
#include "platform/graphics/GraphicsSamplerStates.h"

#include <cstdint>
#include <span>

class DeviceVertexDeclaration;
class GraphicsDevice;
class GraphicsDrawContext;
struct Viewport;

/// Stands between the drawing code and the device's render, texture-stage and sampler states.
/// Drawing code names a render bin, a blend mode, a pass mode and a render flag word; the cache
/// turns them into requests from its numbered state blocks, reverts what the previous material
/// changed so that each material starts from the defaults, and sends only values that differ
/// from what the device holds. It also binds the current vertex buffer, index buffer and vertex
/// declaration. One per process, made on first use (Instance); main thread only.
class RenderStateCache : public RenderDeviceStateCache
{
public:
    static constexpr uint32_t kSamplerCount = 4;
    static constexpr uint32_t kStageCount = 4;
    static constexpr uint32_t kDeclarationSlots = 10;
    static constexpr uint32_t kMaxBlockSamplerStates = 80;

    // "No change" values of the pending material state.
    static constexpr uint32_t kNoRenderBin = 0;
    static constexpr uint32_t kNoBlendMode = 8;
    static constexpr uint32_t kNoFlags = 0xFFFFFFFFu;
    static constexpr uint32_t kNoPassMode = 0;
    static constexpr uint32_t kNoDeclaration = 0;

    /// The material state, pending or current.
    struct MaterialState
    {
        PoolHandle m_vertexBuffer = kNoHandle;
        PoolHandle m_indexBuffer = kNoHandle;
        uint32_t m_renderBin = kNoRenderBin;
        uint32_t m_blendMode = kNoBlendMode;
        uint32_t m_flags = kNoFlags;
        uint32_t m_passMode = kNoPassMode;
        uint32_t m_declaration = kNoDeclaration;
    };

    static RenderStateCache& Instance();

    RenderStateCache();
    ~RenderStateCache() override;
    RenderStateCache(const RenderStateCache&) = delete;
    RenderStateCache& operator=(const RenderStateCache&) = delete;

    /// Takes a reference on the device, defines the state blocks and sets the defaults.
    void Initialise(GraphicsDevice& device);
    /// Defines one block: its render states (kept by reference; the data must outlive the cache)
    /// and a copy of up to kMaxBlockSamplerStates sampler states.
    void DefineStateBlock(uint32_t index, std::span<const RenderStatePair> renderStates,
                          std::span<const SamplerStatePair> samplerStates);
    /// Records the defaults (as default, device and requested values) and sends them all. Each
    /// of the four texture stages and samplers gets the same lists.
    void SetDefaults(std::span<const RenderStatePair> renderStates, std::span<const TextureStageStatePair> stageStates,
                     std::span<const SamplerStatePair> samplerStates);

    // Pending material state: stored when it differs from the current value.
    void SetVertexBuffer(PoolHandle handle);
    void SetIndexBuffer(PoolHandle handle);
    void SetRenderBin(uint32_t renderBin);
    void SetPassMode(uint32_t passMode);
    void SetBlendModeAndFlags(uint32_t blendMode, uint32_t flags);
    void SetVertexDeclaration(uint32_t index);

    /// Applies the pending material state (nothing unless something was set, or `force`).
    void Commit(bool force);
    /// Sends the requested states; called before every draw, after Commit.
    void Flush();

    /// A one-shot request: sent at the next flush when it differs from the device's value, and
    /// then requested at its default, so that the flush after restores it.
    void RequestRenderState(ERenderState state, uint32_t value) override;
    /// Changes the default of a render state (used for fog enable, fog table mode and fog colour).
    void SetDefaultRenderState(ERenderState state, uint32_t value);

    /// Sends every default at once and applies a neutral material (bin 10, pass mode 2, flags 0,
    /// blend mode 0, no buffers or declaration), then flushes.
    void ResetToDefaults();
    /// Clears the pending material state and resets to the defaults (renderer start, device reset).
    void ResetAll();

    void SetViewport(const Viewport& viewport);
    /// Makes the vertex declaration of a slot (1 to kDeclarationSlots - 1) from its elements.
    [[nodiscard]] bool CreateVertexDeclaration(uint32_t index, std::span<const VertexElement> elements);
    /// Releases the declarations and the device.
    void ReleaseAll();

    /// Fog stays off whatever the blocks say (effects that fog in their shaders).
    void SetForceFogOff(bool on) { m_forceFogOff = on; }
    /// A projected light is drawn: sampler 3 clamps (and below shader level 2, stage 3 projects).
    void SetProjectedLight(bool on) { m_projectedLight = on; }

    /// Nothing of the cache lives in device memory; after a reset it starts from its defaults.
    void OnDeviceLost() override {}
    void OnDeviceReset() override { ResetAll(); }

    const MaterialState& GetCurrentMaterial() const { return m_current; }
    const MaterialState& GetPendingMaterial() const { return m_pending; }
    using RenderStateTable = StateTable<kRenderStateCount>;
    using SamplerStateTable = StateTable<kSamplerStateCount>;
    using StageStateTable = StateTable<kTextureStageStateCount>;
    const RenderStateTable& GetRenderStates() const { return m_renderStates; }
    const SamplerStateTable& GetSamplerStates(uint32_t sampler) const { return m_samplers[sampler]; }
    DeviceVertexDeclaration* GetDeclaration(uint32_t index) const;

private:
    struct Block
    {
        std::span<const RenderStatePair> m_renderStates;
        SamplerStatePair m_samplerStates[kMaxBlockSamplerStates];
        uint32_t m_samplerCount = 0;
    };

    GraphicsDrawContext* GetContext() const;
    void ApplyMaterialState(bool changed);
    void ApplyBlock(uint32_t block);
    void SendRenderState(uint32_t state, uint32_t value);
    void SendSamplerState(uint32_t sampler, uint32_t state, uint32_t value);
    void SendStageState(uint32_t stage, uint32_t state, uint32_t value);

    GraphicsDevice* m_device = nullptr;
    RenderStateTable m_renderStates;
    StageStateTable m_stages[kStageCount];
    SamplerStateTable m_samplers[kSamplerCount];

    /// The defaults as last given; SetDefaultRenderState changes the render list in place.
    RenderStatePair m_defaultRenderStates[kRenderStateCount] = {};
    uint32_t m_defaultRenderCount = 0;
    std::span<const TextureStageStatePair> m_defaultStageStates;
    std::span<const SamplerStatePair> m_defaultSamplerStates;

    Block m_blocks[kStateBlockCount];
    uint32_t m_blockCount = 0;

    MaterialState m_pending;
    MaterialState m_current;
    bool m_dirty = false;
    bool m_forceFogOff = false;
    bool m_projectedLight = false;
    DeviceVertexDeclaration* m_declarations[kDeclarationSlots] = {};
};
