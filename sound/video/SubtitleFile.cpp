/*
 * Decodes the language bits, words and entries of a subtitle image, leaving every bounds check on
 * the image to the caller.
 */
#include "sound/video/SubtitleFile.h"

#include <cstring>

namespace SubtitleFile
{
int LanguageBit(int textLanguage)
{
    // Languages 5 and 9 swap their bits; the rest use their own number.
    static constexpr int kBits[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 5, 10, 11, 12, 13};
    if (textLanguage < 0 || textLanguage >= int(sizeof kBits / sizeof kBits[0]))
        return -1;
    // Language 5 gives bit 6, language 8 bit 9 and language 9 bit 5.
    return kBits[textLanguage];
}

uint32_t ReadWord(const uint8_t* image, uint32_t at)
{
    uint32_t value = 0;
    // Copied, since the offset need not be aligned for a uint32_t.
    std::memcpy(&value, image + at, sizeof value);
    return value;
}

Entry ReadEntry(const uint8_t* image, uint32_t at)
{
    Entry entry;
    std::memcpy(&entry.m_start, image + at, 4);
    std::memcpy(&entry.m_end, image + at + 4, 4);
    entry.m_flags = ReadWord(image, at + 8);
    std::memcpy(entry.m_colour, image + at + 12, 4);
    std::memcpy(entry.m_parameters, image + at + 16, 8);
    return entry;
}
} // namespace SubtitleFile
