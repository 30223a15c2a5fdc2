/*
 * Resolves a localised reference in two steps: the table key gives the index of a loaded table,
 * and that index with the text id gives the string.
 */
#include "missions/world/LocalisedText.h"

#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRef.h"
#include "world/Spooling/TextTableChunkManager.h"
#include "world/WorldServiceIds.h"

const char16_t* FindLocalisedString(const TextRef& text)
{
    if (!text.IsLocalised())
        return nullptr;
    const auto* const tables = GetService<TextTableChunkManager>(EWorldService_TextTableChunkManager);
    const auto* const strings = GetService<StringTableManager>(EService_StringTableManager);
    if (tables == nullptr || strings == nullptr)
        return nullptr;
    const int32_t table = tables->FindTable(text.GetTableKey());
    if (table == TextTableChunkManager::kNoTable)
        return nullptr;
    const char16_t* const entry = strings->GetString(table, uint32_t(text.GetTextId()));
    // An empty entry comes back as null, so a caller needs only one test before using the string.
    return entry != nullptr && entry[0] != u'\0' ? entry : nullptr;
}
