/*
 * Copies, resolves and reads back colour images through two framebuffers, one for reading and one
 * for drawing, whose attachments are replaced on each use. Initialise must come before Blit or
 * Read, with the context current. Blit and Read share one resolve renderbuffer for multisampled
 * sources, so its contents last only until the next resolve.
 */
#include "platform/gl/GlBlitter.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace
{
constexpr size_t kBytesPerPixel = 4;

void Attach(GLenum framebufferTarget, const GlAttachment& attachment)
{
    const GLenum point = attachment.m_depthStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
    if (attachment.m_renderbuffer)
        glFramebufferRenderbuffer(framebufferTarget, point, GL_RENDERBUFFER, attachment.m_name);
    else
        glFramebufferTexture2D(framebufferTarget, point, GL_TEXTURE_2D, attachment.m_name, GLint(attachment.m_level));
}

// The right and bottom edges are exclusive, so {0, 0, 4, 4} fits a 4 by 4 image. Empty and
// reversed rectangles are refused. The left and top are checked first, which keeps right and
// bottom positive when they are cast to unsigned.
bool InsideImage(const DeviceRect& rect, const GlAttachment& image)
{
    return rect.m_left >= 0 && rect.m_top >= 0 && rect.m_right > rect.m_left && rect.m_bottom > rect.m_top &&
           uint32_t(rect.m_right) <= image.m_width && uint32_t(rect.m_bottom) <= image.m_height;
}
} // namespace

void GlBlitter::Initialise()
{
    glGenFramebuffers(1, &m_readFramebuffer);
    glGenFramebuffers(1, &m_drawFramebuffer);
}

void GlBlitter::Shutdown()
{
    if (m_readFramebuffer != 0)
        glDeleteFramebuffers(1, &m_readFramebuffer);
    if (m_drawFramebuffer != 0)
        glDeleteFramebuffers(1, &m_drawFramebuffer);
    if (m_resolveRenderbuffer != 0)
        glDeleteRenderbuffers(1, &m_resolveRenderbuffer);
    // Zeroed names make a second Shutdown harmless, and zeroed sizes keep a later resolve target
    // from starting at the old dimensions.
    m_readFramebuffer = m_drawFramebuffer = m_resolveRenderbuffer = 0;
    m_resolveWidth = m_resolveHeight = 0;
}

GlAttachment GlBlitter::ResolveTarget(uint32_t width, uint32_t height)
{
    // The renderbuffer only grows, each side by itself: 100 by 50 followed by 60 by 80 makes it
    // 100 by 80. New storage loses the old pixels, so callers resolve into it after this call, not
    // before.
    if (m_resolveRenderbuffer == 0 || width > m_resolveWidth || height > m_resolveHeight)
    {
        if (m_resolveRenderbuffer == 0)
            glGenRenderbuffers(1, &m_resolveRenderbuffer);
        m_resolveWidth = std::max(width, m_resolveWidth);
        m_resolveHeight = std::max(height, m_resolveHeight);
        glBindRenderbuffer(GL_RENDERBUFFER, m_resolveRenderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(m_resolveWidth), GLsizei(m_resolveHeight));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    GlAttachment target;
    target.m_name = m_resolveRenderbuffer;
    target.m_renderbuffer = true;
    // This is the allocated size, which may exceed the one asked for; callers must keep to their
    // own rectangle.
    target.m_width = m_resolveWidth;
    target.m_height = m_resolveHeight;
    return target;
}

bool GlBlitter::Blit(const GlAttachment& source, const DeviceRect& sourceRect, const GlAttachment& destination,
                     const DeviceRect& destinationRect)
{
    if (source.m_depthStencil || destination.m_depthStencil || destination.m_multisampled ||
        !InsideImage(sourceRect, source) || !InsideImage(destinationRect, destination))
    {
        return false;
    }
    const bool sameSize = sourceRect.GetWidth() == destinationRect.GetWidth() &&
                          sourceRect.GetHeight() == destinationRect.GetHeight();
    if (source.m_multisampled && !sameSize)
    {
        // Resolve the rectangle alone, then scale from the single-sample copy.
        const GlAttachment resolved = ResolveTarget(uint32_t(sourceRect.GetWidth()), uint32_t(sourceRect.GetHeight()));
        const DeviceRect resolvedRect{0, 0, sourceRect.GetWidth(), sourceRect.GetHeight()};
        // The recursion goes one level deep: the first call has equal sizes and the second a
        // single-sample source, so neither comes back here. A 64 by 64 source drawn at 128 by 128
        // is resolved at 64 by 64, then scaled.
        return Blit(source, sourceRect, resolved, resolvedRect) &&
               Blit(resolved, resolvedRect, destination, destinationRect);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    Attach(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFramebuffer);
    Attach(GL_DRAW_FRAMEBUFFER, destination);
    // Completeness depends on what is attached, so it is checked after both attachments. A failure
    // here still leaves the two framebuffers bound.
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE ||
        glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        return false;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(sourceRect.m_left, sourceRect.m_top, sourceRect.m_right, sourceRect.m_bottom,
                      destinationRect.m_left, destinationRect.m_top, destinationRect.m_right, destinationRect.m_bottom,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return true;
}

bool GlBlitter::Read(const GlAttachment& source, PresentedFrame& image)
{
    if (source.m_depthStencil || source.m_width == 0 || source.m_height == 0)
    {
        return false;
    }
    const DeviceRect whole{0, 0, int32_t(source.m_width), int32_t(source.m_height)};
    GlAttachment readable = source;
    if (source.m_multisampled)
    {
        // glReadPixels cannot read a multisampled framebuffer, so the pixels come from a resolved
        // copy.
        readable = ResolveTarget(source.m_width, source.m_height);
        if (!Blit(source, whole, readable, whole))
        {
            return false;
        }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    Attach(GL_READ_FRAMEBUFFER, readable);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        return false;
    }
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The size comes from the source, not from `readable`, whose renderbuffer may be larger after
    // an earlier resolve.
    image.m_width = source.m_width;
    image.m_height = source.m_height;
    // Four bytes a pixel make each row a multiple of 4, so OpenGL's default pack alignment adds no
    // padding: a width of 3 gives 12-byte rows.
    image.m_rgba.assign(size_t(source.m_width) * source.m_height * kBytesPerPixel, 0);
    glReadPixels(0, 0, GLsizei(source.m_width), GLsizei(source.m_height), GL_RGBA, GL_UNSIGNED_BYTE,
                 image.m_rgba.data());
    return true;
}
