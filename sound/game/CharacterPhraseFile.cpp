/*
 * Parses the phrase file's tables out of raw bytes and turns a voice type, category and phrase
 * into a file offset. Data goes in through ReadHeader, ReadIndex and SetPage, in that order,
 * because the page count comes from the index and the page offsets from the kept header.
 * CheckPhrases then tests the stored offsets against the file size, after which FindPhrase can
 * answer. Load runs the whole sequence on a file in memory, while a caller that reads piecewise
 * runs the steps itself.
 */
#include "sound/game/CharacterPhraseFile.h"

#include <cstring>

namespace
{
uint32_t WordAt(const uint8_t* bytes, uint32_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}
} // namespace

const char* CharacterPhraseTable::ReadHeader(const uint8_t* header, uint32_t fileSize)
{
    // Clearing the tables first leaves GetPageCount at 0 until ReadIndex succeeds, so a refused
    // header cannot leave an earlier file's pages in use.
    m_entries.clear();
    m_pages.clear();
    if (fileSize < kHeaderBytes || WordAt(header, 0) != kMagic)
        return "not a phrase file (no CS12 header)";
    std::memcpy(m_header, header, kHeaderBytes);
    m_indexBytes = WordAt(header, 4);
    m_indexOffset = WordAt(header, 8);
    m_phraseBytes = WordAt(header, 12);
    // The sum is made in 64 bits: an offset of 0xFFFFFFFC with 8 index bytes would wrap to 4 in 32
    // bits and pass.
    if (m_indexBytes < 4 || uint64_t(m_indexOffset) + m_indexBytes > fileSize)
        return "its index block lies past its end";
    if (m_phraseBytes < kMinPhraseBytes || m_phraseBytes > fileSize)
        return "its phrase size does not fit it";
    return nullptr;
}

const char* CharacterPhraseTable::Load(const uint8_t* file, uint32_t size)
{
    if (file == nullptr || size < kHeaderBytes)
        return "not a phrase file (no CS12 header)";
    if (const char* reason = ReadHeader(file, size))
        return reason;
    if (const char* reason = ReadIndex(file + m_indexOffset, m_indexBytes))
        return reason;
    for (uint32_t page = 0; page < GetPageCount(); ++page)
    {
        const uint32_t offset = GetPageOffset(page);
        if (uint64_t(offset) + kPageBytes > size)
        {
            m_entries.clear();
            m_pages.clear();
            return "a page of phrase offsets lies past its end";
        }
        SetPage(page, file + offset);
    }
    if (const char* reason = CheckPhrases(size))
    {
        m_entries.clear();
        m_pages.clear();
        return reason;
    }
    return nullptr;
}

const char* CharacterPhraseTable::CheckPhrases(uint32_t fileSize) const
{
    for (uint32_t page = 0; page < GetPageCount(); ++page)
        for (uint32_t category = 0; category < uint32_t(kCategories); ++category)
            for (uint32_t phrase = 0; phrase < uint32_t(kPhrases); ++phrase)
            {
                // Categories lie 7 words apart but only 6 phrases are looked up, so the seventh
                // word of each category goes unchecked.
                const uint32_t offset =
                    WordAt(m_pages.data() + size_t(page) * kPageBytes, 4 * (kWordsPerCategory * category + phrase));
                if (uint64_t(offset) + m_phraseBytes > fileSize)
                    return "a phrase lies past its end";
            }
    return nullptr;
}

const char* CharacterPhraseTable::ReadIndex(const uint8_t* block, uint32_t size)
{
    m_entries.clear();
    m_pages.clear();
    if (size < 4)
        return "its index block is cut short";
    const uint32_t count = WordAt(block, 0);
    if (count == 0 || count > kMaxPages)
        return "its page count does not fit its header";
    // A 12-byte block leaves room for (12 - 4) / 4 = 2 page numbers, so a count of 3 is refused.
    if ((size - 4) / 4 < count)
        return "its index block is cut short";
    m_entries.resize(count);
    std::memcpy(m_entries.data(), block + 4, 4 * size_t(count));
    m_pages.assign(size_t(count) * kPageBytes, 0);
    return nullptr;
}

uint32_t CharacterPhraseTable::GetPageOffset(uint32_t page) const
{
    return page < GetPageCount() ? WordAt(m_header, kFirstPageField + 4 * page) : 0;
}

void CharacterPhraseTable::SetPage(uint32_t page, const uint8_t* bytes)
{
    if (page < GetPageCount())
        std::memcpy(m_pages.data() + size_t(page) * kPageBytes, bytes, kPageBytes);
}

uint32_t CharacterPhraseTable::GetIndexEntry(int32_t voiceType) const
{
    return voiceType >= 0 && uint32_t(voiceType) < GetPageCount() ? m_entries[size_t(voiceType)] : 0;
}

uint32_t CharacterPhraseTable::GetPageOf(int32_t voiceType) const
{
    const uint32_t page = GetIndexEntry(voiceType);
    return page < GetPageCount() ? page : 0;
}

bool CharacterPhraseTable::FindPhrase(int32_t voiceType, int32_t category, int32_t phrase, uint32_t& offset) const
{
    if (m_pages.empty() || category < 0 || category >= kCategories || phrase < 0 || phrase >= kPhrases)
        return false;
    // Category 2, phrase 3 is word 7 * 2 + 3 = 17, which starts at byte 68 of the voice type's
    // page.
    const uint32_t word = kWordsPerCategory * uint32_t(category) + uint32_t(phrase);
    offset = WordAt(m_pages.data() + size_t(GetPageOf(voiceType)) * kPageBytes, 4 * word);
    return true;
}
