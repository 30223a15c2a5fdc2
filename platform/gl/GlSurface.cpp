/*
 * Backs a drawing surface with one of two images: a level of a GlTexture, or a renderbuffer the
 * surface owns. Whether m_texture is set picks the path; when it is, reference counting and
 * attachment go to the texture. Renderbuffer surfaces get their storage through Reallocate, both
 * at creation and later, and delete it themselves. The OpenGL calls need the device's context to
 * be current.
 */
#include "platform/gl/GlSurface.h"

#include "platform/gl/GlTexture.h"

#include <epoxy/gl.h>

namespace
{
/// The renderbuffer format of a surface format; 0 for formats a renderbuffer cannot have.
GLenum RenderbufferFormat(EFormat format)
{
    switch (format)
    {
    case EFormat_A8R8G8B8:
    case EFormat_X8R8G8B8:
        return GL_RGBA8;
    case EFormat_D24S8:
        return GL_DEPTH24_STENCIL8;
    default:
        return 0;
    }
}

/// Makes storage for a renderbuffer; 0 when OpenGL refuses.
GLuint MakeRenderbuffer(const SurfaceDesc& desc)
{
    const GLenum format = RenderbufferFormat(desc.m_format);
    if (format == 0 || desc.m_width == 0 || desc.m_height == 0)
    {
        return 0;
    }
    // Old errors are drained first, since the check after the allocation would otherwise blame
    // this renderbuffer for an earlier call's failure.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    // The enumerator's number serves as the sample count, so a value of 4 asks for 4 samples;
    // anything below EMultisampleType_2Samples asks for 0, which gives single-sampled storage.
    const GLsizei samples = desc.m_multisampleType >= EMultisampleType_2Samples ? GLsizei(desc.m_multisampleType) : 0;
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, GLsizei(desc.m_width), GLsizei(desc.m_height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glGetError() != GL_NO_ERROR)
    {
        glDeleteRenderbuffers(1, &name);
        return 0;
    }
    return name;
}
} // namespace

GlSurface* GlSurface::CreateRenderbuffer(std::shared_ptr<GlDeviceLink> link, const SurfaceDesc& desc)
{
    GlSurface* surface = new GlSurface(std::move(link));
    if (!surface->Reallocate(desc))
    {
        surface->Release();
        return nullptr;
    }
    return surface;
}

GlSurface::~GlSurface()
{
    // The name must be tested first: a texture level has a null m_link, and its m_renderbuffer
    // stays 0, so the link is not read.
    if (m_renderbuffer != 0 && m_link->m_alive)
    {
        glDeleteRenderbuffers(1, &m_renderbuffer);
    }
}

uint32_t GlSurface::AddRef()
{
    return m_texture != nullptr ? m_texture->AddRef() : DeviceSurface::AddRef();
}

uint32_t GlSurface::Release()
{
    return m_texture != nullptr ? m_texture->Release() : DeviceSurface::Release();
}

bool GlSurface::Reallocate(const SurfaceDesc& desc)
{
    m_knownStencil = -1;
    if (m_texture != nullptr)
    {
        return false;
    }
    // The new storage is made before the old is deleted, so a failure here leaves m_renderbuffer
    // and m_desc as they were.
    const GLuint name = MakeRenderbuffer(desc);
    if (name == 0)
    {
        return false;
    }
    if (m_renderbuffer != 0)
    {
        glDeleteRenderbuffers(1, &m_renderbuffer);
    }
    m_renderbuffer = name;
    m_desc = desc;
    m_desc.m_type = EResourceType_Surface;
    return true;
}

void GlSurface::Attach(uint32_t framebufferTarget, uint32_t attachment) const
{
    if (m_texture != nullptr)
    {
        glFramebufferTexture2D(framebufferTarget, attachment, GL_TEXTURE_2D, m_texture->GetName(), GLint(m_level));
    }
    else
    {
        glFramebufferRenderbuffer(framebufferTarget, attachment, GL_RENDERBUFFER, m_renderbuffer);
    }
}

GlAttachment GlSurface::GetAttachment() const
{
    GlAttachment attachment;
    attachment.m_name = m_texture != nullptr ? m_texture->GetName() : m_renderbuffer;
    attachment.m_renderbuffer = m_texture == nullptr;
    attachment.m_level = m_level;
    attachment.m_depthStencil = IsDepthStencil();
    attachment.m_multisampled = IsMultisampled();
    attachment.m_width = m_desc.m_width;
    attachment.m_height = m_desc.m_height;
    return attachment;
}

uint32_t GlSurface::GetAttachmentPoint() const
{
    return IsDepthStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
}

bool GlSurface::IsDepthStencil() const
{
    return IsDepthFormat(m_desc.m_format);
}
