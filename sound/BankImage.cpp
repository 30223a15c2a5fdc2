/*
 * Turns raw bank bytes into checked sound entries. ReadFileSpan finds one bank's byte range in a
 * bank file, leaning on ReadFileCount for the magic and the count, while Parse reads the sounds of
 * a single bank image. Results are offsets and sizes rather than pointers, so the bytes stay with
 * the caller.
 */
#include "sound/BankImage.h"

#include <cstring>

namespace
{
uint32_t Word(const uint8_t* bytes)
{
    uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}
} // namespace

bool BankImage::Parse(const uint8_t* image, uint32_t size, BankImageSound (&out)[kMaxSounds], int& count)
{
    count = 0;
    if (image == nullptr || size < kHeaderBytes)
        return false;
    const uint32_t sounds = Word(image + 4);
    const uint32_t dataStart = Word(image + 8);
    // Testing the count first keeps the multiplication small: 16 sounds need 16 + 16 * 16 = 272
    // bytes, so the sum cannot wrap.
    if (sounds > uint32_t(kMaxSounds) || kHeaderBytes + sounds * kSoundHeaderBytes > size || dataStart > size)
        return false;
    for (uint32_t n = 0; n < sounds; ++n)
    {
        const uint8_t* header = image + kHeaderBytes + n * kSoundHeaderBytes;
        BankImageSound& sound = out[n];
        const uint32_t offset = Word(header);
        sound.m_bytes = Word(header + 4);
        std::memcpy(&sound.m_rate, header + 8, sizeof(sound.m_rate));
        sound.m_flags = header[10];
        sound.m_priority = header[11];
        std::memcpy(&sound.m_loop, header + 12, sizeof(sound.m_loop));
        // The sum is taken in 64 bits because three large 32-bit values could wrap and pass. One
        // frame is 2 bytes in mono and 4 in stereo.
        if (sound.m_rate == 0 || uint64_t(dataStart) + offset + sound.m_bytes > size ||
            sound.m_bytes < 2u * uint32_t(sound.Channels()))
            return false;
        sound.m_offset = dataStart + offset;
    }
    // Set last, so a failed parse reports 0 sounds even if some entries of `out` were already
    // filled.
    count = int(sounds);
    return true;
}

bool BankImage::ReadFileCount(const uint8_t* header, uint32_t& count)
{
    count = 0;
    if (header == nullptr || Word(header) != kFileMagic || Word(header + 4) > kMaxFileBanks)
        return false;
    count = Word(header + 4);
    return true;
}

bool BankImage::ReadFileSpan(const uint8_t* header, uint32_t index, uint32_t fileSize, uint32_t& start,
                             uint32_t& end)
{
    uint32_t count = 0;
    if (!ReadFileCount(header, count) || index >= count)
        return false;
    // The last bank's end is the extra offset after the starts: with 509 banks, index 508 reads it
    // at byte 2044, the header's final word.
    start = Word(header + 8 + 4 * index);
    end = Word(header + 12 + 4 * index);
    return end >= start && end <= fileSize;
}
