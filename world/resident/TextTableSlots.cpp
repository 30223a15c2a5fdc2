/*
 * Keeps string tables open by slot number and passes text lookups to the string table manager. The
 * manager is fetched anew at each use, so its absence is coped with: opening or reloading leaves
 * the slot closed, and lookups give the fallback text.
 */
#include "world/resident/TextTableSlots.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/StringTableManager.h"

#include <cstring>

namespace
{
bool IsSlot(int n)
{
    return n >= 0 && n < TextTableSlots::kSlotCount;
}

StringTableManager* Tables()
{
    return GetService<StringTableManager>(EService_StringTableManager);
}
} // namespace

TextTableSlots::~TextTableSlots()
{
    ReleaseAll();
}

bool TextTableSlots::Open(int n, const char* name)
{
    // Tested before Close, so a refused call leaves the slot's old table open. The longest name
    // that fits is 259 characters plus the terminating zero.
    if (!IsSlot(n) || name == nullptr || std::strlen(name) >= kNameBytes)
        return false;
    Close(n);
    std::strcpy(m_slots[n].m_name, name);
    StringTableManager* const tables = Tables();
    m_slots[n].m_handle = tables != nullptr ? tables->LoadTable(name) : kNoTable;
    return m_slots[n].m_handle != kNoTable;
}

const char16_t* TextTableSlots::GetText(int n, uint32_t id) const
{
    const StringTableManager* const tables = Tables();
    if (!IsSlot(n) || m_slots[n].m_handle == kNoTable || tables == nullptr)
        return kFallbackText;
    const char16_t* const text = tables->GetString(m_slots[n].m_handle, id);
    return text != nullptr ? text : kFallbackText;
}

int TextTableSlots::GetTableHandle(int n) const
{
    return IsSlot(n) ? m_slots[n].m_handle : kNoTable;
}

void TextTableSlots::Close(int n)
{
    if (!IsSlot(n) || m_slots[n].m_handle == kNoTable)
        return;
    if (StringTableManager* tables = Tables())
        tables->UnloadTable(m_slots[n].m_handle);
    m_slots[n].m_handle = kNoTable;
}

void TextTableSlots::ReleaseAll()
{
    for (int n = 0; n < kSlotCount; ++n)
        Close(n);
}

void TextTableSlots::ReloadOnLanguageChange(int language)
{
    if (language == m_language)
        return;
    m_language = language;
    for (int n = 0; n < kSlotCount; ++n)
    {
        // Only slots with a table are reopened, from the name Close leaves in place. One whose
        // table fails to load here ends closed, and later language changes pass over it until Open
        // is called again.
        if (m_slots[n].m_handle == kNoTable)
            continue;
        Close(n);
        StringTableManager* const tables = Tables();
        m_slots[n].m_handle = tables != nullptr ? tables->LoadTable(m_slots[n].m_name) : kNoTable;
    }
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<TextTableSlots>, EService_TextTableSlots);
}};
