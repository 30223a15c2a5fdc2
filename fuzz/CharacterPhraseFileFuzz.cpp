// Fuzz target: bytes as the characters' phrase file ("CS12"). A file that is taken has its index
// block and pages inside the bytes and at most as many pages as its header holds; every voice type
// speaks from a page that exists, and every phrase it names lies inside the bytes.
#include "fuzz/FuzzCheck.h"
#include "sound/game/CharacterPhraseFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    CharacterPhraseTable table;
    if (table.Load(bytes.data(), uint32_t(bytes.size())) != nullptr)
    {
        uint32_t offset = 0;
        Check(table.GetPageCount() == 0 && !table.FindPhrase(0, 0, 0, offset));
        return 0;
    }
    const uint32_t pages = table.GetPageCount();
    Check(pages > 0 && pages <= CharacterPhraseTable::kMaxPages);
    Check(uint64_t(table.GetIndexOffset()) + table.GetIndexBytes() <= uint64_t(size));
    Check(table.GetPhraseBytes() >= CharacterPhraseTable::kMinPhraseBytes && table.GetPhraseBytes() <= uint64_t(size));
    for (uint32_t page = 0; page < pages; ++page)
        Check(uint64_t(table.GetPageOffset(page)) + CharacterPhraseTable::kPageBytes <= uint64_t(size));
    for (const int32_t voice : {-1, 0, 1, int32_t(pages) - 1, int32_t(pages), 100000})
    {
        Check(table.GetPageOf(voice) < pages);
        for (int32_t category = -1; category <= CharacterPhraseTable::kCategories; ++category)
            for (int32_t phrase = -1; phrase <= CharacterPhraseTable::kPhrases; ++phrase)
            {
                uint32_t offset = 0;
                const bool inRange = category >= 0 && category < CharacterPhraseTable::kCategories && phrase >= 0 &&
                                     phrase < CharacterPhraseTable::kPhrases;
                Check(table.FindPhrase(voice, category, phrase, offset) == inRange);
                Check(!inRange || uint64_t(offset) + table.GetPhraseBytes() <= uint64_t(size));
            }
    }
    return 0;
}
