/*
 * Brings a model block to a drawable state through a chain of stages that Load resumes call after
 * call: check and attach, redirect shadow materials, make buffers and textures, resolve material
 * lists, build geometry, scan render bins. m_stage and m_builtSubmodels remember how far loading
 * has come, so a stage that runs out of budget continues there. Groups, submodels and buffer
 * uploads all read from the attached block, which must stay in place until Unload. Ids may arrive
 * before, during or after loading; RequestId and AttachBlock settle between them which id the
 * block stands under.
 */
#include "render/resources/ModelContainer.h"

#include "render/device/HandlePools.h"
#include "render/core/RendererState.h"
#include "render/effects/SelectEffectKey.h"

#include "platform/graphics/GraphicsDrawTypes.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace
{
// A material handle holds the container in its high 16 bits and the list index in its low 16:
// 0x20010003 is list 3 of container 0x2001.
constexpr uint32_t kLowWord = 0xFFFFu;
/// Container ids of vehicle models: their materials take the vehicle effects.
constexpr int32_t kFirstVehicleId = 0x2000;
constexpr int32_t kLastVehicleId = 0x63FF;

/// The model kind the effect choice sees: a model whose first submodel is skinned says it is a
/// character; otherwise the container id tells vehicles from the world.
uint32_t EffectModelKindOf(int32_t containerId, const ModelData& data)
{
    // The skinned test comes first, so a skinned model whose id is 0x2000 still counts as a
    // character, not a vehicle. The type is read from the block's record, which ScanMaterials
    // leaves alone.
    if (data.GetSubmodelCount() != 0 && data.GetSubmodel(0).m_type == ModelFormat::kSubmodelTypeSkinned)
        return EEffectModelKind_Character;
    return containerId >= kFirstVehicleId && containerId <= kLastVehicleId ? EEffectModelKind_Vehicle
                                                                          : EEffectModelKind_World;
}

bool IsNoneHandle(uint32_t handle)
{
    // Two different values both mean that a group has no material; ResolveMaterials must leave
    // either of them untouched.
    return handle == ModelFormat::kHandleNoneFill || handle == ModelFormat::kHandleNone;
}
}

ModelContainer::ModelContainer(RendererState& state, ResourceRegistry* registry)
    : RenderContainerBase(state), m_registry(registry)
{
    // The array has no initialiser in the class, and GetVertexBuffer hands out its slots as they
    // are, so each one must start as no handle.
    std::fill(std::begin(m_vertexBuffers), std::end(m_vertexBuffers), kNoHandle);
}

ModelContainer::~ModelContainer()
{
    // Unload answers false while the textures cannot be released yet, and it leaves the rest in
    // place then. The destructor repeats it until it succeeds, since the members must not go
    // before their resources have been given back.
    while (!Unload(false))
    {
    }
}

void ModelContainer::CreateTextureSet(uint32_t a)
{
    // An existing set is kept, which lets CreateBuffers call this again on every frame that
    // textures are still being made.
    if (a == 1 && m_textures == nullptr)
        m_textures = std::make_unique<ModelTextures>(m_registry);
}

void ModelContainer::DeleteTextureSet(uint32_t a)
{
    if (a != 1)
        return;
    // The sets hold references to the textures: they go first.
    m_parameterSets.Remove();
    m_textures.reset();
    m_builtSubmodels = 0;
}

bool ModelContainer::Load(const void* block, uint32_t size, bool keepData, uint32_t kind, int32_t textureBudget,
                          int32_t submodelBudget)
{
    // A refusal sticks: the same bad block is not checked again every frame. Only Unload clears
    // it.
    if (m_refusal != EModelDataResult_Ok)
        return false;
    // Each stage that finishes hands over to the next in the same call; one that has used up its
    // budget or cannot finish answers false and carries on from there next frame.
    for (;;)
    {
        switch (m_stage)
        {
        // A null block fails here without a refusal, so the next call simply tries again; a block
        // that fails its checks sets m_refusal and stops later calls at the top.
        case EStage_Attach:
            if (!AttachBlock(block, size, keepData, kind))
                return false;
            m_stage = EStage_ShadowLists;
            break;
        // The shadow handles must be in place before ResolveMaterials turns handles into lists.
        case EStage_ShadowLists:
            FixShadowLists();
            m_stage = EStage_Buffers;
            break;
        case EStage_Buffers:
            if (!CreateBuffers(textureBudget))
                return false;
            m_stage = EStage_Materials;
            break;
        // Materials come after the buffers stage because the container's own lists exist only once
        // its texture set has been made there.
        case EStage_Materials:
            ResolveMaterials();
            m_stage = EStage_DrawData;
            break;
        case EStage_DrawData:
            BuildDrawData(submodelBudget);
            // A model without submodels passes at once, as 0 is not below 0.
            if (m_builtSubmodels < m_submodels.size())
                return false;
            m_stage = EStage_Scan;
            break;
        // The second pass puts the shadow handle back on groups that found no list, since
        // ResolveMaterials rewrites the handle even then. Resolved groups keep theirs.
        case EStage_Scan:
            FixShadowLists();
            ScanMaterials();
            m_stage = EStage_Ready;
            break;
        default:
            // Later calls on a loaded container land here again and answer true. The pending ids
            // have served their purpose by now: AttachBlock took the first and ResolveMaterials
            // used both.
            m_hasPending = false;
            m_pendingId = kNoId;
            m_secondPendingId = kNoId;
            SetReady(true);
            if (m_containerId != kNoId)
                m_state.RegisterContainer(*this);
            return true;
        }
    }
}

// Checks the block, settles the container's id and copies the per-submodel and per-group fields
// that later stages change. Nothing but m_refusal, m_data and the private copy is touched when the
// check fails.
bool ModelContainer::AttachBlock(const void* block, uint32_t size, bool keepData, uint32_t kind)
{
    if (block == nullptr)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    if (!keepData)
    {
        // The owner lets its buffer go once loading is done: work from a copy of the whole block.
        if (bytes != m_privateCopy.data())
            m_privateCopy.assign(bytes, bytes + size);
        bytes = m_privateCopy.data();
    }
    // m_data keeps pointers into these bytes, and the buffers stage uploads from them, so they
    // must not move while attached.
    m_refusal = m_data.Attach(DataBounds(bytes, size));
    if (m_refusal != EModelDataResult_Ok)
        return false;
    // A kind given by the caller wins; only kind 0 lets the block's screen vertex stride choose
    // kKindScreen.
    m_kind = kind == 0 && m_data.HasScreenVertices() ? kKindScreen : kind;

    m_storedId = m_data.GetHeader().m_containerId;
    // An id kept by Unload(true) survives a reload; the stored id is taken only when there is
    // none.
    if (m_blockId == kNoId)
        m_blockId = int32_t(m_storedId);
    // A requested id overrides the stored one. m_storedId keeps the original word, because
    // ResolveMaterials needs to know whether the block was stored with id 0.
    if (m_hasPending && m_pendingId != kNoId)
        m_blockId = m_pendingId;
    TakeId(m_blockId);
    if (m_containerId != kNoId)
        m_state.RegisterContainerNotReady(*this);
    else
        SetReady(false);

    // Fresh records replace those of an earlier load, so no built flag or resolved list carries
    // over.
    m_submodels.assign(m_data.GetSubmodelCount(), ModelSubmodel{});
    for (uint32_t s = 0; s < m_submodels.size(); ++s)
    {
        const ModelSubmodelRecord& record = m_data.GetSubmodel(s);
        ModelSubmodel& submodel = m_submodels[s];
        std::memcpy(submodel.m_boxCorners, record.m_boxCorners, sizeof(submodel.m_boxCorners));
        submodel.m_userByte = record.m_userByte;
        submodel.m_type = record.m_type;
        submodel.m_vertexBufferSlot = record.m_vertexBufferSlot;
        submodel.m_lightingKind = record.m_lightingKind;
        std::memcpy(submodel.m_vertexScale, record.m_vertexScale, sizeof(submodel.m_vertexScale));
        for (uint32_t list = 0; list < ModelFormat::kDrawListCount; ++list)
            submodel.m_listMasks[list] = record.m_drawLists[list].GetMask();
    }
    m_groups.assign(m_data.GetGroupCount(), PrimitiveGroup{});
    for (uint32_t g = 0; g < m_groups.size(); ++g)
    {
        m_groups[g].m_materialHandle = m_data.GetGroup(g).m_materialHandle;
        // The pending flag is what lets BuildGroup fill in the geometry later.
        m_groups[g].m_pending = m_data.GetGroup(g).m_pending;
    }
    m_builtSubmodels = 0;
    return true;
}

void ModelContainer::FixShadowLists()
{
    for (uint32_t s = 0; s < m_submodels.size(); ++s)
    {
        ModelSubmodel& submodel = m_submodels[s];
        uint32_t shadowCount = 0;
        uint32_t fallbackCount = 0;
        const ModelDrawEntryInfo* const shadow = m_data.GetDrawEntries(s, ModelFormat::kShadowDrawList, shadowCount);
        const ModelDrawEntryInfo* const fallback =
            m_data.GetDrawEntries(s, ModelFormat::kShadowFallbackDrawList, fallbackCount);
        // Taken by reference because the fallback choice below must see the mask as updated, not
        // as stored.
        uint32_t& shadowMask = submodel.m_listMasks[ModelFormat::kShadowDrawList];
        if (shadowCount != 0)
            shadowMask = ModelFormat::kShadowMask;
        // The fallback list draws only when the shadow list has no mask. With 2 shadow entries and
        // 1 fallback entry the fallback mask becomes 0; with no shadow entries and a stored shadow
        // mask of 0 it becomes kShadowMask. Running this twice gives the same masks.
        if (fallbackCount != 0)
            submodel.m_listMasks[ModelFormat::kShadowFallbackDrawList] = shadowMask == 0 ? ModelFormat::kShadowMask : 0;
        // Shadows draw with the bin-only shadow material whatever the groups name.
        for (const auto& [entries, count] : {std::pair{shadow, shadowCount}, std::pair{fallback, fallbackCount}})
        {
            for (uint32_t e = 0; e < count; ++e)
            {
                for (uint32_t g = 0; g < entries[e].m_groupCount; ++g)
                {
                    PrimitiveGroup& group = m_groups[entries[e].m_firstGroup + g];
                    // A resolved group's handle must go on matching the list it already points to.
                    if (!group.m_resolved)
                        group.m_materialHandle = ModelFormat::kHandleShadowMaterial;
                }
            }
        }
    }
}

bool ModelContainer::CreateBuffers(int32_t textureBudget)
{
    GpuHandlePools& pools = GpuHandlePools::Instance();
    // Textures may take many frames; the flag keeps the geometry buffers from being made again on
    // each of them.
    if (!m_buffersMade)
    {
        const DataBounds& block = m_data.GetBounds();
        const ModelBlockHeader& header = m_data.GetHeader();
        if (m_data.GetIndexCount() != 0)
        {
            IndexBufferDesc desc;
            desc.m_size = header.m_indexBytes;
            desc.m_initialData = m_data.GetIndices();
            desc.m_initialLength = header.m_indexBytes;
            m_indexBuffer = pools.CreateIndexBufferHandle(desc);
            if (m_indexBuffer == kNoHandle)
                return false;
        }
        for (uint32_t i = 0; i < m_data.GetVertexBufferCount(); ++i)
        {
            const ModelVertexBufferRecord& record = m_data.GetVertexBuffer(i);
            // An empty record leaves its slot without a handle, but the slot still counts, so the
            // slot numbers stored in submodels stay valid.
            if (record.m_bytes == 0)
                continue;
            VertexBufferDesc desc;
            desc.m_size = record.m_bytes;
            // The data pointer is the start of the block, so the length counts from there too:
            // vertices at offset 0x400 taking 0x200 bytes give a length of 0x600.
            desc.m_initialData = block.Data();
            // Only this buffer's own vertices may be read.
            desc.m_initialLength = record.m_dataOffset + record.m_bytes;
            desc.m_dataOffset = record.m_dataOffset;
            desc.m_formatId = m_data.GetVertexFormatId();
            desc.m_sourceStride = record.m_strideWord & ModelFormat::kStrideMask;
            desc.m_secondWord = record.m_deviceWord;
            desc.m_usage = EVertexBufferUsage_Managed;
            m_vertexBuffers[i] = pools.CreateVertexBufferHandle(desc);
            if (m_vertexBuffers[i] == kNoHandle)
            {
                // Gives back the index buffer and the earlier vertex buffers, so the next attempt
                // starts from nothing instead of overwriting live handles.
                ReleaseBuffers();
                return false;
            }
        }
        m_buffersMade = true;
    }
    if (!m_data.HasTextureSet())
        return true;
    CreateTextureSet(1);
    // False means the budget ran out or textures are not done; the next call comes straight back
    // here, as the buffers are already made.
    if (!m_textures->CreateTextures(m_data, textureBudget))
        return false;
    if (m_textures->IsAttached())
        return true;
    // Attach happens once. The key range is read after it and before CreateParameterSets, which
    // passes the range on.
    m_textures->Attach(m_data);
    m_firstTextureKey = m_textures->GetFirstKey();
    m_endTextureKey = m_textures->GetEndKey();
    CreateParameterSets();
    return true;
}

// Called both when the textures are attached and when an id arrives. Whichever happens last finds
// all the conditions met and makes the sets.
void ModelContainer::CreateParameterSets()
{
    // The sets live under keys made of the container id: a block still waiting for its id gets
    // them when RequestId gives it one.
    if (m_registry == nullptr || m_containerId == kNoId || m_textures == nullptr || !m_textures->IsAttached())
        return;
    m_parameterSets.Create(*m_registry, m_data, *m_textures, uint32_t(m_containerId),
                           EffectModelKindOf(m_containerId, m_data), m_firstTextureKey, m_endTextureKey);
}

void ModelContainer::ResolveMaterials()
{
    for (PrimitiveGroup& group : m_groups)
    {
        // Groups that already have a list are skipped, so RequestId can run this again to pick up
        // only what is still unresolved.
        if (group.m_materialList != nullptr || IsNoneHandle(group.m_materialHandle))
            continue;
        uint32_t high = group.m_materialHandle >> 16;
        const uint32_t low = group.m_materialHandle & kLowWord;
        // Handles of a block stored without an id name it by id 0 until it gets one.
        if (m_hasPending && m_pendingId != kNoId && m_storedId == 0 && high == 0)
            high = uint32_t(m_pendingId) & kLowWord;
        if (high == ModelFormat::kHandleSecondPending && m_secondPendingId != kNoId)
            high = uint32_t(m_secondPendingId) & kLowWord;
        // Mapping follows both substitutions, so a pending id below the limit is mapped as well.
        if (high < ModelFormat::kMappedIdLimit)
            high = uint32_t(MapContainerId(int32_t(high)));
        // The block's own lists come directly from its texture set, without a lookup by id through
        // the renderer. Only the low 16 bits of the id are compared, as a handle holds no more.
        if (high == ModelFormat::kHandleThisContainer || (m_blockId != kNoId && high == (uint32_t(m_blockId) & kLowWord)))
        {
            group.m_materialList = GetMaterialList(low);
            if (m_blockId != kNoId)
                high = uint32_t(m_blockId) & kLowWord;
            group.m_materialHandle = (high << 16) | low;
        }
        else
        {
            group.m_materialHandle = (high << 16) | low;
            // The other container may have no such list at this moment; the group then stays
            // unresolved, with its handle already rewritten.
            group.m_materialList = m_state.GetMaterialList(group.m_materialHandle, false);
        }
        group.m_resolved = group.m_materialList != nullptr;
    }
}

void ModelContainer::BuildDrawData(int32_t submodelBudget)
{
    int32_t built = 0;
    // A negative budget builds everything in one go. With 10 submodels and a budget of 4, three
    // calls build 4, 4 and 2. A budget of 0 makes no progress.
    while (m_builtSubmodels < m_submodels.size() && (submodelBudget < 0 || built < submodelBudget))
    {
        const uint32_t s = m_builtSubmodels;
        for (uint32_t list = 0; list < ModelFormat::kDrawListCount; ++list)
        {
            uint32_t count = 0;
            const ModelDrawEntryInfo* const entries = m_data.GetDrawEntries(s, list, count);
            for (uint32_t e = 0; e < count; ++e)
            {
                for (uint32_t g = 0; g < entries[e].m_groupCount; ++g)
                    BuildGroup(entries[e].m_firstGroup + g, m_submodels[s].m_vertexBufferSlot);
            }
        }
        m_submodels[s].m_built = true;
        ++m_builtSubmodels;
        ++built;
    }
}

void ModelContainer::BuildGroup(uint32_t index, uint16_t slot)
{
    PrimitiveGroup& group = m_groups[index];
    // Several entries may share a group; the first submodel to reach it builds it and so fixes its
    // vertex buffer. Groups whose pending flag is not set get no geometry here.
    if (group.m_built || !group.m_pending)
        return;
    const ModelGroupInfo& info = m_data.GetGroup(index);
    GeometryRecord& geometry = group.m_geometry;
    geometry.m_primitiveType = EPrimitiveType_TriangleStrip;
    geometry.m_baseVertex = 0;
    geometry.m_minIndex = info.m_minIndex;
    // Both ends are included: indices 10 to 25 span 16 vertices.
    geometry.m_vertexCount = info.m_maxIndex - info.m_minIndex + 1;
    geometry.m_startIndex = info.m_indexStart;
    // A strip of n indices makes n - 2 triangles, so 5 indices give 3. ReadGroups refuses groups
    // of fewer than 3, which keeps this from wrapping.
    geometry.m_primitiveCount = info.m_indexCount - 2;
    geometry.m_drawKind = EGeometryDrawKind_IndexedFromBuffers;
    // The handles are copied by value, so the buffers must exist before any group is built.
    geometry.m_vertexBuffer = GetVertexBuffer(slot);
    geometry.m_indexBuffer = m_indexBuffer;
    geometry.m_spare = 0;
    group.m_built = true;
    group.m_pending = false;
}

// Retypes a submodel when a material in its scanned draw lists uses one of the scanned render
// bins. It needs resolved lists, so it runs last.
void ModelContainer::ScanMaterials()
{
    std::unordered_map<const RenderMaterialList*, bool> scanned;
    for (uint32_t s = 0; s < m_submodels.size(); ++s)
    {
        for (uint32_t list = 0; list < ModelFormat::kScannedDrawLists; ++list)
        {
            uint32_t count = 0;
            const ModelDrawEntryInfo* const entries = m_data.GetDrawEntries(s, list, count);
            for (uint32_t e = 0; e < count; ++e)
            {
                for (uint32_t g = 0; g < entries[e].m_groupCount; ++g)
                {
                    const RenderMaterialList* const materials = m_groups[entries[e].m_firstGroup + g].m_materialList;
                    // Groups that found no material list have nothing to scan and do not affect
                    // the type.
                    if (materials == nullptr || materials->m_materials == nullptr)
                        continue;
                    // Each list is looked through once however many groups draw with it.
                    auto [known, added] = scanned.try_emplace(materials, false);
                    if (added)
                    {
                        for (uint32_t m = 0; m < materials->m_count && !known->second; ++m)
                            known->second = IsScannedMaterialBin(materials->m_materials[m].m_renderBin);
                    }
                    // Only the container's copy of the type changes. The record in the block keeps
                    // the stored type, which the vertex format and EffectModelKindOf depend on.
                    if (known->second)
                        m_submodels[s].m_type = ModelFormat::kSubmodelTypeScannedBins;
                }
            }
        }
    }
}

void ModelContainer::ReleaseBuffers()
{
    GpuHandlePools& pools = GpuHandlePools::Instance();
    for (PoolHandle& buffer : m_vertexBuffers)
    {
        pools.DestroyVertexBuffer(buffer);
        buffer = kNoHandle;
    }
    pools.DestroyIndexBuffer(m_indexBuffer);
    m_indexBuffer = kNoHandle;
    // Without this reset the next load would skip making buffers and draw with empty handles.
    m_buffersMade = false;
}

// Takes the container back to the attach stage. False means the textures are not released yet:
// buffers, submodels and stage are still as they were, and the call must be repeated.
bool ModelContainer::Unload(bool keepData)
{
    // The parameter sets refer to the textures, so they go before the textures are released.
    m_parameterSets.Remove();
    if (m_textures != nullptr && !m_textures->Release())
        return false;
    ReleaseBuffers();
    m_state.UnregisterContainer(*this);
    SetReady(false);
    m_groups.clear();
    m_submodels.clear();
    m_builtSubmodels = 0;
    // With keepData the attached block, the private copy and the id stay, though the next Load
    // still begins by attaching its block again.
    if (!keepData)
    {
        // m_data may point into the private copy, so it lets go before the copy is freed.
        m_data.Clear();
        m_privateCopy.clear();
        m_privateCopy.shrink_to_fit();
        m_blockId = kNoId;
    }
    m_refusal = EModelDataResult_Ok;
    m_kind = kKindNothing;
    m_stage = EStage_Attach;
    m_firstTextureKey = m_endTextureKey = 0;
    return true;
}

// Records the ids a container should use and applies them at once if the block is attached but has
// no id yet. True means the block already stands under an id: the container is no longer ready and
// the request stays pending.
bool ModelContainer::RequestId(int32_t id, int32_t secondId)
{
    if (id >= 0 && id < kMappedContainerIds)
        id = MapContainerId(id);
    if (secondId >= 0 && secondId < kMappedContainerIds)
        secondId = MapContainerId(secondId);
    // Ids a handle's 16-bit word cannot name are none.
    if (id > int32_t(ModelFormat::kMaxContainerId) || id < kNoId)
        id = kNoId;
    if (secondId > int32_t(ModelFormat::kMaxContainerId) || secondId < kNoId)
        secondId = kNoId;
    m_pendingId = id;
    m_secondPendingId = secondId;
    m_hasPending = true;
    // With no block attached the request simply waits; AttachBlock takes the id up.
    if (!m_data.IsAttached())
        return false;
    if (m_blockId != kNoId)
    {
        m_state.ClearContainerReady(*this);
        return true;
    }
    if (id == kNoId)
        return false;
    // The id is taken before registering and before the parameter sets, whose keys are made from
    // it.
    m_blockId = id;
    TakeId(id);
    m_state.RegisterContainerNotReady(*this);
    // Runs while the pending ids are still set, since it substitutes them into handles; they are
    // cleared just below.
    ResolveMaterials();
    CreateParameterSets();
    m_hasPending = false;
    m_pendingId = kNoId;
    m_secondPendingId = kNoId;
    return false;
}

void ModelContainer::ClearPendingId()
{
    m_state.UnregisterContainer(*this);
    // The pending id becomes the block's own before it is wiped, so a later attach finds it and
    // does not fall back to the stored id. If none was pending, the stored id is taken again.
    m_blockId = m_pendingId;
    m_hasPending = false;
    m_pendingId = kNoId;
    m_secondPendingId = kNoId;
}

RenderSubmodel* ModelContainer::GetSubmodel(uint32_t index)
{
    return GetModelSubmodel(index);
}

ModelSubmodel* ModelContainer::GetModelSubmodel(uint32_t index)
{
    return index < m_submodels.size() ? &m_submodels[index] : nullptr;
}

RenderMaterialList* ModelContainer::GetMaterialList(uint32_t index)
{
    // Null until the texture set exists, which ResolveMaterials treats as unresolved.
    return m_textures != nullptr ? m_textures->GetList(index) : nullptr;
}

const PrimitiveGroup* ModelContainer::GetGroup(uint32_t index) const
{
    return index < m_groups.size() ? &m_groups[index] : nullptr;
}

PoolHandle ModelContainer::GetVertexBuffer(uint32_t slot) const
{
    // A slot past the array and a slot whose record was empty both give kNoHandle.
    return slot < ModelFormat::kMaxVertexBuffers ? m_vertexBuffers[slot] : kNoHandle;
}
