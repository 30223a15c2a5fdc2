#pragma once

#include "platform/gl/GlAttributeLocations.h"
#include "platform/gl/GlDeviceLink.h"
#include "platform/gl/GlRenderStateShadow.h"
#include "platform/gl/GlSamplerCache.h"
#include "platform/gl/GlShaderSources.h"
#include "platform/graphics/GraphicsDrawContext.h"
#include "platform/graphics/GraphicsTypes.h"

#include <array>
#include <cstdint>
#include <memory>

class GlIndexBuffer;
class GlSurface;
class GlTexture;
class GlVertexBuffer;
class GlVertexDeclaration;

/// The states, bindings and draws of the OpenGL device. Nothing reaches OpenGL when a state is
/// set: the shadow copy records it, and each draw sends the groups changed since the last one,
/// binds the targets, the textures with their sampler objects and the vertex input, and
/// refreshes the D3dFixedState block (alpha test, clip plane 0, pixel centres). Where the
/// depth-stencil surface's stencil is known to hold one value everywhere and a draw's stencil
/// test passes there without changing it, the draw goes with the stencil test off: the same
/// pixels, and the rasteriser may then test depth before shading.
/// What the context has drawn since it was made: draw calls and the vertices (or indices) they
/// sent. Read by measuring tools; the counts only grow.
struct GlDrawCounts
{
    uint64_t m_draws = 0;
    uint64_t m_vertices = 0;
    /// Draws sent with the stencil test on and stencil writes open: the rasteriser may then test
    /// depth only after shading.
    uint64_t m_stencilWriting = 0;
};

/// What runs the draws while an effect's pass is open: the program for the draw's alpha test.
class GlDrawProgramSource
{
public:
    /// Makes the program for the next draw OpenGL's current one (through the draw context's
    /// BindProgramNow) with every value it lacks sent, and answers it; 0 when there is none.
    /// `alphaTested`: the draw's alpha test may reject a fragment.
    virtual uint32_t BindForDraw(bool alphaTested) = 0;

protected:
    ~GlDrawProgramSource() = default;
};

/// The context's older and newer ways where both are kept, for measuring one against the other
/// in one run; both draw the same pictures.
struct GlDrawPaths
{
    /// Draws whose alpha test keeps every fragment run an effect's plain program, which never
    /// discards (so the rasteriser may test depth before shading); otherwise every draw runs the
    /// alpha-tested one.
    bool m_plainPrograms = true;
    /// Nothing is sent again that OpenGL already holds: a pass's textures and sampler states, and
    /// the values of a program another technique drew with last, go only where they differ.
    bool m_fewerSends = true;
};

class GlDrawContext final : public GraphicsDrawContext
{
public:
    static constexpr uint32_t kStreamCount = 4;

    GlDrawContext(std::shared_ptr<GlDeviceLink> link, bool clipControl);
    ~GlDrawContext() override;
    GlDrawContext(const GlDrawContext&) = delete;
    GlDrawContext& operator=(const GlDrawContext&) = delete;

    /// Makes the OpenGL objects of the context (framebuffer, vertex array, fixed-state block).
    void Initialise(bool autoDepthStencil);
    /// Drops every binding and deletes the OpenGL objects; the context must still be current.
    void Shutdown();

    DeviceResult SetRenderState(ERenderState state, uint32_t value) override;
    DeviceResult SetSamplerState(uint32_t sampler, ESamplerState state, uint32_t value) override;
    DeviceResult SetTextureStageState(uint32_t stage, ETextureStageState state, uint32_t value) override;
    DeviceResult SetTexture(uint32_t stage, DeviceTexture* texture) override;
    DeviceResult SetStreamSource(uint32_t stream, DeviceVertexBuffer* buffer, uint32_t offset,
                                 uint32_t stride) override;
    DeviceResult GetStreamSource(uint32_t stream, DeviceVertexBuffer*& buffer, uint32_t& offset,
                                 uint32_t& stride) override;
    DeviceResult SetIndices(DeviceIndexBuffer* buffer) override;
    DeviceResult GetIndices(DeviceIndexBuffer*& buffer) override;
    DeviceResult SetVertexDeclaration(DeviceVertexDeclaration* declaration) override;
    DeviceResult DrawPrimitive(EPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    DeviceResult DrawIndexedPrimitive(EPrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                      uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) override;

    const GlDrawCounts& GetDrawCounts() const { return m_counts; }

    // ---- For the device ----

    /// Direct3D's default states, and no textures, streams, indices or declaration bound.
    void ResetStatesAndBindings(bool autoDepthStencil);
    /// Render target 0 and the depth-stencil surface (either may be null); the context holds a
    /// reference to each.
    void SetTargets(GlSurface* renderTarget, GlSurface* depthStencil);
    GlSurface* GetRenderTargetSurface() const { return m_renderTarget; }
    GlSurface* GetDepthStencilSurface() const { return m_depthStencil; }
    void SetViewport(const Viewport& viewport);
    const Viewport& GetViewport() const { return m_viewport; }
    void SetClipPlane(const ClipPlane& plane);
    /// Clears the viewport of the current targets: EClearFlags bits, an ARGB colour. InvalidCall,
    /// with nothing cleared, for depth or stencil flags without a depth buffer, a depth outside
    /// 0-1, or targets that cannot be drawn to.
    DeviceResult Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil);
    /// The program draws run; 0 makes every draw an InvalidCall. Drops the program source.
    void SetProgram(uint32_t program)
    {
        m_program = program;
        m_programSource = nullptr;
    }
    uint32_t GetProgram() const { return m_program; }
    /// While set, each draw runs the program the source binds for it instead of the program set.
    void SetProgramSource(GlDrawProgramSource* source) { m_programSource = source; }
    GlDrawProgramSource* GetProgramSource() const { return m_programSource; }
    /// Whether a draw with the states as they are now may have fragments rejected by its alpha test
    /// (always true when the paths leave the plain programs out).
    bool IsDrawAlphaTested() const;
    void SetPaths(const GlDrawPaths& paths) { m_paths = paths; }
    const GlDrawPaths& GetPaths() const { return m_paths; }
    /// Makes `program` OpenGL's current program now, for sending uniform values; the next draw
    /// makes the draws' program current again when it differs.
    void BindProgramNow(uint32_t program);
    /// Forgets what is bound in OpenGL, after work that bound other objects (present, copies).
    void InvalidateBindings();

private:
    struct Stream
    {
        GlVertexBuffer* m_buffer = nullptr;
        uint32_t m_offset = 0;
        uint32_t m_stride = 0;
    };

    /// Everything a draw needs; false when something is missing (no program, no declaration,
    /// targets that cannot be drawn to).
    bool PrepareDraw();
    bool BindFramebuffer();
    void ApplyStateGroups(uint32_t groups);
    /// Sends the stencil states (again when `dirty`, or when the draw's test is left out or put
    /// back), and forgets the depth-stencil surface's known value when the draw may change it.
    void ApplyStencil(bool dirty);
    void ApplyFixedState();
    void BindTexturesAndSamplers();
    void BindVertexInput();
    /// Takes nothing as known about the vertex array's attributes and the array buffer binding.
    void ForgetAttributeSources();

    std::shared_ptr<GlDeviceLink> m_link;
    bool m_clipControl = true;
    GlRenderStateShadow m_shadow;
    GlSamplerCache m_samplers;

    std::array<GlTexture*, GlRenderStateShadow::kSamplerCount> m_textures{};
    std::array<Stream, kStreamCount> m_streams{};
    GlIndexBuffer* m_indices = nullptr;
    GlVertexDeclaration* m_declaration = nullptr;
    GlSurface* m_renderTarget = nullptr;
    GlSurface* m_depthStencil = nullptr;
    Viewport m_viewport;
    ClipPlane m_clipPlane{};        ///< user clip plane 0 as last set
    GlFixedState m_fixedState;
    uint32_t m_program = 0;
    GlDrawProgramSource* m_programSource = nullptr;
    GlDrawPaths m_paths;

    uint32_t m_framebuffer = 0;
    uint32_t m_vertexArray = 0;
    uint32_t m_fixedStateBuffer = 0;

    bool m_framebufferDirty = true;     ///< attachments changed since they were made
    bool m_framebufferBound = false;
    bool m_viewportDirty = true;
    bool m_fixedStateDirty = true;
    bool m_vertexInputDirty = true;
    bool m_indicesDirty = true;
    uint32_t m_dirtyTextures = (1u << GlRenderStateShadow::kSamplerCount) - 1;
    std::array<uint32_t, GlRenderStateShadow::kSamplerCount> m_boundTargets{};   ///< GL target per unit
    /// Sampler object per unit as OpenGL has it; kUnknownSampler after work that may have bound others.
    std::array<uint32_t, GlRenderStateShadow::kSamplerCount> m_boundSamplers{};
    static constexpr uint32_t kUnknownSampler = ~0u;
    bool m_vertexArrayBound = false;
    bool m_stencilLeftOut = false;   ///< the stencil test was sent off although the states have it on
    bool m_stencilWriting = false;   ///< the stencil test as sent is on with writes open
    uint32_t m_enabledAttributes = 0;   ///< bit per attribute location
    /// Where each attribute location of the vertex array reads, as last set; buffer 0 is unknown.
    struct AttributeSource
    {
        uint32_t m_buffer = 0;
        uintptr_t m_offset = 0;
        uint32_t m_stride = 0;
        int32_t m_size = 0;
        uint32_t m_type = 0;
        bool m_normalised = false;

        bool operator==(const AttributeSource&) const = default;
    };
    std::array<AttributeSource, EGlAttributeLocation_Count> m_attributeSources{};
    uint32_t m_boundArrayBuffer = 0;             ///< GL_ARRAY_BUFFER as last bound here; 0 unknown or none
    unsigned long long m_buffersDeletedSeen = 0; ///< the link's deletion count the two above hold for
    uint32_t m_boundProgram = 0;
    bool m_framebufferComplete = false;
    GlDrawCounts m_counts;
};
