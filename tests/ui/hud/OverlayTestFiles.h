#pragma once

// Overlay files made for the tests with the builder's writer, and a recorder of the quads the
// overlays draw.
#include "render/services/DrawRequest.h"
#include "tools/content/OverlayFileWriter.h"
#include "ui/hud/OverlayQuad.h"

#include <cstring>
#include <vector>

inline OverlayItemSource OverlaySprite(int16_t id, int16_t group = 0)
{
    OverlayItemSource item;
    item.m_kind = 1;
    item.m_id = id;
    item.m_group = group;
    item.m_width = 64.0f;
    item.m_height = 32.0f;
    item.m_pixelWidth = 64.0f;
    item.m_pixelHeight = 32.0f;
    item.m_colour[3] = 0.8f;
    return item;
}

inline OverlayItemSource OverlayText(int16_t id, int16_t group = 0)
{
    OverlayItemSource item;
    item.m_kind = 2;
    item.m_id = id;
    item.m_group = group;
    item.m_wrapWidth = 320.0f;
    item.m_stringId = 1;
    return item;
}

/// The file's bytes with a float written at a byte offset.
inline void PutFloat(std::vector<uint8_t>& bytes, size_t offset, float value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

inline void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

/// One drawn quad: its texture and the colour and position of its top-left corner.
struct DrawnOverlayQuad
{
    uint32_t m_texture = 0;
    SpriteCorner m_corners[4];
};

/// Records the overlay quads drawn while it lives.
class OverlayQuadRecorder final : public OverlayQuadObserver
{
public:
    OverlayQuadRecorder() : m_previous(SetOverlayQuadObserver(this)) {}
    ~OverlayQuadRecorder() override { SetOverlayQuadObserver(m_previous); }
    OverlayQuadRecorder(const OverlayQuadRecorder&) = delete;
    OverlayQuadRecorder& operator=(const OverlayQuadRecorder&) = delete;

    void OnOverlayQuad(uint32_t textureHandle, const SpriteCorner* corners) override
    {
        DrawnOverlayQuad quad;
        quad.m_texture = textureHandle;
        std::copy(corners, corners + 4, quad.m_corners);
        m_quads.push_back(quad);
    }

    /// The alpha (0..1) of the quad's top-left corner.
    static float Alpha(const DrawnOverlayQuad& quad) { return quad.m_corners[0].m_colour.w / 255.0f; }

    std::vector<DrawnOverlayQuad> m_quads;

private:
    OverlayQuadObserver* m_previous;
};
