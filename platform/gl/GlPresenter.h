#pragma once

#include "platform/gl/GlAttachment.h"
#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>
#include <string>

class GlBlitter;

/// Where the picture goes in a window, in window pixels from the bottom-left corner.
struct GlPresentArea
{
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
};

/// The largest area of the picture's shape that the window holds, centred: where the shapes
/// differ, bars of equal width stay on two opposite sides.
GlPresentArea FitPresentArea(uint32_t pictureWidth, uint32_t pictureHeight, int windowWidth, int windowHeight);

/// Shows the back buffer: the picture is copied (and resolved, when multisampled) into a
/// texture that keeps the last presented frame, which a pass draws upside down into the window
/// through the 256-entry gamma ramp, scaled to the window's size with its shape kept (black bars
/// fill the rest).
class GlPresenter
{
public:
    GlPresenter() = default;
    ~GlPresenter() = default;
    GlPresenter(const GlPresenter&) = delete;
    GlPresenter& operator=(const GlPresenter&) = delete;

    /// Makes the present program, the ramp (identity) and the vertex array; false with the
    /// reason in `error`.
    [[nodiscard]] bool Initialise(std::string& error);
    /// Deletes the OpenGL objects; the context must still be current.
    void Shutdown();
    /// Gives the kept frame the back buffer's size; it holds no frame until the next Present.
    void Resize(uint32_t width, uint32_t height);

    void SetGammaRamp(const GammaRamp& ramp);
    /// Draws the back buffer into the window's framebuffer (the caller swaps). When `window` is
    /// given, the window's pixels are read back into it, top row first, before the swap.
    bool Present(GlBlitter& blitter, const GlAttachment& backBuffer, int windowWidth, int windowHeight,
                 PresentedFrame* window);
    /// The frame the last Present showed, before the gamma ramp.
    [[nodiscard]] bool ReadPresentedFrame(GlBlitter& blitter, PresentedFrame& frame);

private:
    GlAttachment PresentedImage() const;

    uint32_t m_program = 0;
    int32_t m_areaUniform = -1;
    uint32_t m_gammaTexture = 0;
    uint32_t m_presentedTexture = 0;
    uint32_t m_vertexArray = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_hasFrame = false;
};
