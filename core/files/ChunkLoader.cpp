#include "core/files/ChunkLoader.h"

#include "core/memory/BufferAllocator.h"
#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "core/files/ChunkResource.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <algorithm>
#include <new>
#include <string>

ChunkLoader::~ChunkLoader()
{
    for (auto& pair : m_resourceByTag)
        pair.m_value.m_resource->OnLoaderDestroyed(pair.m_value.m_chunk);
    // The slot must not write into a buffer that is gone.
    if (m_archive != nullptr && m_buffer != nullptr)
        m_archive->AbandonRead(m_buffer);
    m_archive = nullptr;
    FreeBuffer();
}

bool ChunkLoader::EnsureBuffer(uint32_t size)
{
    if (m_buffer != nullptr && m_bufferSize >= size)
        return true;
    FreeBuffer();
    // An empty entry still gets a buffer, so that a null buffer always means "none".
    const uint32_t bytes = std::max(size, kBufferAlignment);
    void* memory = nullptr;
    if (m_allocator != nullptr)
        memory = m_allocator->Allocate(bytes, kBufferAlignment);
    else
        memory = ::operator new(bytes, std::align_val_t(kBufferAlignment), std::nothrow);
    if (memory == nullptr)
        return false;
    m_buffer = static_cast<uint8_t*>(memory);
    m_bufferSize = bytes;
    return true;
}

void ChunkLoader::FreeBuffer()
{
    if (m_buffer == nullptr)
        return;
    if (m_allocator != nullptr)
        m_allocator->Free(m_buffer);
    else
        ::operator delete(m_buffer, std::align_val_t(kBufferAlignment), std::nothrow);
    m_buffer = nullptr;
    m_bufferSize = 0;
}

bool ChunkLoader::Init(ChunkResource* const* first, ChunkResource* const* last, uint32_t bufferSize,
                       BufferAllocator* allocator)
{
    // Re-initialising a loader whose resources hold its buffer would pull the data from under them.
    if (IsBusy())
        return false;
    m_state = EState_Idle;
    m_loadFailed = false;
    while (m_resourceByTag.Count() != 0)
        m_resourceByTag.Remove(m_resourceByTag.begin()->m_key);
    if (allocator != m_allocator)
    {
        FreeBuffer();
        m_allocator = allocator;
    }

    // Each resource is asked for its chunk interface once (a resource may hand out a fresh one per
    // request); the mappings are gathered first, so a list the map cannot hold is refused whole. A
    // later resource with the same tag replaces the earlier one.
    Mapping mappings[kMaxResources];
    uint32_t tags[kMaxResources];
    uint32_t tagCount = 0;
    for (ChunkResource* const* resource = first; resource != last; ++resource)
    {
        ChunkInterface* const chunk = *resource != nullptr ? (*resource)->GetChunkInterface() : nullptr;
        if (chunk == nullptr)
            continue;
        const uint32_t tag = chunk->GetTag();
        const uint32_t index = uint32_t(std::find(tags, tags + tagCount, tag) - tags);
        if (index == tagCount)
        {
            if (tagCount == kMaxResources)
                return false;
            tags[tagCount++] = tag;
        }
        mappings[index] = Mapping{*resource, chunk};
    }
    for (uint32_t i = 0; i < tagCount; ++i)
        m_resourceByTag.Set(tags[i], mappings[i]);
    return bufferSize == 0 || EnsureBuffer(bufferSize);
}

bool ChunkLoader::LoadEntryWithArgument(uint32_t argument, ChunkArchive* archive, uint32_t entryIndex)
{
    if (!LoadEntry(archive, entryIndex))
        return false;
    m_argument = argument;
    m_hasArgument = true;
    return true;
}

bool ChunkLoader::LoadEntry(ChunkArchive* archive, uint32_t entryIndex)
{
    // The buffer is shared by every attached entry; it is not read over while any is in use.
    if (archive == nullptr || IsBusy())
        return false;
    m_loadFailed = false;
    const uint32_t needed = archive->EntryBufferSize(entryIndex);
    if (entryIndex >= archive->EntryCount() || !EnsureBuffer(needed))
    {
        m_loadFailed = true;
        return false;
    }
    if (archive->LoadEntry(entryIndex, m_buffer, m_bufferSize, false) == nullptr)
    {
        m_loadFailed = true;
        return false;
    }
    m_archive = archive;
    m_entryIndex = entryIndex;
    m_entrySize = archive->EntrySize(entryIndex);
    m_state = EState_Reading;
    return true;
}

void ChunkLoader::AddPending(ChunkInterface* chunk)
{
    // One interface awaits readiness once, however many of its entries changed.
    if (m_pending.Find(chunk) == m_pending.end())
        m_pending.PushBack(chunk);
}

void ChunkLoader::DetachAll()
{
    while (!m_attached.IsEmpty())
    {
        Mapping* const last = m_attached.end() - 1;
        const Mapping mapping = *last;
        m_attached.Erase(last);
        mapping.m_chunk->DetachChunk();
        AddPending(mapping.m_chunk);
    }
    m_state = EState_Detached;
}

void ChunkLoader::NotifyEntry()
{
    for (const Mapping& mapping : m_attached)
        mapping.m_resource->OnEntryNotified(mapping.m_chunk, m_entryIndex);
}

void ChunkLoader::NotifyBeforeDetach()
{
    for (const Mapping& mapping : m_attached)
        mapping.m_resource->OnBeforeDetach(mapping.m_chunk);
}

void ChunkLoader::Activate()
{
    for (const Mapping& mapping : m_attached)
        mapping.m_resource->OnActivate(mapping.m_chunk);
}

void ChunkLoader::Deactivate()
{
    for (const Mapping& mapping : m_attached)
        mapping.m_resource->OnDeactivate(mapping.m_chunk);
}

namespace
{
/// Reports the loaded entry (the one DataEntryScope names) as refused.
void ReportRefusedEntry(const std::string& reason)
{
    const DataEntryScope* const entry = DataEntryScope::Current();
    if (entry != nullptr && entry->m_gamePath[0] != '\0')
        ReportDataEntry(entry->m_gamePath, entry->m_hostPath, entry->m_index, entry->m_tag, reason.c_str());
}
} // namespace

bool ChunkLoader::Dispatch()
{
    // The loaded entry is itself an archive image: its data bytes, inside the buffer.
    ChunkArchive inner;
    if (!inner.AttachImage(m_buffer, std::min(m_entrySize, m_bufferSize)))
    {
        ReportRefusedEntry(std::string("not a loadable package: ") + ChunkArchiveErrorText(inner.LastError()));
        return false;
    }

    // Refuse an image with more mapped entries than can be attached, before attaching any.
    uint32_t mapped = 0;
    for (uint32_t i = 0; i < inner.EntryCount(); ++i)
    {
        if (m_resourceByTag.Find(inner.EntryTag(i)) != nullptr)
            ++mapped;
    }
    if (mapped > kMaxAttached - m_attached.Count())
    {
        ReportRefusedEntry("holds " + std::to_string(mapped) + " entries to attach, more than the loader's " +
                           std::to_string(kMaxAttached));
        return false;
    }

    for (uint32_t i = 0; i < inner.EntryCount(); ++i)
    {
        const Mapping* const mapping = m_resourceByTag.Find(inner.EntryTag(i));
        if (mapping == nullptr)
            continue;
        if (m_hasArgument)
            mapping->m_chunk->AttachChunkWithArgument(m_argument, inner, i);
        else
            mapping->m_chunk->AttachChunk(inner, i);
        AddPending(mapping->m_chunk);
        m_attached.PushBack(*mapping);
    }
    return true;
}

bool ChunkLoader::Poll()
{
    if (m_state == EState_Reading)
    {
        const EChunkRead read = m_archive->PollRead(m_buffer);
        if (read == EChunkRead_Busy)
            return false;
        // The kinds' readers name this entry when they refuse what it holds; the archive has
        // reported a read that failed already.
        const DataEntryScope entry(m_archive->GamePath().c_str(), std::string(), m_entryIndex,
                                   m_archive->EntryTag(m_entryIndex));
        m_archive = nullptr;
        // A read that failed leaves the buffer holding whatever it held before: nothing of it is
        // handed on.
        m_state = read == EChunkRead_Done ? EState_Attached : EState_Idle;
        if (m_state == EState_Idle || !Dispatch())
        {
            m_state = EState_Idle;
            m_loadFailed = true;
            return false;
        }
    }
    if (m_state == EState_Attached || m_state == EState_Detached)
    {
        for (ChunkInterface** chunk = m_pending.begin(); chunk != m_pending.end();)
            chunk = (*chunk)->IsReady() ? m_pending.Erase(chunk) : chunk + 1;
        if (!m_pending.IsEmpty())
            return false;
    }
    m_state = EState_Idle;
    return true;
}

bool ChunkLoader::IsBusy() const
{
    return m_state != EState_Idle || !m_attached.IsEmpty() || m_archive != nullptr || !m_pending.IsEmpty();
}

bool ChunkLoader::IsIdle() const
{
    return m_state == EState_Idle && m_archive == nullptr && m_pending.IsEmpty();
}

static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateOnHeap<ChunkLoader>, EObjectType_ChunkLoader);
}};
