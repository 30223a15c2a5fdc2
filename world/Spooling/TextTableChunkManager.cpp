/*
 * Hands out six handlers to loaders and finds an attached string table by its key. A loader gets a
 * free handler from GetChunkInterface, AttachChunk copies the entry and opens the table from the
 * copy, and OnLoaderDestroyed detaches the handler and frees it. FindTable goes through the
 * handlers in use.
 */
#include "world/Spooling/TextTableChunkManager.h"

#include "core/app/application/DevReport.h"
#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "core/files/FourCC.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/StringTableManager.h"

#include <cstring>

namespace
{
constexpr uint32_t kTag = fourCC("LOCT");
constexpr uint32_t kKeyBytes = 2;

StringTableManager* Tables()
{
    return ServiceTable[EService_StringTableManager] != nullptr
               ? GetService<StringTableManager>(EService_StringTableManager)
               : nullptr;
}
} // namespace

uint32_t LoctChunk::GetTag() const
{
    return kTag;
}

void LoctChunk::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    DetachChunk();
    const DataBounds data = archive.EntryBounds(entryIndex);
    uint32_t key = 0;
    StringTableManager* const tables = Tables();
    if (!data.ReadU16(0, key) || tables == nullptr)
        return;
    // Reading the key succeeded, so the size is at least 2 and the subtraction cannot wrap.
    const uint64_t bytes = data.Size() - kKeyBytes;
    if (bytes < sizeof(char16_t))
    {
        ReportLoadedEntry(entryIndex, kTag, "holds no string table that can be read");
        return;
    }
    // Rounded up to whole characters: 7 bytes take 4, and the odd last byte is followed by a 0.
    m_text.assign(size_t((bytes + 1) / 2), u'\0');
    std::memcpy(m_text.data(), data.Data() + kKeyBytes, size_t(bytes));
    m_table = tables->LoadTableFromMemory(m_text.data(), uint32_t(bytes));
    if (m_table == StringTableManager::kNoTable)
    {
        ReportLoadedEntry(entryIndex, kTag, "holds no string table that can be read");
        std::vector<char16_t>().swap(m_text);
        return;
    }
    // Set last, so that FindTable does not find a handler whose table failed to open.
    m_key = int32_t(key);
}

void LoctChunk::DetachChunk()
{
    if (m_table != -1)
    {
        // The table was opened from m_text, so it is unloaded before that memory goes.
        if (StringTableManager* const tables = Tables(); tables != nullptr)
            tables->UnloadTable(m_table);
    }
    m_key = -1;
    m_table = -1;
    // The swap gives the memory back, which clear() need not do.
    std::vector<char16_t>().swap(m_text);
}

TextTableChunkManager::TextTableChunkManager() : ChunkResource(kTag) {}

ChunkInterface* TextTableChunkManager::GetChunkInterface()
{
    for (Entry& entry : m_entries)
    {
        if (!entry.m_inUse)
        {
            entry.m_inUse = true;
            return &entry.m_chunk;
        }
    }
    TAMSOL_DEV_REPORT("the \"LOCT\" manager holds %d handlers already; a further loader gets none\n", kEntries);
    return nullptr;
}

void TextTableChunkManager::OnLoaderDestroyed(ChunkInterface*& chunk)
{
    for (Entry& entry : m_entries)
    {
        if (entry.m_inUse && &entry.m_chunk == chunk)
        {
            entry.m_chunk.DetachChunk();
            entry.m_inUse = false;
            // Clears the caller's pointer; a chunk that is not one of these handlers leaves it
            // unchanged.
            chunk = nullptr;
            return;
        }
    }
}

int32_t TextTableChunkManager::FindTable(int32_t key) const
{
    for (const Entry& entry : m_entries)
    {
        // The test for -1 keeps a search for -1 from matching a handler in use with nothing
        // attached.
        if (entry.m_inUse && entry.m_chunk.Key() != -1 && entry.m_chunk.Key() == key)
            return entry.m_chunk.Table();
    }
    return kNoTable;
}

int TextTableChunkManager::InUseCount() const
{
    int count = 0;
    for (const Entry& entry : m_entries)
        count += entry.m_inUse ? 1 : 0;
    return count;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<TextTableChunkManager>, EWorldService_TextTableChunkManager);
}};
