/*
 * Paints two small pictures and wraps them as PNG files in memory, without a compression library.
 * Each builder hands a sky and a ground colour to EraPicture, which fills an RGB buffer and passes
 * it to EncodePng. That puts the rows into a zlib stream of stored blocks and frames it in
 * checksummed chunks. No state is kept between calls, and both builders always return true and
 * leave the error text alone.
 */
#include "tools/content/DemoSavePictures.h"

#include <algorithm>
#include <array>

namespace
{
// Inverting on entry and exit lets an earlier result be passed as crc to carry on over further
// bytes.
uint32_t Crc32(const uint8_t* bytes, size_t length, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= bytes[i];
        // The bracketed subtraction gives all ones when the low bit is set and zero otherwise, so
        // the polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    // The length counts the data alone, but the checksum also covers the type, hence the joined
    // buffer.
    PutBigEndian(out, uint32_t(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBigEndian(out, Crc32(typed.data(), typed.size()));
}

/// A zlib stream of stored deflate blocks.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    // Running the body before the test gives empty input its one final block.
    do
    {
        // A stored block holds its length in 16 bits. A 64 by 48 picture makes 48 * 193 = 9264
        // bytes and fits in one block.
        const size_t length = std::min<size_t>(65535, raw.size() - at);
        out.push_back(at + length == raw.size() ? 1 : 0);
        out.push_back(uint8_t(length));
        out.push_back(uint8_t(length >> 8));
        out.push_back(uint8_t(~length));
        out.push_back(uint8_t(~length >> 8));
        out.insert(out.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + length));
        at += length;
    } while (at < raw.size());
    // The Adler-32 sum covers the raw bytes, not the block headers, and is stored high byte first,
    // unlike the block lengths.
    uint32_t a = 1;
    uint32_t b = 0;
    for (const uint8_t byte : raw)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(out, (b << 16) | a);
    return out;
}

std::vector<uint8_t> EraPicture(const std::array<uint8_t, 3>& sky, const std::array<uint8_t, 3>& ground)
{
    using DemoSavePictures::kHeight;
    using DemoSavePictures::kWidth;
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const bool lower = y >= kHeight * 2 / 3;
            const std::array<uint8_t, 3>& colour = lower ? ground : sky;
            // The ground starts at row 32 as a checkerboard of 8-pixel squares, every other one 16
            // darker; the sky darkens by 2 a row, reaching 62 at row 31.
            const int shade = lower ? int((x / 8 + y / 8) % 2) * 16 : int(y) * 2;
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * kWidth + x) * 3 + size_t(c)] = uint8_t(std::max(0, int(colour[size_t(c)]) - shade));
        }
    return DemoSavePictures::EncodePng(kWidth, kHeight, rgb);
}
} // namespace

namespace DemoSavePictures
{
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, no interlace
    PutChunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < height; ++y)
    {
        raw.push_back(0); // no filter
        // The buffer must hold width * height * 3 bytes, top row first, with no padding between
        // rows.
        const auto row = rgb.begin() + std::ptrdiff_t(size_t(y) * width * 3);
        raw.insert(raw.end(), row, row + std::ptrdiff_t(width * 3));
    }
    PutChunk(out, "IDAT", StoredZlib(raw));
    PutChunk(out, "IEND", {});
    return out;
}

bool BuildNowPicture(std::vector<uint8_t>& out, std::string& /*error*/)
{
    out = EraPicture({120, 170, 230}, {90, 95, 105});
    return true;
}

bool BuildThenPicture(std::vector<uint8_t>& out, std::string& /*error*/)
{
    out = EraPicture({225, 190, 140}, {120, 90, 60});
    return true;
}
} // namespace DemoSavePictures
