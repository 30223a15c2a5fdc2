/*
 * Puts a Direct3D-style draw interface on top of OpenGL. Binding setters hold references and raise
 * dirty flags, and a draw call turns those flags into OpenGL calls. Both draw methods check their
 * arguments and then go through PrepareDraw, which settles targets, program, states, textures and
 * vertex input in that order. Clear shares BindFramebuffer with the draws and marks the write
 * masks it opened as dirty. Initialise has to run before the first draw or clear, and work that
 * binds other OpenGL objects in between has to be followed by InvalidateBindings, because the
 * cached bindings are otherwise taken as true.
 */
#include "platform/gl/GlDrawContext.h"

#include "platform/gl/GlIndexBuffer.h"
#include "platform/gl/GlStateTables.h"
#include "platform/gl/GlSurface.h"
#include "platform/gl/GlTexture.h"
#include "platform/gl/GlVertexBuffer.h"
#include "platform/gl/GlVertexDeclaration.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace
{
constexpr float kColourScale = 1.0f / 255.0f;
constexpr uint32_t kStencilBits = 0xFF;
constexpr uint32_t kIndex16Bytes = 2;
constexpr uint32_t kIndex32Bytes = 4;

/// Replaces a held reference by another (either may be null).
template <class T>
void Rebind(T*& slot, T* object)
{
    // The new object gains its reference before the old one loses its own, so passing the object
    // already held cannot drop its last reference halfway.
    if (object != nullptr)
    {
        object->AddRef();
    }
    if (slot != nullptr)
    {
        slot->Release();
    }
    slot = object;
}

GLboolean GlBool(bool value)
{
    return value ? GL_TRUE : GL_FALSE;
}
} // namespace

GlDrawContext::GlDrawContext(std::shared_ptr<GlDeviceLink> link, bool clipControl)
    : m_link(std::move(link)), m_clipControl(clipControl)
{
    m_shadow.ResetToDefaults(false);
    // The third component depends only on clip control and is set once here; SetViewport later
    // writes just the first two.
    m_fixedState.m_pixelOffset[2] = m_clipControl ? 0.0f : 1.0f;
}

GlDrawContext::~GlDrawContext()
{
    // Running after an explicit Shutdown does no harm: the references are null and the OpenGL
    // names 0 by then.
    Shutdown();
}

void GlDrawContext::Initialise(bool autoDepthStencil)
{
    glGenFramebuffers(1, &m_framebuffer);
    glGenVertexArrays(1, &m_vertexArray);
    glGenBuffers(1, &m_fixedStateBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, m_fixedStateBuffer);
    // Allocates the block at its full size, which ApplyFixedState relies on when it overwrites the
    // contents with glBufferSubData.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(GlFixedState), &m_fixedState, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    // A declaration without a colour reads white, as fixed-function pipelines did.
    glVertexAttrib4f(EGlAttributeLocation_Colour0, 1.0f, 1.0f, 1.0f, 1.0f);
    // Comes last so that every cached binding starts as unknown and the first draw sends the
    // complete state.
    ResetStatesAndBindings(autoDepthStencil);
}

void GlDrawContext::Shutdown()
{
    // References are dropped whether or not the device's context still exists; only the deletion
    // of OpenGL names further down depends on m_alive.
    for (GlTexture*& texture : m_textures)
    {
        Rebind<GlTexture>(texture, nullptr);
    }
    for (Stream& stream : m_streams)
    {
        Rebind<GlVertexBuffer>(stream.m_buffer, nullptr);
    }
    Rebind<GlIndexBuffer>(m_indices, nullptr);
    Rebind<GlVertexDeclaration>(m_declaration, nullptr);
    Rebind<GlSurface>(m_renderTarget, nullptr);
    Rebind<GlSurface>(m_depthStencil, nullptr);
    m_boundSamplers.fill(kUnknownSampler);
    m_vertexArrayBound = false;
    if (m_link->m_alive)
    {
        m_samplers.Clear();
        if (m_framebuffer != 0)
            glDeleteFramebuffers(1, &m_framebuffer);
        if (m_vertexArray != 0)
            glDeleteVertexArrays(1, &m_vertexArray);
        if (m_fixedStateBuffer != 0)
            glDeleteBuffers(1, &m_fixedStateBuffer);
    }
    // Zeroed even when the context is gone and nothing was deleted, so a second Shutdown finds no
    // names to delete.
    m_framebuffer = 0;
    m_vertexArray = 0;
    m_fixedStateBuffer = 0;
}

// ---- States ----

DeviceResult GlDrawContext::SetRenderState(ERenderState state, uint32_t value)
{
    // The shadow decides whether the state is acceptable; a refusal becomes an InvalidCall and no
    // OpenGL call is made either way.
    return m_shadow.SetRenderState(state, value) ? kDeviceOk : kDeviceInvalidCall;
}

DeviceResult GlDrawContext::SetSamplerState(uint32_t sampler, ESamplerState state, uint32_t value)
{
    return m_shadow.SetSamplerState(sampler, state, value) ? kDeviceOk : kDeviceInvalidCall;
}

DeviceResult GlDrawContext::SetTextureStageState(uint32_t stage, ETextureStageState state, uint32_t value)
{
    return m_shadow.SetTextureStageState(stage, state, value) ? kDeviceOk : kDeviceInvalidCall;
}

DeviceResult GlDrawContext::SetTexture(uint32_t stage, DeviceTexture* texture)
{
    if (stage >= m_textures.size())
    {
        return kDeviceInvalidCall;
    }
    // The cast is unchecked: the texture must be one of the OpenGL device's own. The same holds
    // for the buffers and declarations passed to the other setters.
    GlTexture* glTexture = static_cast<GlTexture*>(texture);
    if (m_textures[stage] != glTexture)
    {
        Rebind(m_textures[stage], glTexture);
        // One bit per unit, so stage 3 sets 0x8. BindTexturesAndSamplers visits the marked units
        // at the next draw and clears the bits.
        m_dirtyTextures |= 1u << stage;
    }
    return kDeviceOk;
}

// ---- Vertex input ----

DeviceResult GlDrawContext::SetStreamSource(uint32_t stream, DeviceVertexBuffer* buffer, uint32_t offset,
                                            uint32_t stride)
{
    if (stream >= kStreamCount)
    {
        return kDeviceInvalidCall;
    }
    Stream& slot = m_streams[stream];
    GlVertexBuffer* const glBuffer = static_cast<GlVertexBuffer*>(buffer);
    // Setting the same buffer with the same offset and stride leaves the vertex input clean, which
    // spares the next draw the walk over the declaration's attributes.
    if (slot.m_buffer == glBuffer && slot.m_offset == offset && slot.m_stride == stride)
    {
        return kDeviceOk;
    }
    Rebind(slot.m_buffer, glBuffer);
    slot.m_offset = offset;
    slot.m_stride = stride;
    m_vertexInputDirty = true;
    return kDeviceOk;
}

DeviceResult GlDrawContext::GetStreamSource(uint32_t stream, DeviceVertexBuffer*& buffer, uint32_t& offset,
                                            uint32_t& stride)
{
    // The outputs are cleared before the range check, so a refused call still leaves a null buffer
    // and zeros rather than the caller's old values.
    buffer = nullptr;
    offset = 0;
    stride = 0;
    if (stream >= kStreamCount)
    {
        return kDeviceInvalidCall;
    }
    const Stream& slot = m_streams[stream];
    if (slot.m_buffer != nullptr)
    {
        // The caller receives a reference of its own and has to release it; an empty stream gives
        // null and still succeeds.
        slot.m_buffer->AddRef();
    }
    buffer = slot.m_buffer;
    offset = slot.m_offset;
    stride = slot.m_stride;
    return kDeviceOk;
}

DeviceResult GlDrawContext::SetIndices(DeviceIndexBuffer* buffer)
{
    GlIndexBuffer* glBuffer = static_cast<GlIndexBuffer*>(buffer);
    if (m_indices != glBuffer)
    {
        Rebind(m_indices, glBuffer);
        // Kept apart from m_vertexInputDirty because a new index buffer changes only the element
        // array binding, not where the attributes read.
        m_indicesDirty = true;
    }
    return kDeviceOk;
}

DeviceResult GlDrawContext::GetIndices(DeviceIndexBuffer*& buffer)
{
    // As with GetStreamSource, a non-null result carries a reference for the caller, and having no
    // index buffer is a success with null.
    if (m_indices != nullptr)
    {
        m_indices->AddRef();
    }
    buffer = m_indices;
    return kDeviceOk;
}

DeviceResult GlDrawContext::SetVertexDeclaration(DeviceVertexDeclaration* declaration)
{
    GlVertexDeclaration* glDeclaration = static_cast<GlVertexDeclaration*>(declaration);
    if (m_declaration != glDeclaration)
    {
        Rebind(m_declaration, glDeclaration);
        m_vertexInputDirty = true;
    }
    return kDeviceOk;
}

// ---- Draws ----

DeviceResult GlDrawContext::DrawPrimitive(EPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    const uint32_t vertexCount = GetPrimitiveVertexCount(type, primitiveCount);
    // Drawing zero primitives succeeds without touching OpenGL. Point lists are refused as soon as
    // they ask for at least one primitive, and so is a type that yields no vertices for a non-zero
    // count.
    if (vertexCount == 0 || type == EPrimitiveType_PointList)
    {
        return primitiveCount == 0 ? kDeviceOk : kDeviceInvalidCall;
    }
    if (!PrepareDraw())
    {
        return kDeviceInvalidCall;
    }
    glDrawArrays(GlPrimitiveMode(type), GLint(startVertex), GLsizei(vertexCount));
    ++m_counts.m_draws;
    // m_stencilWriting was settled by ApplyStencil inside PrepareDraw, so it describes the draw
    // just sent.
    m_counts.m_stencilWriting += m_stencilWriting ? 1 : 0;
    m_counts.m_vertices += vertexCount;
    return kDeviceOk;
}

DeviceResult GlDrawContext::DrawIndexedPrimitive(EPrimitiveType type, int32_t baseVertex, uint32_t /*minIndex*/,
                                                 uint32_t /*vertexCount*/, uint32_t startIndex,
                                                 uint32_t primitiveCount)
{
    const uint32_t indexCount = GetPrimitiveVertexCount(type, primitiveCount);
    if (indexCount == 0 || type == EPrimitiveType_PointList)
    {
        return primitiveCount == 0 ? kDeviceOk : kDeviceInvalidCall;
    }
    if (m_indices == nullptr)
    {
        return kDeviceInvalidCall;
    }
    const bool wide = m_indices->GetFormat() == EFormat_Index32;
    const uint32_t indexBytes = wide ? kIndex32Bytes : kIndex16Bytes;
    // The sum is taken in 64 bits, so a huge start index cannot wrap round and pass. With 16-bit
    // indices, start 10 and count 6 need (10 + 6) * 2 = 32 bytes: a 32-byte buffer is accepted, a
    // 30-byte one refused.
    if ((uint64_t(startIndex) + indexCount) * indexBytes > m_indices->GetSize())
    {
        return kDeviceInvalidCall;
    }
    if (!PrepareDraw())
    {
        return kDeviceInvalidCall;
    }
    // The index range is only a hint to OpenGL; plain base-vertex draws cannot be misled by a
    // range the caller got wrong.
    glDrawElementsBaseVertex(GlPrimitiveMode(type), GLsizei(indexCount), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * indexBytes), baseVertex);
    ++m_counts.m_draws;
    m_counts.m_stencilWriting += m_stencilWriting ? 1 : 0;
    // Counts indices here, so a vertex shared by several triangles is counted once for each use.
    m_counts.m_vertices += indexCount;
    return kDeviceOk;
}

bool GlDrawContext::PrepareDraw()
{
    // BindFramebuffer stands last because it calls OpenGL: the tests before it stop the draw while
    // the context is gone or the program or declaration is missing.
    if ((m_program == 0 && m_programSource == nullptr) || m_declaration == nullptr || !m_link->m_alive ||
        !BindFramebuffer())
    {
        return false;
    }
    // A program source takes precedence over m_program. It is told whether this draw's alpha test
    // can reject fragments, and an answer of 0 refuses the draw before any state group is sent.
    if (m_programSource == nullptr)
        BindProgramNow(m_program);
    else if (m_programSource->BindForDraw(IsDrawAlphaTested()) == 0)
        return false;
    const uint32_t groups = m_shadow.GetDirtyGroups();
    ApplyStateGroups(groups);
    // Runs for every draw, even with the stencil group clean, because a Clear, an earlier draw or
    // a change of targets can alter the known stencil value the decision rests on.
    ApplyStencil((groups & EGlStateGroup_Stencil) != 0);
    // These two groups only write into m_fixedState, so they need an upload. ApplyStateGroups
    // therefore has to come before ApplyFixedState.
    if ((groups & (EGlStateGroup_AlphaTest | EGlStateGroup_Clip)) != 0)
    {
        m_fixedStateDirty = true;
    }
    ApplyFixedState();
    BindTexturesAndSamplers();
    // Must follow BindTexturesAndSamplers, which still reads the shadow's dirty samplers; clearing
    // earlier would lose sampler changes.
    m_shadow.ClearDirty();
    BindVertexInput();
    return true;
}

bool GlDrawContext::IsDrawAlphaTested() const
{
    if (!m_paths.m_plainPrograms)
        return true;
    // The shader's test lets every fragment through for "always" and for what is no function.
    const uint32_t function = m_shadow.GetRenderState(ERenderState_AlphaFunc);
    // The range test relies on Never being the lowest and Always the highest comparison value. An
    // enabled test with Never counts as alpha tested; one with Always does not.
    return m_shadow.GetRenderState(ERenderState_AlphaTestEnable) != 0 && function >= ECompareFunc_Never &&
           function < ECompareFunc_Always;
}

void GlDrawContext::BindProgramNow(uint32_t program)
{
    // m_boundProgram mirrors OpenGL's current program, so a glUseProgram issued elsewhere has to
    // be followed by InvalidateBindings or this check may skip a needed switch.
    if (m_boundProgram != program)
    {
        glUseProgram(program);
        m_boundProgram = program;
    }
}

// ---- Targets ----

void GlDrawContext::SetTargets(GlSurface* renderTarget, GlSurface* depthStencil)
{
    // Only a real change marks the attachments dirty, so setting the same pair again costs no new
    // completeness check.
    if (renderTarget != m_renderTarget || depthStencil != m_depthStencil)
    {
        Rebind(m_renderTarget, renderTarget);
        Rebind(m_depthStencil, depthStencil);
        m_framebufferDirty = true;
    }
}

bool GlDrawContext::BindFramebuffer()
{
    if (m_renderTarget == nullptr)
    {
        return false;
    }
    if (!m_framebufferBound)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        m_framebufferBound = true;
    }
    // Attachments are stored in the framebuffer object, so they are redone only when the surfaces
    // change. Binding has to come first, as the attach calls act on the bound framebuffer.
    if (m_framebufferDirty)
    {
        m_renderTarget->Attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
        if (m_depthStencil != nullptr)
        {
            m_depthStencil->Attach(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT);
        }
        else
        {
            // Detaches the previous depth-stencil surface, which would otherwise stay attached and
            // go on being tested and written.
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        // The answer is kept in m_framebufferComplete, so later draws and clears with the same
        // attachments are accepted or refused without asking the driver again.
        m_framebufferComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        m_framebufferDirty = false;
    }
    if (m_viewportDirty)
    {
        // With clip control, and with the shader's flip without it, window row 0 is the top row
        // of the picture, as Direct3D counts them: the viewport is taken as it is.
        glViewport(GLint(m_viewport.m_x), GLint(m_viewport.m_y), GLsizei(m_viewport.m_width),
                   GLsizei(m_viewport.m_height));
        glDepthRange(m_viewport.m_minZ, m_viewport.m_maxZ);
        m_viewportDirty = false;
    }
    return m_framebufferComplete;
}

void GlDrawContext::SetViewport(const Viewport& viewport)
{
    m_viewport = viewport;
    m_viewportDirty = true;
    // Direct3D's pixel centres lie half a pixel up and left of OpenGL's.
    m_fixedState.m_pixelOffset[0] = viewport.m_width != 0 ? 1.0f / float(viewport.m_width) : 0.0f;
    m_fixedState.m_pixelOffset[1] = viewport.m_height != 0 ? -1.0f / float(viewport.m_height) : 0.0f;
    m_fixedStateDirty = true;
}

void GlDrawContext::SetClipPlane(const ClipPlane& plane)
{
    m_clipPlane = plane;
    // The plane is only stored here; the next draw copies it into the fixed-state block if plane 0
    // is enabled by then.
    m_shadow.MarkDirty(EGlStateGroup_Clip);
}

DeviceResult GlDrawContext::Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil)
{
    const uint32_t depthFlags = EClearFlags_ZBuffer | EClearFlags_Stencil;
    // No flags at all, or an unknown bit, is refused. The depth is checked even when only colour
    // is cleared, and a NaN fails the comparisons too.
    const bool valid = flags != 0 && (flags & ~(EClearFlags_Target | depthFlags)) == 0 &&
                       ((flags & depthFlags) == 0 || m_depthStencil != nullptr) && depth >= 0.0f && depth <= 1.0f;
    if (!valid || !m_link->m_alive || !BindFramebuffer())
    {
        return kDeviceInvalidCall;
    }
    GLbitfield mask = 0;
    if ((flags & EClearFlags_Target) != 0)
    {
        // glClear obeys the write masks, so they are opened for each buffer being cleared;
        // otherwise the last draw's masks could suppress the clear.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is packed as ARGB: 0x80FF4000 gives red 1.0, green 64/255 (about 0.25), blue
        // 0 and alpha 128/255 (about 0.5).
        glClearColor(float((colour >> 16) & 0xFF) * kColourScale, float((colour >> 8) & 0xFF) * kColourScale,
                     float(colour & 0xFF) * kColourScale, float(colour >> 24) * kColourScale);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & EClearFlags_ZBuffer) != 0)
    {
        glDepthMask(GL_TRUE);
        glClearDepth(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & EClearFlags_Stencil) != 0)
    {
        glStencilMask(kStencilBits);
        glClearStencil(GLint(stencil & kStencilBits));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Direct3D clears the viewport, not the whole target.
    const SurfaceDesc target = m_renderTarget->GetDesc();
    const bool wholeTarget = m_viewport.m_x == 0 && m_viewport.m_y == 0 && m_viewport.m_width >= target.m_width &&
                             m_viewport.m_height >= target.m_height;
    // glClear ignores the viewport but obeys the scissor box, so a partial viewport is turned into
    // one. The test is switched off again straight after, so that it does not cut later draws.
    if (!wholeTarget)
    {
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(m_viewport.m_x), GLint(m_viewport.m_y), GLsizei(m_viewport.m_width),
                  GLsizei(m_viewport.m_height));
    }
    glClear(mask);
    if (!wholeTarget)
    {
        glDisable(GL_SCISSOR_TEST);
    }
    if ((flags & EClearFlags_Stencil) != 0)
    {
        // The framebuffer is as large as its smallest attachment: the clear reaches the whole
        // stencil only when the target and the viewport cover the depth-stencil surface.
        const SurfaceDesc surface = m_depthStencil->GetDesc();
        const bool wholeStencil = m_viewport.m_x == 0 && m_viewport.m_y == 0 &&
                                  m_viewport.m_width >= surface.m_width && m_viewport.m_height >= surface.m_height &&
                                  target.m_width >= surface.m_width && target.m_height >= surface.m_height;
        // A full clear makes the value known. A partial one keeps the knowledge only if it writes
        // the value already there: known 0 cleared to 0 stays 0, while known 0 partly cleared to 1
        // becomes -1, unknown.
        const int32_t value = int32_t(stencil & kStencilBits);
        if (wholeStencil)
            m_depthStencil->SetKnownStencil(value);
        else if (m_depthStencil->GetKnownStencil() != value)
            m_depthStencil->SetKnownStencil(-1);
    }
    // The write masks were opened for the clear; the next draw sends the states' own again.
    m_shadow.MarkDirty(EGlStateGroup_ColourMask | EGlStateGroup_Depth | EGlStateGroup_Stencil);
    return kDeviceOk;
}

void GlDrawContext::BindVertexInput()
{
    // The element array binding and the attribute pointers belong to the vertex array, so it has
    // to be bound before any of them is changed.
    if (!m_vertexArrayBound)
    {
        glBindVertexArray(m_vertexArray);
        m_vertexArrayBound = true;
    }
    if (m_indicesDirty)
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices != nullptr ? m_indices->GetName() : 0);
        m_indicesDirty = false;
    }
    if (!m_vertexInputDirty)
    {
        return;
    }
    const bool fewerSends = m_paths.m_fewerSends;
    // When buffers have been deleted, a matching name in m_attributeSources may belong to a new
    // buffer, so a comparison would wrongly skip the pointer call. Without m_fewerSends the cache
    // is emptied each time and every attribute is sent.
    if (!fewerSends || m_buffersDeletedSeen != m_link->m_buffersDeleted)
    {
        ForgetAttributeSources();
    }
    uint32_t enabled = 0;
    for (const GlVertexDeclaration::Attribute& attribute : m_declaration->GetAttributes())
    {
        // An attribute whose stream has no buffer is left out of the enabled bits. Its location
        // then reads the constant attribute value, which for the first colour is the white set in
        // Initialise.
        if (attribute.m_stream >= kStreamCount || m_streams[attribute.m_stream].m_buffer == nullptr)
        {
            continue;
        }
        const Stream& stream = m_streams[attribute.m_stream];
        const GLuint location = GLuint(attribute.m_location);
        enabled |= 1u << location;
        // The stream's offset and the attribute's are added up: a stream bound at byte 64 with an
        // attribute at 12 reads from byte 76.
        const AttributeSource source{stream.m_buffer->GetName(),
                                     uintptr_t(stream.m_offset) + attribute.m_offset,
                                     stream.m_stride,
                                     attribute.m_format.m_size,
                                     attribute.m_format.m_type,
                                     attribute.m_format.m_normalised};
        // The vertex array keeps what each location reads: an unchanged one is not set again.
        if (fewerSends && m_attributeSources[location] == source)
        {
            continue;
        }
        // glVertexAttribPointer records whichever array buffer is bound at that moment, so the
        // binding must be right before the call and may change freely afterwards.
        if (!fewerSends || m_boundArrayBuffer != source.m_buffer)
        {
            glBindBuffer(GL_ARRAY_BUFFER, source.m_buffer);
            m_boundArrayBuffer = source.m_buffer;
        }
        glVertexAttribPointer(location, source.m_size, source.m_type, GlBool(source.m_normalised),
                              GLsizei(source.m_stride), reinterpret_cast<const void*>(source.m_offset));
        m_attributeSources[location] = source;
    }
    if (!fewerSends)
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_boundArrayBuffer = 0;
    }
    // Switches only the locations that changed. Going from enabled bits 0011 to 0101 turns
    // location 1 off and location 2 on, and leaves location 0 alone.
    for (uint32_t location = 0; location < EGlAttributeLocation_Count; ++location)
    {
        const uint32_t bit = 1u << location;
        if ((enabled & bit) != 0 && (m_enabledAttributes & bit) == 0)
            glEnableVertexAttribArray(location);
        else if ((enabled & bit) == 0 && (m_enabledAttributes & bit) != 0)
            glDisableVertexAttribArray(location);
    }
    m_enabledAttributes = enabled;
    m_vertexInputDirty = false;
}

// An emptied entry names buffer 0, which no live buffer has, so every attribute compares as
// different and is sent. The enable bits are kept, since only BindVertexInput changes them.
void GlDrawContext::ForgetAttributeSources()
{
    m_attributeSources.fill(AttributeSource{});
    m_boundArrayBuffer = 0;
    m_buffersDeletedSeen = m_link->m_buffersDeleted;
}

// ---- Device side ----

void GlDrawContext::ResetStatesAndBindings(bool autoDepthStencil)
{
    // Targets, viewport and program are left as they are; only the states, clip plane, textures,
    // streams, indices and declaration are reset.
    for (GlTexture*& texture : m_textures)
    {
        Rebind<GlTexture>(texture, nullptr);
    }
    for (Stream& stream : m_streams)
    {
        Rebind<GlVertexBuffer>(stream.m_buffer, nullptr);
        // Clears the offset and stride as well. The reference has to be released first, as this
        // assignment would just overwrite the pointer.
        stream = Stream{};
    }
    Rebind<GlIndexBuffer>(m_indices, nullptr);
    Rebind<GlVertexDeclaration>(m_declaration, nullptr);
    m_shadow.ResetToDefaults(autoDepthStencil);
    m_clipPlane = ClipPlane{};
    InvalidateBindings();
}

// Makes the next draw send everything again. m_framebufferDirty is left alone because the
// attachments live in the context's own framebuffer object and survive another one being bound.
void GlDrawContext::InvalidateBindings()
{
    m_shadow.MarkAllDirty();
    m_framebufferBound = false;
    m_viewportDirty = true;
    m_fixedStateDirty = true;
    m_vertexInputDirty = true;
    m_indicesDirty = true;
    m_dirtyTextures = (1u << GlRenderStateShadow::kSamplerCount) - 1;
    // Sampler 0 is a valid binding meaning no sampler object, so the unknown mark has to be a
    // different value for the comparison to force a bind.
    m_boundSamplers.fill(kUnknownSampler);
    m_vertexArrayBound = false;
    m_boundProgram = 0;
    // Other work may have bound its own array buffer.
    ForgetAttributeSources();
}
