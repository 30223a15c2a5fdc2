/*
 * Keeps a fixed set of string tables and hands out their slot indices as handles. Loading takes
 * the first free slot and gives it back if the load fails; lookups go through Table, which turns a
 * bad index or an empty slot into null and so into an empty answer.
 */
#include "core/text/StringTableManager.h"

#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/StringTable.h"

namespace
{
constexpr char16_t kEmpty[1] = {0};
}

StringTableManager::StringTableManager()
{
    // Remembered so that the destructor releases the pool only if this reservation succeeded.
    m_poolReserved = ObjectPool::Reserve(EObjectPool_StringTables, kMaxTables) != nullptr;
}

StringTableManager::~StringTableManager()
{
    // The tables live in the pool, so they go before it is released.
    for (int index = 0; index < kMaxTables; ++index)
        FreeSlot(index);
    if (m_poolReserved)
        ObjectPool::Release(EObjectPool_StringTables);
}

StringTable* StringTableManager::Table(int index) const
{
    return index >= 0 && index < kMaxTables ? m_tables[index] : nullptr;
}

// A null result can leave `index` at a free slot when creation failed, so callers test the
// pointer, not the index.
StringTable* StringTableManager::NewTable(int& index)
{
    for (index = 0; index < kMaxTables; ++index)
    {
        if (m_tables[index] == nullptr)
        {
            m_tables[index] = CreateObjectOfType<StringTable>(EObjectType_StringTable);
            return m_tables[index];
        }
    }
    index = kNoTable;
    return nullptr;
}

// Does not check the index; callers pass one in range.
void StringTableManager::FreeSlot(int index)
{
    DeleteObject(m_tables[index]);
    m_tables[index] = nullptr;
}

int StringTableManager::LoadTable(const char* path)
{
    int index = kNoTable;
    StringTable* const table = NewTable(index);
    if (table == nullptr)
        return kNoTable;
    if (!table->LoadFile(path))
    {
        FreeSlot(index);
        return kNoTable;
    }
    // The index is valid at once, but a queued file's strings stay empty until its read is over.
    return index;
}

int StringTableManager::LoadTableFromMemory(char16_t* text, uint32_t byteLength)
{
    int index = kNoTable;
    StringTable* const table = NewTable(index);
    if (table == nullptr)
        return kNoTable;
    if (!table->LoadFromMemory(text, byteLength))
    {
        FreeSlot(index);
        return kNoTable;
    }
    return index;
}

void StringTableManager::UnloadTable(int index)
{
    // The freed index goes to a later load, so an old copy of it may then name another table.
    if (Table(index) != nullptr)
        FreeSlot(index);
}

const char16_t* StringTableManager::GetString(int index, uint32_t id) const
{
    const StringTable* const table = Table(index);
    return table != nullptr ? table->GetString(id) : kEmpty;
}

uint32_t StringTableManager::StringCount(int index) const
{
    const StringTable* const table = Table(index);
    return table != nullptr ? table->Count() : 0;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<StringTableManager>, EService_StringTableManager);
}};
