#pragma once

#include "platform/gl/GlAttachment.h"
#include "platform/gl/GlDeviceLink.h"
#include "platform/graphics/DeviceSurface.h"

#include <cstdint>
#include <memory>

class GlTexture;

/// A surface of the OpenGL device: one level of a 2-D texture, which shares the texture's
/// reference count, or a renderbuffer of its own (depth-stencil surfaces, the back buffer and
/// the device's depth buffer).
class GlSurface final : public DeviceSurface
{
public:
    /// A renderbuffer surface of the description's format (A8R8G8B8, X8R8G8B8 or D24S8), size
    /// and multisampling; null when OpenGL cannot make it.
    static GlSurface* CreateRenderbuffer(std::shared_ptr<GlDeviceLink> link, const SurfaceDesc& desc);

    uint32_t AddRef() override;
    uint32_t Release() override;
    SurfaceDesc GetDesc() const override { return m_desc; }

    /// Gives a renderbuffer surface new storage (the device's own surfaces at Reset). False when
    /// OpenGL cannot make it; the surface then keeps its old storage.
    bool Reallocate(const SurfaceDesc& desc);
    /// Attaches the surface to the framebuffer bound at `framebufferTarget`.
    void Attach(uint32_t framebufferTarget, uint32_t attachment) const;
    /// The image behind the surface, for copies and read-backs.
    GlAttachment GetAttachment() const;
    /// GL_COLOR_ATTACHMENT0 or GL_DEPTH_STENCIL_ATTACHMENT, by format.
    uint32_t GetAttachmentPoint() const;
    bool IsDepthStencil() const;
    bool IsMultisampled() const { return m_desc.m_multisampleType != EMultisampleType_None; }
    /// The texture of a texture level; null for a renderbuffer.
    GlTexture* GetTexture() const { return m_texture; }
    /// The value the stencil of a depth-stencil surface holds at every pixel, when that is known
    /// (a clear of the whole surface set it and no draw since could change it); -1 otherwise.
    int32_t GetKnownStencil() const { return m_knownStencil; }
    void SetKnownStencil(int32_t value) { m_knownStencil = value; }

private:
    friend class GlTexture;
    GlSurface(GlTexture* texture, uint32_t level, const SurfaceDesc& desc)
        : m_texture(texture), m_level(level), m_desc(desc)
    {
    }
    explicit GlSurface(std::shared_ptr<GlDeviceLink> link) : m_link(std::move(link)) {}
    ~GlSurface() override;

    std::shared_ptr<GlDeviceLink> m_link;   ///< renderbuffers only
    GlTexture* m_texture = nullptr;         ///< texture levels only
    uint32_t m_level = 0;
    uint32_t m_renderbuffer = 0;
    SurfaceDesc m_desc;
    int32_t m_knownStencil = -1;
};
