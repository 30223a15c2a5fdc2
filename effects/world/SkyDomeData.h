#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One texture rectangle of the sky data: texture coordinates and the texture's id.
struct SkyRectangle
{
    float m_left = 0.0f;
    float m_top = 0.0f;
    float m_right = 0.0f;
    float m_bottom = 0.0f;
    int32_t m_texture = 0;
};

/// The sky's "SPDT" entry read and checked: the dome's vertex positions (and texture coordinates
/// from version 2), its colour sets, the cloud rectangles and the four rectangles of the sun, the
/// sun glow, the moon and the moon glow.
class SkyDomeData
{
public:
    static constexpr uint32_t kTag = 0x54445053; // "SPDT"
    /// The dome is drawn from one dynamic buffer of at most this many vertices.
    static constexpr int32_t kMaxVertices = 1024;
    static constexpr int32_t kMaxColourSets = 64;
    static constexpr int32_t kMaxClouds = 256;
    static constexpr int32_t kExtraRectangles = 4;
    enum EExtra
    {
        EExtra_Sun = 0,
        EExtra_SunGlow = 1,
        EExtra_Moon = 2,
        EExtra_MoonGlow = 3,
    };

    /// Reads the entry's bytes; false (and nothing held) with the reason when the counts are out of
    /// range or the arrays would pass the entry's end. The rectangles' tops and bottoms are raised
    /// by 1 as they are read.
    bool Read(const uint8_t* data, uint64_t size, uint8_t version, std::string& reason);
    void Clear();
    bool IsLoaded() const { return m_loaded; }

    int32_t GetVertexCount() const { return int32_t(m_positions.size() / 3); }
    int32_t GetColourSetCount() const { return m_setCount; }
    int32_t GetCloudCount() const { return int32_t(m_rectangles.size()) - kExtraRectangles; }
    uint8_t GetVersion() const { return m_version; }
    const float* GetPosition(int32_t vertex) const { return &m_positions[size_t(vertex) * 3]; }
    /// The colour of a vertex in a set; a set outside the data answers set 0.
    const float* GetColour(int32_t set, int32_t vertex) const;
    const SkyRectangle& GetCloudRectangle(int32_t index) const { return m_rectangles[size_t(index)]; }
    const SkyRectangle& GetExtra(EExtra which) const { return m_rectangles[size_t(GetCloudCount() + which)]; }

private:
    bool m_loaded = false;
    uint8_t m_version = 0;
    int32_t m_setCount = 0;
    std::vector<float> m_positions;
    std::vector<float> m_uvs;
    std::vector<float> m_colours;
    std::vector<SkyRectangle> m_rectangles;
};
