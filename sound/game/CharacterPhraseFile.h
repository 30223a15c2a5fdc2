#pragma once

#include <cstdint>
#include <vector>

/// The characters' phrase file ("AUDIO:SOUNDS\CHRSOUND.DAT", magic "CS12"), little-endian:
///   a 2048-byte header: 0 magic; 4 size of the index block; 8 its file offset; 12 the size of
///   every phrase image; 16 + 4i the file offset of page i (i below the index block's count n,
///   so n is at most 508);
///   the index block: n, then n page numbers, entry t the page of voice type t;
///   pages of 2048 bytes: word 7c + p the file offset of phrase p (0-5) of category c (0-7).
/// A phrase image is a bank image whose sound 0 is spoken.
class CharacterPhraseTable
{
public:
    static constexpr uint32_t kMagic = 0x32315343;   // "CS12"
    static constexpr uint32_t kHeaderBytes = 2048;
    static constexpr uint32_t kPageBytes = 2048;
    static constexpr uint32_t kFirstPageField = 16;
    static constexpr uint32_t kMaxPages = (kHeaderBytes - kFirstPageField) / 4;
    static constexpr int kCategories = 8;
    static constexpr int kPhrases = 6;
    static constexpr uint32_t kWordsPerCategory = 7;
    /// The smallest phrase image: a bank header and one sound.
    static constexpr uint32_t kMinPhraseBytes = 32;

    /// Takes a whole file held in memory (header, index and pages, every phrase inside it); null
    /// when taken, else why not.
    const char* Load(const uint8_t* file, uint32_t size);
    /// Takes the header; null when taken, else why not. The phrase size must lie within the file.
    const char* ReadHeader(const uint8_t* header, uint32_t fileSize);
    uint32_t GetIndexBytes() const { return m_indexBytes; }
    uint32_t GetIndexOffset() const { return m_indexOffset; }
    uint32_t GetPhraseBytes() const { return m_phraseBytes; }

    /// Takes the index block; null when taken, else why not (a count beyond what the header holds,
    /// or entries past the block).
    const char* ReadIndex(const uint8_t* block, uint32_t size);
    uint32_t GetPageCount() const { return uint32_t(m_entries.size()); }
    /// File offset of page i (below the count).
    uint32_t GetPageOffset(uint32_t page) const;
    /// Page i's 2048 bytes, read from its offset.
    void SetPage(uint32_t page, const uint8_t* bytes);

    /// The index entry of a voice type: 0 beyond the count.
    uint32_t GetIndexEntry(int32_t voiceType) const;
    /// The page a voice type speaks from: its entry, or page 0 when the entry names no page.
    uint32_t GetPageOf(int32_t voiceType) const;
    /// Why a phrase of a page lies past the file's end, or null when every one lies inside.
    const char* CheckPhrases(uint32_t fileSize) const;
    /// File offset of a phrase; false without pages or for a category or phrase out of range.
    bool FindPhrase(int32_t voiceType, int32_t category, int32_t phrase, uint32_t& offset) const;

private:
    uint8_t m_header[kHeaderBytes] = {};
    uint32_t m_indexBytes = 0;
    uint32_t m_indexOffset = 0;
    uint32_t m_phraseBytes = 0;
    std::vector<uint32_t> m_entries;
    std::vector<uint8_t> m_pages;
};
