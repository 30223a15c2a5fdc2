/*
 * Shows the finished back buffer in the window. Present copies it into a texture of the same size,
 * then draws that texture through the gamma ramp, scaled to fit with black bars where the shapes
 * differ. Initialise must come first, since it makes the textures, and Resize must give the copy
 * its size before Present can succeed. The copy outlives the draw, so ReadPresentedFrame can
 * return the picture as it was before the gamma ramp.
 */
#include "platform/gl/GlPresenter.h"

#include "platform/gl/GlBlitter.h"
#include "platform/gl/GlProgram.h"
#include "platform/gl/GlShaderSources.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr GLint kBackBufferUnit = 0;
constexpr GLint kGammaUnit = 1;
constexpr uint32_t kRampChannels = 3;
constexpr uint16_t kIdentityStep = 257;   ///< 255 * 257 = 65535
constexpr size_t kBytesPerPixel = 4;
constexpr GLsizei kPresentVertices = 3;
} // namespace

// Finds the largest centred area with the picture's shape. A 640x480 picture in a 1920x1080 window
// compares 1920 * 480 = 921600 with 1080 * 640 = 691200; the window is wider, so the width becomes
// 1440 and x 240. A 1280x720 picture in a 1024x768 window gets height 576 and y 96.
GlPresentArea FitPresentArea(uint32_t pictureWidth, uint32_t pictureHeight, int windowWidth, int windowHeight)
{
    GlPresentArea area{0, 0, windowWidth, windowHeight};
    // An empty picture or window gets the whole window back, which also keeps the divisions below
    // from dividing by zero.
    if (pictureWidth == 0 || pictureHeight == 0 || windowWidth <= 0 || windowHeight <= 0)
    {
        return area;
    }
    // Compared in whole numbers, so that equal shapes fill the window exactly.
    const uint64_t wideness = uint64_t(windowWidth) * pictureHeight;
    const uint64_t tallness = uint64_t(windowHeight) * pictureWidth;
    if (wideness > tallness)
    {
        // Adding half the divisor rounds to the nearest pixel instead of down.
        area.m_width = int((uint64_t(windowHeight) * pictureWidth + pictureHeight / 2) / pictureHeight);
        area.m_x = (windowWidth - area.m_width) / 2;
    }
    else if (wideness < tallness)
    {
        area.m_height = int((uint64_t(windowWidth) * pictureHeight + pictureWidth / 2) / pictureWidth);
        area.m_y = (windowHeight - area.m_height) / 2;
    }
    return area;
}

bool GlPresenter::Initialise(std::string& error)
{
    m_program = LinkGlProgram(GlPresentShaderSource(EGlShaderStage_Vertex),
                              GlPresentShaderSource(EGlShaderStage_Fragment), error);
    if (m_program == 0)
    {
        return false;
    }
    // Uniforms are written to the program in use, so it is bound first. The texture units never
    // change, so they are set only here.
    glUseProgram(m_program);
    glUniform1i(glGetUniformLocation(m_program, "u_BackBuffer"), kBackBufferUnit);
    glUniform1i(glGetUniformLocation(m_program, "u_GammaRamp"), kGammaUnit);
    m_areaUniform = glGetUniformLocation(m_program, "u_Area");
    glUseProgram(0);

    glGenVertexArrays(1, &m_vertexArray);
    glGenTextures(1, &m_gammaTexture);
    glGenTextures(1, &m_presentedTexture);
    glActiveTexture(GL_TEXTURE0 + kGammaUnit);
    glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
    // Nearest filtering returns ramp entries as stored, without blending neighbours.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    GammaRamp identity;
    for (uint32_t i = 0; i < kGammaRampEntries; ++i)
    {
        // Makes a ramp that changes nothing: entry 128 becomes 32896, and 32896 / 65535 equals 128
        // / 255.
        identity.m_red[i] = identity.m_green[i] = identity.m_blue[i] = uint16_t(i * kIdentityStep);
    }
    SetGammaRamp(identity);
    return true;
}

void GlPresenter::Shutdown()
{
    DeleteGlProgram(m_program);
    if (m_vertexArray != 0)
        glDeleteVertexArrays(1, &m_vertexArray);
    if (m_gammaTexture != 0)
        glDeleteTextures(1, &m_gammaTexture);
    if (m_presentedTexture != 0)
        glDeleteTextures(1, &m_presentedTexture);
    // Zeroed names keep a repeated call from deleting the vertex array and textures again.
    m_program = m_vertexArray = m_gammaTexture = m_presentedTexture = 0;
    m_hasFrame = false;
}

// Drops the last picture: the new storage has undefined contents, so m_hasFrame stays false until
// the next successful Present.
void GlPresenter::Resize(uint32_t width, uint32_t height)
{
    m_width = width;
    m_height = height;
    m_hasFrame = false;
    glActiveTexture(GL_TEXTURE0 + kBackBufferUnit);
    glBindTexture(GL_TEXTURE_2D, m_presentedTexture);
    // Linear filtering scales the picture to a window of another size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Without clamping, linear filtering at the border would mix in texels from the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Packs the three separate channels into one row of 16-bit RGB texels, entry i starting at 3 * i,
// so entry 2 fills 6, 7 and 8. It shows from the next Present on.
void GlPresenter::SetGammaRamp(const GammaRamp& ramp)
{
    std::vector<uint16_t> texels(kGammaRampEntries * kRampChannels);
    for (uint32_t i = 0; i < kGammaRampEntries; ++i)
    {
        texels[i * kRampChannels + 0] = ramp.m_red[i];
        texels[i * kRampChannels + 1] = ramp.m_green[i];
        texels[i * kRampChannels + 2] = ramp.m_blue[i];
    }
    glActiveTexture(GL_TEXTURE0 + kGammaUnit);
    glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, GLsizei(kGammaRampEntries), 1, 0, GL_RGB, GL_UNSIGNED_SHORT,
                 texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

GlAttachment GlPresenter::PresentedImage() const
{
    GlAttachment image;
    image.m_name = m_presentedTexture;
    image.m_width = m_width;
    image.m_height = m_height;
    return image;
}

// Returns false, with nothing drawn to the window, when the back buffer's size differs from the
// last Resize or the copy fails. The OpenGL state set for the draw is not put back afterwards.
// Swapping is left to the caller.
bool GlPresenter::Present(GlBlitter& blitter, const GlAttachment& backBuffer, int windowWidth, int windowHeight,
                          PresentedFrame* window)
{
    const DeviceRect whole{0, 0, int32_t(m_width), int32_t(m_height)};
    if (backBuffer.m_width != m_width || backBuffer.m_height != m_height ||
        !blitter.Blit(backBuffer, whole, PresentedImage(), whole))
    {
        return false;
    }
    m_hasFrame = true;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The scissor test and the colour mask also limit glClear, so both are reset before the bars
    // are cleared. The viewport does not limit it, so the clear covers the whole window.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CLIP_DISTANCE0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GlPresentArea area = FitPresentArea(m_width, m_height, windowWidth, windowHeight);
    if (area.m_width != windowWidth || area.m_height != windowHeight)
    {
        // The bars.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(area.m_x, area.m_y, area.m_width, area.m_height);
    }
    glUseProgram(m_program);
    glUniform4f(m_areaUniform, float(area.m_x), float(area.m_y), float(area.m_width), float(area.m_height));
    glActiveTexture(GL_TEXTURE0 + kBackBufferUnit);
    glBindTexture(GL_TEXTURE_2D, m_presentedTexture);
    // A bound sampler object would override the texture's own filter and wrap settings; 0 lets
    // those apply.
    glBindSampler(kBackBufferUnit, 0);
    glActiveTexture(GL_TEXTURE0 + kGammaUnit);
    glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
    glBindSampler(kGammaUnit, 0);
    glBindVertexArray(m_vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, kPresentVertices);

    if (window != nullptr)
    {
        // The window's rows run bottom first.
        window->m_width = uint32_t(windowWidth);
        window->m_height = uint32_t(windowHeight);
        std::vector<uint8_t> rows(size_t(windowWidth) * windowHeight * kBytesPerPixel);
        // Read before the swap, after which the back buffer's contents are undefined. Four-byte
        // pixels keep each row a multiple of 4 bytes, so the default pack alignment adds no
        // padding.
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, windowWidth, windowHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        window->m_rgba.resize(rows.size());
        const size_t rowBytes = size_t(windowWidth) * kBytesPerPixel;
        for (int y = 0; y < windowHeight; ++y)
        {
            // Turns the rows over: with a height of 3, output row 0 comes from row 2 and row 2
            // from row 0.
            std::copy_n(rows.begin() + ptrdiff_t(size_t(windowHeight - 1 - y) * rowBytes), rowBytes,
                        window->m_rgba.begin() + ptrdiff_t(size_t(y) * rowBytes));
        }
    }
    return true;
}

// Without a picture since the last Resize this answers false and leaves `frame` untouched.
bool GlPresenter::ReadPresentedFrame(GlBlitter& blitter, PresentedFrame& frame)
{
    return m_hasFrame && blitter.Read(PresentedImage(), frame);
}
