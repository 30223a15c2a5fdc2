/*
 * Checks a sky entry against its size and copies it into float arrays and rectangles. Read takes
 * three counts, works out the length they imply and, only when that fits, copies positions,
 * texture coordinates, colours and rectangles in that order. A failed Read leaves the object
 * cleared, so IsLoaded must be true before the element getters are used.
 */
#include "effects/world/SkyDomeData.h"

#include <cstring>

namespace
{
constexpr uint64_t kWordBytes = 4;
constexpr uint64_t kRectangleWords = 5;
} // namespace

void SkyDomeData::Clear()
{
    m_loaded = false;
    m_version = 0;
    m_setCount = 0;
    m_positions.clear();
    m_uvs.clear();
    m_colours.clear();
    m_rectangles.clear();
}

bool SkyDomeData::Read(const uint8_t* data, uint64_t size, uint8_t version, std::string& reason)
{
    Clear();
    if (data == nullptr || size < 3 * kWordBytes)
    {
        reason = "the entry is shorter than its three counts";
        return false;
    }
    int32_t counts[3];
    std::memcpy(counts, data, sizeof(counts));
    const int32_t v = counts[0];
    const int32_t s = counts[1];
    const int32_t c = counts[2];
    // Bounds the counts before they are multiplied, which also rules out negative ones.
    if (v < 3 || v > kMaxVertices || s < 1 || s > kMaxColourSets || c < 1 || c > kMaxClouds)
    {
        reason = "counts out of range (vertices " + std::to_string(v) + ", colour sets " + std::to_string(s) +
                 ", clouds " + std::to_string(c) + ")";
        return false;
    }
    const uint64_t uvWords = version > 1 ? uint64_t(v) * 2 : 0;
    // For 3 vertices, 1 set and 1 cloud in version 2 this is 3 + 9 + 6 + 9 + 25 = 52 words, or 208
    // bytes.
    const uint64_t words = 3 + uint64_t(v) * 3 + uvWords + uint64_t(s) * uint64_t(v) * 3 +
                           (uint64_t(c) + kExtraRectangles) * kRectangleWords;
    if (words * kWordBytes > size)
    {
        reason = "its arrays pass the entry's end (" + std::to_string(words * kWordBytes) + " bytes of " +
                 std::to_string(size) + ")";
        return false;
    }
    const uint8_t* at = data + 3 * kWordBytes;
    auto take = [&at](std::vector<float>& out, uint64_t count) {
        out.resize(count);
        if (count > 0)
            std::memcpy(out.data(), at, count * kWordBytes);
        at += count * kWordBytes;
    };
    take(m_positions, uint64_t(v) * 3);
    take(m_uvs, uvWords);
    take(m_colours, uint64_t(s) * uint64_t(v) * 3);
    m_rectangles.resize(size_t(c) + kExtraRectangles);
    for (SkyRectangle& rectangle : m_rectangles)
    {
        // Fills four floats in one copy, so m_left to m_bottom must stay adjacent and in this
        // order.
        std::memcpy(&rectangle.m_left, at, 4 * kWordBytes);
        std::memcpy(&rectangle.m_texture, at + 4 * kWordBytes, kWordBytes);
        rectangle.m_top += 1.0f;
        rectangle.m_bottom += 1.0f;
        at += kRectangleWords * kWordBytes;
    }
    m_setCount = s;
    m_version = version;
    m_loaded = true;
    return true;
}

const float* SkyDomeData::GetColour(int32_t set, int32_t vertex) const
{
    // Only the set is corrected; the vertex must be below GetVertexCount.
    if (set < 0 || set >= m_setCount)
        set = 0;
    return &m_colours[(size_t(set) * size_t(GetVertexCount()) + size_t(vertex)) * 3];
}
