/*
 * Finds the built HUD and turns a mission string reference into UTF-8 text in the caller's buffer.
 * The text passes from reference to table number, to UTF-16 entry, to bytes, and a lookup that
 * fails leaves the buffer empty. Neither function keeps state: services are fetched on each call.
 */
#include "missions/nodes/race/RaceNodeSupport.h"

#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRef.h"
#include "platform/host/TextEncoding.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayManager.h"
#include "world/Spooling/TextTableChunkManager.h"
#include "world/WorldServiceIds.h"

#include <algorithm>
#include <cstring>
#include <string>

HudItemSet* RaceHud()
{
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    HudItemSet* const hud = overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
    return hud != nullptr && hud->IsBuilt() ? hud : nullptr;
}

bool ResolveMissionText(const TextRef& text, char* out, uint32_t capacity)
{
    // Nothing can be written without room for the terminator, and a zero here would make `capacity
    // - 1` below wrap around.
    if (capacity == 0)
        return false;
    out[0] = 0;
    if (!text.NamesEntry())
        return false;
    const auto* const chunks = GetService<TextTableChunkManager>(EWorldService_TextTableChunkManager);
    const auto* const strings = GetService<StringTableManager>(EService_StringTableManager);
    if (chunks == nullptr || strings == nullptr)
        return false;
    const int32_t table = chunks->FindTable(text.GetTableKey());
    if (table == TextTableChunkManager::kNoTable)
        return false;
    const char16_t* const entry = strings->GetString(table, uint32_t(text.GetTextId()));
    if (entry == nullptr)
        return false;
    const std::string utf8 = Utf16ToUtf8(entry);
    // Cut on a character's first byte, so that no character is left half written.
    size_t length = std::min<size_t>(utf8.size(), capacity - 1);
    // With "aé" (3 bytes) and capacity 3, length starts at 2, where the second byte of "é" sits;
    // it drops to 1 and only "a" is copied.
    while (length > 0 && length < utf8.size() && (uint8_t(utf8[length]) & 0xC0u) == 0x80u)
        --length;
    std::memcpy(out, utf8.data(), length);
    out[length] = 0;
    return true;
}
