/*
 * Keeps one definition per vehicle model while the model's resource entry is loaded. Each attached
 * archive entry goes through the reference stack to the cache, which reads the model id, builds a
 * definition from the pools and files it in a table sorted by id. Detaching pops the newest
 * reference and hands its bytes back, so the definition made from them is dropped. Detaches must
 * therefore come in the reverse order of attaches. Use counts work as a hiding mechanism: look-ups
 * pass over an entry whose count is above zero.
 */
#include "vehicles/VehicleDefinitionCache.h"

#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "core/files/FourCC.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehiclePoolSet.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kModelTag = fourCC("UPVH");
constexpr size_t kModelIdOffset = 20;
constexpr uint32_t kIndexBits = 0xFFF;
constexpr uint32_t kKeyStride = 124;
constexpr uint32_t kKeyBase = 8193;

// Needs at least 24 bytes, the id being the four at offset 20. The copy through memcpy works at
// any alignment of the resource; on failure the output is left untouched.
bool ReadModelId(const uint8_t* resource, size_t size, uint32_t& out)
{
    if (resource == nullptr || size < kModelIdOffset + sizeof out)
        return false;
    std::memcpy(&out, resource + kModelIdOffset, sizeof out);
    return true;
}
} // namespace

VehicleDefinitionCache::VehicleDefinitionCache()
    : VehicleDataManager(kModelTag, EVehicleObjectType_DefinitionRefStack, kHandlerCapacity)
{
    VehiclePoolSet::Create();
}

// The definitions come from the pool set, so they are deleted before it is destroyed. Detach
// listeners are not called here.
VehicleDefinitionCache::~VehicleDefinitionCache()
{
    for (int32_t i = 0; i < m_count; ++i)
        VehiclePoolSet::DeleteObject(m_entries[i].m_definition);
    m_count = 0;
    VehiclePoolSet::Destroy();
}

// True only for an entry that is present with a use count of zero.
bool VehicleDefinitionCache::HasDefinition(uint32_t modelId) const
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_entries[i].m_modelId == modelId)
            return m_entries[i].m_useCount < 1;
    }
    return false;
}

// Falls back to the visible entry with the lowest id when the model is absent or hidden: with
// models 5 and 9 held, asking for 7 gives 5. A caller that needs the exact model must ask
// HasDefinition first. Null comes back only when no entry is visible.
VehicleDefinition* VehicleDefinitionCache::GetDefinition(uint32_t modelId) const
{
    const Entry* first = nullptr;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const Entry& entry = m_entries[i];
        if (entry.m_useCount >= 1)
            continue;
        if (entry.m_modelId == modelId)
            return entry.m_definition;
        if (first == nullptr)
            first = &entry;
    }
    return first != nullptr ? first->m_definition : nullptr;
}

// The ids come out in ascending order, since the table is sorted, and stop at max.
int32_t VehicleDefinitionCache::GetHeldModels(uint32_t* outIds, int32_t max) const
{
    int32_t count = 0;
    for (int32_t i = 0; i < m_count && count < max; ++i)
    {
        if (m_entries[i].m_useCount < 1)
            outIds[count++] = m_entries[i].m_modelId;
    }
    return count;
}

void VehicleDefinitionCache::AddUse(uint32_t modelId)
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_entries[i].m_modelId == modelId)
            ++m_entries[i].m_useCount;
    }
}

// The count stops at zero, so a surplus call cannot cancel a later AddUse.
void VehicleDefinitionCache::RemoveUse(uint32_t modelId)
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_entries[i].m_modelId == modelId && m_entries[i].m_useCount > 0)
            --m_entries[i].m_useCount;
    }
}

// False means that the resource was refused, which makes Push report it. A model already held, a
// full table or an exhausted pool gives true without a new definition.
bool VehicleDefinitionCache::AddModel(const uint8_t* resource, size_t size, int32_t mode)
{
    uint32_t modelId = 0;
    if (!ReadModelId(resource, size, modelId))
        return false;
    Entry* const end = m_entries + m_count;
    Entry* const at =
        std::lower_bound(m_entries, end, modelId, [](const Entry& e, uint32_t id) { return e.m_modelId < id; });
    // A second resource of the same model leaves the first definition in place, still bound to the
    // first resource's bytes.
    if ((at != end && at->m_modelId == modelId) || m_count >= kCapacity)
        return true;
    auto* const definition =
        static_cast<VehicleDefinition*>(VehiclePoolSet::CreateObjectOfType(EVehicleObjectType_VehicleDefinition));
    if (definition == nullptr)
        return true;
    // A damaged resource, or one whose model has no collision shape, would give a vehicle that
    // falls through the world: no definition is made of it.
    if (!definition->Initialise(resource, size) || definition->GetCollisionShape() == nullptr)
    {
        VehiclePoolSet::DeleteObject(definition);
        return false;
    }
    // Opens a gap at the insertion point to keep the order lower_bound relies on: adding 5 to {3,
    // 8} moves 8 up one slot. The capacity test above guarantees the free slot.
    std::move_backward(at, end, end + 1);
    *at = Entry{modelId, definition, 0, uint8_t(mode != kNoMode ? 1 : 0), 1};
    ++m_count;
    return true;
}

void VehicleDefinitionCache::RemoveModel(const uint8_t* resource, size_t size)
{
    uint32_t modelId = 0;
    if (!ReadModelId(resource, size, modelId))
        return;
    Entry* const end = m_entries + m_count;
    Entry* const at = std::find_if(m_entries, end, [modelId](const Entry& e) { return e.m_modelId == modelId; });
    // Only the resource the definition was made from may remove it, so detaching a duplicate or
    // refused resource changes nothing.
    if (at == end || at->m_definition->GetResource() != resource)
        return;
    const uint32_t key = ResourceKeyOf(modelId);
    // Listeners run before the deletion, while the definition and its entry still exist, so that
    // they can let go of it.
    for (int32_t i = 0; i < m_listenerCount; ++i)
        m_listeners[i]->OnModelResourceDetached(key);
    VehiclePoolSet::DeleteObject(at->m_definition);
    std::move(at + 1, end, at);
    --m_count;
}

bool VehicleDefinitionCache::AddDetachListener(VehicleModelDetachListener* listener)
{
    if (listener == nullptr || m_listenerCount >= kMaxListeners)
        return false;
    m_listeners[m_listenerCount++] = listener;
    return true;
}

void VehicleDefinitionCache::RemoveDetachListener(VehicleModelDetachListener* listener)
{
    VehicleModelDetachListener** const end = m_listeners + m_listenerCount;
    VehicleModelDetachListener** const at = std::find(m_listeners, end, listener);
    if (at == end)
        return;
    std::move(at + 1, end, at);
    --m_listenerCount;
}

uint32_t VehicleDefinitionCache::ResourceKeyOf(uint32_t modelId)
{
    // The low 12 bits of the id pick a block of 124 keys and the next four bits a place in it: id
    // 4098 gives 2 x 124 + 1 + 8193 = 8442. Those four bits reach at most 15, so blocks never
    // overlap; bits above the sixteenth are ignored.
    return (modelId & kIndexBits) * kKeyStride + ((modelId >> 12) & 0xF) + kKeyBase;
}

void VehicleDefinitionRefStack::Push(const ChunkArchive& archive, uint32_t entryIndex, int32_t mode)
{
    if (m_count >= kCapacity)
    {
        // Counted so that the matching detach is swallowed instead of popping an older reference.
        ++m_refused;
        return;
    }
    const DataBounds data = archive.EntryBounds(entryIndex);
    // Stored before the model is tried, and kept even if it is refused, so that every attach has
    // its detach.
    m_stack[m_count++] = Reference{data.Data(), size_t(data.Size())};
    VehicleDefinitionCache* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    if (cache == nullptr || cache->AddModel(data.Data(), size_t(data.Size()), mode))
        return;
    uint32_t modelId = 0;
    if (!ReadModelId(data.Data(), size_t(data.Size()), modelId))
    {
        ReportLoadedEntry(entryIndex, kModelTag, "is too short to name its model: it is refused");
        return;
    }
    std::string reason = "model " + std::to_string(modelId) +
                         " is damaged or has no collision shape: it is refused and cannot be spawned";
    // Binds the bytes again to a temporary view, only to get the refusal text for the report.
    VehicleModelResource refused;
    if (!refused.Bind(data.Data(), size_t(data.Size())))
        reason += std::string(" (") + refused.GetRefusal() + ": its model has no nodes)";
    ReportLoadedEntry(entryIndex, kModelTag, reason.c_str());
}

void VehicleDefinitionRefStack::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    Push(archive, entryIndex, VehicleDefinitionCache::kNoMode);
}

void VehicleDefinitionRefStack::AttachChunkWithArgument(uint32_t argument, const ChunkArchive& archive,
                                                        uint32_t entryIndex)
{
    Push(archive, entryIndex, int32_t(argument));
}

void VehicleDefinitionRefStack::DetachChunk()
{
    // Pushes beyond the capacity are the newest, so their detaches come first.
    if (m_refused > 0)
    {
        --m_refused;
        return;
    }
    if (m_count == 0)
        return;
    const Reference reference = m_stack[--m_count];
    if (VehicleDefinitionCache* cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache))
        cache->RemoveModel(reference.m_data, reference.m_size);
}

uint32_t VehicleDefinitionRefStack::GetTag() const
{
    return kModelTag;
}

// Hands over factory functions, not objects. The stack is registered under the same type id that
// the cache's constructor passes to its base.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<VehicleDefinitionCache>, EVehicleService_DefinitionCache);
    RegisterObjectType(&CreateOnHeap<VehicleDefinitionRefStack, ChunkInterface>, EVehicleObjectType_DefinitionRefStack);
}};
