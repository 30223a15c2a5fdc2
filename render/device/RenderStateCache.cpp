/*
 * Turns a material description into device state in two stages. The setters collect a pending
 * material, and Commit merges it into the current one, turns bin, flags and pass mode into
 * numbered blocks, and binds changed buffers and the vertex declaration. Render states from blocks
 * wait in a table until Flush, while sampler states of blocks go out during Commit, so a draw
 * needs Commit and then Flush. Initialise has to come first: without a device the send functions
 * do nothing, and the block count is still zero.
 */
#include "render/device/RenderStateCache.h"

#include "render/device/HandlePools.h"
#include "render/device/RenderSettings.h"
#include "render/queue/RenderPass.h"

#include "platform/graphics/DeviceVertexDeclaration.h"
#include "platform/graphics/GraphicsDevice.h"

#include <algorithm>

namespace
{
/// Below this shader level texture stage 3 projects the light's coordinates itself.
constexpr uint32_t kProgrammableProjectionLevel = 2;
constexpr uint32_t kProjectorStage = 3;
constexpr uint32_t kProjectorSampler = 3;

/// Neutral material of ResetToDefaults.
constexpr uint32_t kNeutralRenderBin = 10;
constexpr uint32_t kNeutralPassMode = ERenderPassId_Main;

/// The two reduced-light pass modes are one pass whose form follows the bin: the stencil-blend form
/// for these bins, the destination-alpha form for kRenderBinStencilMarked.
bool BinTakesStencilBlend(uint32_t bin)
{
    // Takes bins 10 to 12, 15 to 17, 20, 21 and 26 to 30. For a bin outside these, such as 13,
    // Commit leaves the pass mode as it was, apart from kRenderBinStencilMarked.
    return (bin >= 10 && bin <= 12) || (bin >= 15 && bin <= 17) || bin == 20 || bin == 21 || (bin >= 26 && bin <= 30);
}
}

RenderStateCache& RenderStateCache::Instance()
{
    // Built on the first call and destroyed at process exit, where the destructor releases the
    // device unless ReleaseAll was called earlier.
    static RenderStateCache s_cache;
    return s_cache;
}

// A fresh MaterialState holds "no change" marks, which suit the pending state only. The current
// state needs real values, so blend mode 8 and flags 0xFFFFFFFF are replaced by 0 here.
RenderStateCache::RenderStateCache()
{
    m_current.m_renderBin = 0;
    m_current.m_blendMode = 0;
    m_current.m_flags = 0;
}

RenderStateCache::~RenderStateCache()
{
    ReleaseAll();
}

void RenderStateCache::Initialise(GraphicsDevice& device)
{
    // Calling again with the same device takes no second reference, but still defines the blocks
    // and sends the defaults again.
    if (m_device != &device)
    {
        device.AddRef();
        if (m_device != nullptr)
            m_device->Release();
        m_device = &device;
    }
    // ApplyBlock ignores block numbers from this count up, so until this line no block has any
    // effect.
    m_blockCount = kStateBlockCount;
    DefineStateBlocks(*this);
}

GraphicsDrawContext* RenderStateCache::GetContext() const
{
    return m_device != nullptr ? &m_device->GetDrawContext() : nullptr;
}

void RenderStateCache::SendRenderState(uint32_t state, uint32_t value)
{
    if (GraphicsDrawContext* const context = GetContext())
        context->SetRenderState(ERenderState(state), value);
}

void RenderStateCache::SendSamplerState(uint32_t sampler, uint32_t state, uint32_t value)
{
    if (GraphicsDrawContext* const context = GetContext())
        context->SetSamplerState(sampler, ESamplerState(state), value);
}

void RenderStateCache::SendStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (GraphicsDrawContext* const context = GetContext())
        context->SetTextureStageState(stage, ETextureStageState(state), value);
}

// Sends nothing; the block takes effect when ApplyBlock selects it. An index outside the set is
// ignored.
void RenderStateCache::DefineStateBlock(uint32_t index, std::span<const RenderStatePair> renderStates,
                                        std::span<const SamplerStatePair> samplerStates)
{
    if (index >= kStateBlockCount)
        return;
    Block& block = m_blocks[index];
    block.m_renderStates = renderStates;
    // Sampler states past the 80th are dropped, which keeps the copy inside the block's fixed
    // array.
    block.m_samplerCount = uint32_t(std::min<size_t>(samplerStates.size(), kMaxBlockSamplerStates));
    std::copy_n(samplerStates.begin(), block.m_samplerCount, block.m_samplerStates);
}

// The render defaults are copied because SetDefaultRenderState edits them later. The stage and
// sampler defaults are kept as spans and read again by ResetToDefaults, so their data must outlive
// the cache.
void RenderStateCache::SetDefaults(std::span<const RenderStatePair> renderStates,
                                   std::span<const TextureStageStatePair> stageStates,
                                   std::span<const SamplerStatePair> samplerStates)
{
    m_defaultRenderCount = uint32_t(std::min<size_t>(renderStates.size(), kRenderStateCount));
    std::copy_n(renderStates.begin(), m_defaultRenderCount, m_defaultRenderStates);
    m_defaultStageStates = stageStates;
    m_defaultSamplerStates = samplerStates;

    for (uint32_t index = 0; index < m_defaultRenderCount; ++index)
    {
        const RenderStatePair& pair = m_defaultRenderStates[index];
        m_renderStates.SetDefault(pair.m_state, pair.m_value);
        SendRenderState(pair.m_state, pair.m_value);
    }
    for (uint32_t stage = 0; stage < kStageCount; ++stage)
    {
        for (const TextureStageStatePair& pair : stageStates)
        {
            m_stages[stage].SetDefault(pair.m_state, pair.m_value);
            SendStageState(stage, pair.m_state, pair.m_value);
        }
    }
    for (uint32_t sampler = 0; sampler < kSamplerCount; ++sampler)
    {
        for (const SamplerStatePair& pair : samplerStates)
        {
            m_samplers[sampler].SetDefault(pair.m_state, pair.m_value);
            SendSamplerState(sampler, pair.m_state, pair.m_value);
        }
    }
}

// A handle equal to the current one leaves the pending field as it is. The dirty flag is raised
// either way, so the next unforced Commit runs and clears the pending state.
void RenderStateCache::SetVertexBuffer(PoolHandle handle)
{
    if (handle != m_current.m_vertexBuffer)
        m_pending.m_vertexBuffer = handle;
    m_dirty = true;
}

void RenderStateCache::SetIndexBuffer(PoolHandle handle)
{
    if (handle != m_current.m_indexBuffer)
        m_pending.m_indexBuffer = handle;
    m_dirty = true;
}

// Bin 0 doubles as the "no change" mark, so asking for bin 0 keeps the current bin at Commit. Pass
// mode 0 works the same way.
void RenderStateCache::SetRenderBin(uint32_t renderBin)
{
    if (renderBin != m_current.m_renderBin)
        m_pending.m_renderBin = renderBin;
    m_dirty = true;
}

void RenderStateCache::SetPassMode(uint32_t passMode)
{
    if (passMode != m_current.m_passMode)
        m_pending.m_passMode = passMode;
    m_dirty = true;
}

// Mode and flags are compared separately, so a change in one leaves the other's "no change" mark
// in place.
void RenderStateCache::SetBlendModeAndFlags(uint32_t blendMode, uint32_t flags)
{
    if (blendMode != m_current.m_blendMode)
        m_pending.m_blendMode = blendMode;
    if (flags != m_current.m_flags)
        m_pending.m_flags = flags;
    m_dirty = true;
}

// Holds only if the same Commit changes no buffer: a changed vertex or index buffer puts the
// vertex buffer's own declaration slot in its place.
void RenderStateCache::SetVertexDeclaration(uint32_t index)
{
    if (index != m_current.m_declaration)
        m_pending.m_declaration = index;
    m_dirty = true;
}

// Merges field by field: a pending field that still holds its mark keeps the current value. After
// SetRenderBin(26) alone, only the bin is replaced, and blend mode, flags and pass mode carry over
// into the new choice of blocks.
void RenderStateCache::Commit(bool force)
{
    if (!m_dirty && !force)
        return;
    // Marks count as differences. With only a vertex buffer set, pending flags 0xFFFFFFFF differ
    // from current flags 0, so the branch below runs with changed false and just binds the buffer.
    const bool sameMaterial = m_pending.m_renderBin == m_current.m_renderBin &&
                              m_pending.m_blendMode == m_current.m_blendMode &&
                              m_pending.m_flags == m_current.m_flags && m_pending.m_passMode == m_current.m_passMode;
    if (!sameMaterial)
    {
        // Starting from force lets a forced commit apply the blocks again although no field was
        // replaced.
        bool changed = force;
        if (m_pending.m_renderBin != kNoRenderBin)
        {
            m_current.m_renderBin = m_pending.m_renderBin;
            changed = true;
        }
        if (m_pending.m_blendMode != kNoBlendMode)
        {
            m_current.m_blendMode = m_pending.m_blendMode;
            changed = true;
        }
        if (m_pending.m_flags != kNoFlags)
        {
            m_current.m_flags = m_pending.m_flags;
            changed = true;
        }
        if (m_pending.m_passMode != kNoPassMode)
        {
            m_current.m_passMode = m_pending.m_passMode;
            changed = true;
        }
        if (changed)
        {
            // Rewrites the current pass mode, not the pending one, so the choice follows later bin
            // changes too. ReducedLight with bin 10 becomes ReducedLightStencil; a later move to
            // kRenderBinStencilMarked alone turns it back, and other bins keep the form last
            // chosen.
            if (m_current.m_passMode == ERenderPassId_ReducedLight && BinTakesStencilBlend(m_current.m_renderBin))
                m_current.m_passMode = ERenderPassId_ReducedLightStencil;
            else if (m_current.m_passMode == ERenderPassId_ReducedLightStencil &&
                     m_current.m_renderBin == kRenderBinStencilMarked)
                m_current.m_passMode = ERenderPassId_ReducedLight;
        }
        ApplyMaterialState(changed);
    }
    // Has to follow ApplyMaterialState, which reads the pending buffers and may write the pending
    // declaration.
    m_pending = MaterialState{};
    m_dirty = false;
}

// Render states are only requested and wait for Flush; sampler states are handed a send callback
// and applied at once to each of the four samplers.
void RenderStateCache::ApplyBlock(uint32_t block)
{
    if (block >= m_blockCount)
        return;
    const Block& data = m_blocks[block];
    for (const RenderStatePair& pair : data.m_renderStates)
        m_renderStates.Request(pair.m_state, pair.m_value);
    for (uint32_t sampler = 0; sampler < kBlockSamplerCount; ++sampler)
    {
        for (uint32_t index = 0; index < data.m_samplerCount; ++index)
        {
            const SamplerStatePair& pair = data.m_samplerStates[index];
            m_samplers[sampler].ApplyNow(pair.m_state, pair.m_value, [&](uint32_t state, uint32_t value) {
                SendSamplerState(sampler, state, value);
            });
        }
    }
}

// Layers the blocks from general to specific: defaults, bin, flags, pass mode. Bin 10 with blend
// mode 1 and flags 0 applies block 1, then block 55, then the pass mode's block if there is one.
// The order matters, since a later block may name a state that an earlier one also set. The
// buffers below are handled even when changed is false.
void RenderStateCache::ApplyMaterialState(bool changed)
{
    if (changed)
    {
        // Takes back what the last material set before new blocks are applied; without it, a state
        // the new blocks do not name would carry over from the previous draw.
        m_renderStates.RequestCommittedDefaults();
        for (StageStateTable& stage : m_stages)
            stage.RequestCommittedDefaults();
        for (uint32_t sampler = 0; sampler < kSamplerCount; ++sampler)
        {
            m_samplers[sampler].RevertCommittedNow(
                [&](uint32_t state, uint32_t value) { SendSamplerState(sampler, state, value); });
        }

        // Kept in a variable because CollectFlagBlocks also needs it, to see whether the bin
        // brings its own blending.
        const uint32_t binBlock = GetRenderBinBlock(m_current.m_renderBin);
        ApplyBlock(binBlock);
        uint32_t flagBlocks[kMaxFlagBlocks];
        const uint32_t flagBlockCount =
            CollectFlagBlocks(m_current.m_blendMode, m_current.m_flags, binBlock, flagBlocks);
        for (uint32_t index = 0; index < flagBlockCount; ++index)
            ApplyBlock(flagBlocks[index]);
        const int32_t passBlock = GetPassModeBlock(m_current.m_passMode, m_current.m_renderBin);
        if (passBlock >= 0)
            ApplyBlock(uint32_t(passBlock));
    }

    GpuHandlePools& pools = GpuHandlePools::Instance();
    GraphicsDrawContext* const context = GetContext();
    // kNoHandle means "no change", so a bound buffer can be replaced this way but not unbound.
    if (m_pending.m_vertexBuffer != m_current.m_vertexBuffer && m_pending.m_vertexBuffer != kNoHandle)
    {
        m_current.m_vertexBuffer = m_pending.m_vertexBuffer;
        if (const GpuVertexBuffer* const buffer = pools.GetVertexBuffer(m_current.m_vertexBuffer))
        {
            if (context != nullptr)
                context->SetStreamSource(buffer->GetStream(), buffer->GetDeviceBuffer(), 0, buffer->GetStride());
            // Written to the pending state so that the declaration check at the end picks it up;
            // this is why the buffers are handled before the declaration.
            m_pending.m_declaration = buffer->GetDeclarationSlot();
        }
    }
    if (m_pending.m_indexBuffer != m_current.m_indexBuffer && m_pending.m_indexBuffer != kNoHandle)
    {
        m_current.m_indexBuffer = m_pending.m_indexBuffer;
        if (const GpuIndexBuffer* const buffer = pools.GetIndexBuffer(m_current.m_indexBuffer))
        {
            if (context != nullptr)
                context->SetIndices(buffer->GetDeviceBuffer());
        }
        // A new index buffer also asks for the current vertex buffer's declaration again, even if
        // the vertex buffer stayed the same.
        if (const GpuVertexBuffer* const vertices = pools.GetVertexBuffer(m_current.m_vertexBuffer))
            m_pending.m_declaration = vertices->GetDeclarationSlot();
    }
    if (m_pending.m_declaration != kNoDeclaration && m_pending.m_declaration != m_current.m_declaration)
    {
        m_current.m_declaration = m_pending.m_declaration;
        if (context != nullptr)
            context->SetVertexDeclaration(GetDeclaration(m_current.m_declaration));
    }
}

// Does not look at the dirty flag, so one-shot requests and the direct sends below go out even
// when no material was committed.
void RenderStateCache::Flush()
{
    m_renderStates.CommitPending([&](uint32_t state, uint32_t value) { SendRenderState(state, value); });
    for (uint32_t sampler = 0; sampler < kSamplerCount; ++sampler)
    {
        m_samplers[sampler].CommitPending(
            [&](uint32_t state, uint32_t value) { SendSamplerState(sampler, state, value); });
    }
    // Comes after the pending states so that a one-shot value wins over a block's for this draw. A
    // one-shot leaves a request for the default behind; committing pending states after it would
    // undo it before the draw.
    m_renderStates.FlushOneShots([&](uint32_t state, uint32_t value) { SendRenderState(state, value); });
    for (uint32_t stage = 0; stage < kStageCount; ++stage)
        m_stages[stage].FlushOneShots([&](uint32_t state, uint32_t value) { SendStageState(stage, state, value); });

    // These go straight to the device every flush, outside the tables.
    if (m_forceFogOff)
        SendRenderState(ERenderState_FogEnable, 0);
    // True for shader levels 0 and 1. From level 2 up, stage 3's transform flags are not touched
    // here, and a projected light changes only the clamping of sampler 3.
    const bool fixedFunctionProjection = RenderSettings::GetShaderLevel() < kProgrammableProjectionLevel;
    if (m_projectedLight)
    {
        if (fixedFunctionProjection)
            SendStageState(kProjectorStage, ETextureStageState_TextureTransformFlags, ETextureTransform_Projected);
        SendSamplerState(kProjectorSampler, ESamplerState_AddressU, ETextureAddress_Clamp);
        SendSamplerState(kProjectorSampler, ESamplerState_AddressV, ETextureAddress_Clamp);
    }
    else if (fixedFunctionProjection)
    {
        SendStageState(kProjectorStage, ETextureStageState_TextureTransformFlags, ETextureTransform_Disable);
    }
}

void RenderStateCache::RequestRenderState(ERenderState state, uint32_t value)
{
    m_renderStates.AddOneShot(state, value);
}

// Sends nothing by itself. The value is stored twice: in the list that ResetToDefaults sends, and
// in the table, whose default is used when a material's changes are taken back.
void RenderStateCache::SetDefaultRenderState(ERenderState state, uint32_t value)
{
    for (uint32_t index = 0; index < m_defaultRenderCount; ++index)
    {
        if (m_defaultRenderStates[index].m_state == state)
            m_defaultRenderStates[index].m_value = value;
    }
    // Guards the table access, as At is given the state as its index.
    if (RenderStateTable::IsState(state))
        m_renderStates.At(state).m_default = value;
}

// Sends every default without comparing, because after a device reset the recorded values need not
// match what the device holds. MarkSent then brings the tables back in line, so that later
// comparisons are valid.
void RenderStateCache::ResetToDefaults()
{
    // Drops older requests first, otherwise the Flush at the end could send them over the
    // defaults.
    m_renderStates.ClearRequests();
    for (uint32_t index = 0; index < m_defaultRenderCount; ++index)
    {
        const RenderStatePair& pair = m_defaultRenderStates[index];
        SendRenderState(pair.m_state, pair.m_value);
        m_renderStates.MarkSent(pair.m_state, pair.m_value);
    }
    for (uint32_t stage = 0; stage < kStageCount; ++stage)
    {
        m_stages[stage].ClearRequests();
        for (const TextureStageStatePair& pair : m_defaultStageStates)
        {
            SendStageState(stage, pair.m_state, pair.m_value);
            m_stages[stage].MarkSent(pair.m_state, pair.m_value);
        }
    }
    for (uint32_t sampler = 0; sampler < kSamplerCount; ++sampler)
    {
        m_samplers[sampler].ClearRequests();
        for (const SamplerStatePair& pair : m_defaultSamplerStates)
        {
            SendSamplerState(sampler, pair.m_state, pair.m_value);
            m_samplers[sampler].MarkSent(pair.m_state, pair.m_value);
        }
    }

    // The current material is set directly, without Commit. With no buffers and no declaration
    // recorded as current, the next ones set count as changes and are bound again.
    m_current.m_vertexBuffer = kNoHandle;
    m_current.m_indexBuffer = kNoHandle;
    m_current.m_renderBin = kNeutralRenderBin;
    m_current.m_passMode = kNeutralPassMode;
    m_current.m_flags = 0;
    m_current.m_blendMode = 0;
    m_current.m_declaration = kNoDeclaration;
    // Bin 10 selects block 1, and blend mode 0 with flags 0 adds no flag blocks, so only the main
    // pass's block may follow.
    ApplyMaterialState(true);
    Flush();
}

void RenderStateCache::ResetAll()
{
    // Cleared before the reset, because ApplyMaterialState, called from there, would otherwise
    // bind buffers still pending from before.
    m_pending = MaterialState{};
    ResetToDefaults();
    m_dirty = false;
}

void RenderStateCache::SetViewport(const Viewport& viewport)
{
    // Passed straight to the device, with no comparison and no record in the cache.
    if (m_device != nullptr)
        m_device->SetViewport(viewport);
}

bool RenderStateCache::CreateVertexDeclaration(uint32_t index, std::span<const VertexElement> elements)
{
    // Slot 0 is refused because index 0 means "no declaration" in the material state, which leaves
    // slots 1 to 9.
    if (m_device == nullptr || index == kNoDeclaration || index >= kDeclarationSlots)
        return false;
    DeviceVertexDeclaration* declaration = nullptr;
    // A negative result is a failure. The old declaration is released only after this succeeds, so
    // a failed call leaves the slot as it was.
    if (m_device->GetResourceFactory().CreateVertexDeclaration(elements, declaration) < 0)
        return false;
    if (m_declarations[index] != nullptr)
        m_declarations[index]->Release();
    // The slot now owns the reference, which is given up on replacement or in ReleaseAll.
    m_declarations[index] = declaration;
    return true;
}

DeviceVertexDeclaration* RenderStateCache::GetDeclaration(uint32_t index) const
{
    // Answers null for an index past the last slot as well as for a slot that was never filled.
    return index < kDeclarationSlots ? m_declarations[index] : nullptr;
}

// Pointers are cleared after release, so the destructor may run this again after an explicit call.
// Afterwards the send functions do nothing until Initialise is called with a device, and the
// declarations have to be created again.
void RenderStateCache::ReleaseAll()
{
    for (DeviceVertexDeclaration*& declaration : m_declarations)
    {
        if (declaration != nullptr)
        {
            declaration->Release();
            declaration = nullptr;
        }
    }
    if (m_device != nullptr)
    {
        m_device->Release();
        m_device = nullptr;
    }
}
