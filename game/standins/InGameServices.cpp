#include "game/standins/InGameServices.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/StringTableManager.h"

#include <cstring>

namespace
{
uint32_t SubtitleWord(const uint8_t* block, uint32_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, block + at, sizeof value);
    return value;
}

StringTableManager* SubtitleTexts()
{
    return ServiceTable[EService_StringTableManager] != nullptr
               ? GetService<StringTableManager>(EService_StringTableManager)
               : nullptr;
}

/// The block's header and every track's entries lie inside it.
bool IsSubtitleBlock(const uint8_t* block, uint32_t bytes)
{
    if (block == nullptr || bytes < SubtitlePlayer::kHeaderBytes ||
        SubtitleWord(block, 0) != SubtitlePlayer::kSubtitleMagic ||
        SubtitleWord(block, 4) != SubtitlePlayer::kSubtitleVersion)
        return false;
    for (uint32_t track = 0; track < SubtitlePlayer::kTracks; ++track)
    {
        const uint32_t at = SubtitleWord(block, 8 + 4 * track);
        if (at == 0)
            continue;
        if (uint64_t(at) + SubtitlePlayer::kTrackHeaderBytes > bytes)
            return false;
        const uint64_t entries = uint64_t(SubtitleWord(block, at)) * SubtitlePlayer::kEntryBytes;
        if (entries > bytes - at - SubtitlePlayer::kTrackHeaderBytes)
            return false;
    }
    return true;
}
} // namespace

SubtitlePlayer::~SubtitlePlayer()
{
    LetGo();
}

void SubtitlePlayer::Stop()
{
    ++m_stops;
    LetGo();
}

void SubtitlePlayer::LetGo()
{
    if (m_textTable != -1)
    {
        if (StringTableManager* const texts = SubtitleTexts())
            texts->UnloadTable(m_textTable);
    }
    m_textTable = -1;
    m_subtitles = nullptr;
    m_loaded = false;
}

bool SubtitlePlayer::LoadFromChunk(const uint8_t* subtitles, uint32_t subtitleBytes, char16_t* text, uint32_t textBytes)
{
    Stop();
    StringTableManager* const texts = SubtitleTexts();
    if (!IsSubtitleBlock(subtitles, subtitleBytes) || text == nullptr || texts == nullptr)
        return false;
    const int table = texts->LoadTableFromMemory(text, textBytes);
    if (table == StringTableManager::kNoTable)
        return false;
    m_textTable = table;
    m_subtitles = subtitles;
    m_loaded = true;
    return true;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<SubtitlePlayer>, EService_SubtitlePlayer);
    RegisterService(&CreateOnHeap<FmvLauncher>, EService_FmvLauncher);
    RegisterService(&CreateOnHeap<LoadingScreenState>, EService_LoadingScreenState);
}};
