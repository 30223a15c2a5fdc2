/*
 * Turns render commands into render queue entries and later carries out those that act on the
 * device. Initialise makes the list's target textures and one vertex buffer holding two screen
 * quads. Add gathers commands, then Translate walks them in the order added: passes become packets
 * that draw a quad, the others go in as command entries. ExecuteCommand applies such an entry
 * using the handles and viewport Translate stored in it, so translation has to come first. The
 * target switch translated last also decides the half-pixel shift of the passes after it.
 */
#include "render/queue/RenderCommandList.h"

#include "render/device/HandlePools.h"
#include "render/device/RenderDevice.h"
#include "render/effects/RenderPacket.h"
#include "render/queue/RenderQueue.h"
#include "render/core/RendererState.h"
#include "render/queue/ScreenQuads.h"
#include "render/resources/SharedTextureTable.h"
#include "render/device/Texture.h"
#include "render/device/VertexBuffer.h"
#include "render/device/VertexDeclarations.h"
#include "render/core/ViewParameters.h"

#include "core/maths/Vector2.h"


namespace
{
/// What each target id is: the shared texture slot it names (ids 0-6), the size the list makes it
/// at (ids 8-15; 0 for none), the viewport rectangle a SetTargetCommand gives it and its half-pixel
/// step. Rectangle and step of the back buffer's ids come from the view and the back buffer.
struct TargetInfo
{
    int32_t m_sharedSlot;     ///< -1: a list target
    uint32_t m_edge;          ///< texels of a square list target; 0: not made
    bool m_viewRect;          ///< the view's viewport on the back buffer
    float m_rectX1;
    float m_rectY1;
    bool m_backBufferStep;    ///< one back-buffer pixel
    float m_stepX;            ///< pixels across the step counts for, 0: no step
    float m_stepY;
};

// clang-format off
constexpr TargetInfo kTargets[ERenderCommandTarget_Count] = {
    {ESharedTexture_Placeholder,   0,   false, 255.0f,  255.0f,  false, 0.0f,    0.0f},
    {ESharedTexture_BackBuffer,    0,   true,  0.0f,    0.0f,    true,  0.0f,    0.0f},
    {ESharedTexture_Depth,         0,   true,  0.0f,    0.0f,    true,  0.0f,    0.0f},
    {ESharedTexture_Unused,        0,   true,  0.0f,    0.0f,    true,  0.0f,    0.0f},
    {ESharedTexture_Black,         0,   false, 255.0f,  255.0f,  false, 0.0f,    0.0f},
    {ESharedTexture_White,         0,   false, 255.0f,  255.0f,  false, 0.0f,    0.0f},
    {ESharedTexture_RadialFalloff, 0,   false, 128.0f,  128.0f,  false, 0.0f,    0.0f},
    {-1,                           0,   false, 1280.0f, 768.0f,  false, 1280.0f, 768.0f},
    {-1,                           256, false, 255.0f,  255.0f,  false, 256.0f,  256.0f},
    {-1,                           128, false, 128.0f,  128.0f,  false, 128.0f,  128.0f},
    {-1,                           128, false, 128.0f,  128.0f,  false, 128.0f,  128.0f},
    {-1,                           64,  false, 64.0f,   64.0f,   false, 64.0f,   64.0f},
    {-1,                           32,  false, 32.0f,   32.0f,   false, 32.0f,   32.0f},
    {-1,                           16,  false, 16.0f,   16.0f,   false, 16.0f,   16.0f},
    {-1,                           256, false, 255.0f,  255.0f,  false, 256.0f,  256.0f},
    {-1,                           512, false, 511.0f,  511.0f,  false, 512.0f,  512.0f},
};
// clang-format on

/// The rectangle of ids above 15.
constexpr RenderCommandList::Rect kUnknownTargetRect{0.0f, 0.0f, 1.0f, 1.0f};
/// The two screen quads: one for sources the size of the back buffer, one for the other targets.
constexpr uint32_t kBackBufferQuad = 0;
// Both values index m_quads, so they must keep the order in which CreateQuads fills it: pixel quad
// first, unit quad second.
constexpr uint32_t kTargetQuad = 1;
constexpr uint32_t kScreenFormat = EVertexFormatId_Screen;
/// Post-process packets are drawn from the quads' memory, like sprites.
constexpr uint32_t kPassPacketKind = ERenderPacketKind_Sprite;
// QueuePassPacket writes to both blocks without a null check, so neither bit can be left out.
constexpr uint32_t kPassComponents =
    PacketComponentBit(EPacketComponent_Substance) | PacketComponentBit(EPacketComponent_PostProcess);
/// The bindings' blend mode; the effect instance sets the post-process blend mode itself.
constexpr uint8_t kBindingBlendMode = 0;

// The three ids that count as back-buffer sized. They are the same ones that have m_viewRect and
// m_backBufferStep set in kTargets, and the two places must change together.
bool IsBackBufferId(uint32_t id)
{
    return id == ERenderCommandTarget_BackBuffer || id == ERenderCommandTarget_DepthStencil ||
           id == ERenderCommandTarget_NoTexture;
}

// Drops the fraction, so 63.9 gives 63. Negative values become 0, because converting them to an
// unsigned type is undefined.
uint32_t ToPixels(float value)
{
    return value > 0.0f ? uint32_t(value) : 0u;
}
} // namespace

// Initialise begins with Shutdown, which destroys each target handle that is not kNoHandle, so the
// array has to start out empty.
RenderCommandList::RenderCommandList()
{
    for (PoolHandle& target : m_targets)
        target = kNoHandle;
}

// Calling it again is allowed: Shutdown first releases what an earlier call made. The result is 0
// even when a target could not be made; such a target shows as kNoHandle.
int32_t RenderCommandList::Initialise()
{
    Shutdown();
    CreateQuads();
    CreateTargets();
    return 0;
}

// Handles are reset once destroyed, so a second call finds nothing to release. The commands are
// only forgotten, not freed, as they belong to the frame arena.
void RenderCommandList::Shutdown()
{
    if (m_quadBuffer != kNoHandle)
        GpuHandlePools::Instance().DestroyVertexBuffer(m_quadBuffer);
    m_quadBuffer = kNoHandle;
    // Both quad records hold a copy of the buffer handle, which would otherwise still name the
    // destroyed buffer.
    for (GeometryRecord& quad : m_quads)
        quad.m_vertexBuffer = kNoHandle;
    for (PoolHandle& target : m_targets)
    {
        if (target != kNoHandle)
            GpuHandlePools::Instance().DestroyTexture(target);
        target = kNoHandle;
    }
    m_count = 0;
    m_currentTarget = ERenderCommandTarget_Placeholder;
}

void RenderCommandList::CreateQuads()
{
    RenderDevice& device = GetRenderDevice();
    m_quadWidth = float(device.GetBackBufferWidth());
    m_quadHeight = float(device.GetBackBufferHeight());
    ScreenVertex vertices[ScreenQuads::kVertexCount];
    ScreenQuads::BuildVertices(m_quadWidth, m_quadHeight, vertices);

    VertexBufferDesc desc;
    desc.m_size = sizeof(vertices);
    desc.m_initialData = vertices;
    desc.m_initialLength = sizeof(vertices);
    desc.m_formatId = kScreenFormat;
    desc.m_sourceStride = sizeof(ScreenVertex);
    // Dynamic, because RefreshPixelQuad writes part of the buffer again when the back buffer
    // changes size.
    desc.m_usage = EVertexBufferUsage_Dynamic;
    m_quadBuffer = GpuHandlePools::Instance().CreateVertexBufferHandle(desc);

    const uint32_t firsts[2] = {ScreenQuads::kPixelQuadFirst, ScreenQuads::kUnitQuadFirst};
    for (uint32_t quad = 0; quad < 2; ++quad)
    {
        GeometryRecord& record = m_quads[quad];
        record = GeometryRecord{};
        record.m_primitiveType = EPrimitiveType_TriangleList;
        // The two records share the buffer and differ only in their first vertex. With no index
        // buffer, the vertices are read in sequence as whole triangles.
        record.m_baseVertex = int32_t(firsts[quad]);
        record.m_vertexCount = ScreenQuads::kVerticesPerQuad;
        record.m_primitiveCount = ScreenQuads::kTrianglesPerQuad;
        record.m_drawKind = EGeometryDrawKind_FromBuffer;
        record.m_vertexBuffer = m_quadBuffer;
        record.m_indexBuffer = kNoHandle;
    }
}

void RenderCommandList::CreateTargets()
{
    GpuHandlePools& pools = GpuHandlePools::Instance();
    for (uint32_t id = 0; id < kTargetCount; ++id)
    {
        const uint32_t edge = kTargets[id].m_edge;
        // An edge of 0 marks the ids that name shared textures and id 7, which therefore keeps
        // kNoHandle.
        if (edge == 0)
            continue;
        TextureDesc desc;
        desc.m_kind = ETextureKind_RenderTarget;
        desc.m_width = edge;
        desc.m_height = edge;
        desc.m_format = EFormat_A8R8G8B8;
        desc.m_levelCount = 1;
        const PoolHandle handle = pools.CreateTextureHandle(desc);
        // The pool keeps a texture whose device object failed; a target without one stays empty,
        // so that the commands naming it draw and copy nothing.
        const GpuTexture* const texture = pools.GetTexture(handle);
        if (texture == nullptr || texture->GetTexture() == nullptr)
        {
            pools.DestroyTexture(handle);
            continue;
        }
        m_targets[id] = handle;
    }
}

// Only the pixel quad depends on the back buffer's size, so the unit quad is left alone. The
// stored width and height also feed the half-pixel step and the texture offsets, which is why
// Translate calls this before it handles a command.
void RenderCommandList::RefreshPixelQuad()
{
    RenderDevice& device = GetRenderDevice();
    const float width = float(device.GetBackBufferWidth());
    const float height = float(device.GetBackBufferHeight());
    if (width == m_quadWidth && height == m_quadHeight)
        return;
    m_quadWidth = width;
    m_quadHeight = height;
    GpuVertexBuffer* const buffer = GpuHandlePools::Instance().GetVertexBuffer(m_quadBuffer);
    if (buffer == nullptr)
        return;
    ScreenVertex vertices[ScreenQuads::kVerticesPerQuad];
    ScreenQuads::BuildPixelQuad(width, height, vertices);
    // The offset is in bytes: the quad's first vertex times the vertex size.
    buffer->Write(vertices, ScreenQuads::kPixelQuadFirst * sizeof(ScreenVertex), sizeof(vertices));
}

// Stores the pointer, not a copy, so the command must stay alive until the queue has drawn it.
// Refuses null and a full list.
bool RenderCommandList::Add(RenderCommand* command)
{
    if (command == nullptr || m_count >= kCapacity)
        return false;
    m_commands[m_count++] = command;
    return true;
}

// Stops at the first command refused, so the result is also the index of that command. With room
// for 2 more, a call with 5 valid commands returns 2 and leaves the last three out.
uint32_t RenderCommandList::AppendAll(RenderCommand* const* commands, uint32_t count)
{
    uint32_t added = 0;
    while (added < count && Add(commands[added]))
        ++added;
    return added;
}

// Shared textures are looked up at each call, so a slot that now holds another texture is
// followed. An id past the table, or a list target that was not made, gives kNoHandle.
PoolHandle RenderCommandList::GetTarget(uint32_t id) const
{
    if (id >= kTargetCount)
        return kNoHandle;
    const int32_t slot = kTargets[id].m_sharedSlot;
    if (slot >= 0)
        return GetRendererState().GetSharedTextures().GetSlotTexture(uint32_t(slot));
    return m_targets[id];
}

// The texture a pass reads chooses its quad, not the target it draws into. Null for an id past the
// table.
const GeometryRecord* RenderCommandList::GetQuad(uint32_t sourceId) const
{
    if (sourceId >= kTargetCount)
        return nullptr;
    return &m_quads[IsBackBufferId(sourceId) ? kBackBufferQuad : kTargetQuad];
}

// Casting const away is sound here because this method is not const and the quads are its own
// members. The queue takes the record as non-const.
GeometryRecord* RenderCommandList::QuadFor(uint32_t sourceId)
{
    return const_cast<GeometryRecord*>(GetQuad(sourceId));
}

// Gives the edges of the rectangle in pixels, not its size. For a target 1280 wide and a view with
// x 0.5 and width 0.5, x0 is 0.5 * 1280 = 640 and x1 is (0.5 + 0.5) * 1280 = 1280.
RenderCommandList::Rect RenderCommandList::ViewportRect(uint32_t targetId, uint32_t viewIndex)
{
    if (targetId >= kTargetCount)
        return kUnknownTargetRect;
    const TargetInfo& info = kTargets[targetId];
    if (!info.m_viewRect)
        return Rect{0.0f, 0.0f, info.m_rectX1, info.m_rectY1};
    const ViewParameters* const view = GetRendererState().GetViewRecord(viewIndex);
    if (view == nullptr)
    {
        // A view that has gone keeps the whole back buffer.
        RenderDevice& device = GetRenderDevice();
        return Rect{0.0f, 0.0f, float(device.GetBackBufferWidth()), float(device.GetBackBufferHeight())};
    }
    const float width = view->GetTargetWidthPixels();
    const float height = view->GetTargetHeightPixels();
    const float x = view->GetViewportX();
    const float y = view->GetViewportY();
    return Rect{x * width, y * height, (x + view->GetViewportWidth()) * width,
                (y + view->GetViewportHeight()) * height};
}

// Clip space is 2 units wide, so one pixel of a target 256 wide covers 2/256 and the step of 1/256
// is half of it. A size of 0 gives no step instead of a division by zero.
void RenderCommandList::HalfPixelStep(uint32_t targetId, float backBufferWidth, float backBufferHeight, float& x,
                                      float& y)
{
    x = 0.0f;
    y = 0.0f;
    if (targetId >= kTargetCount)
        return;
    const TargetInfo& info = kTargets[targetId];
    const float width = info.m_backBufferStep ? backBufferWidth : info.m_stepX;
    const float height = info.m_backBufferStep ? backBufferHeight : info.m_stepY;
    x = width > 0.0f ? 1.0f / width : 0.0f;
    y = height > 0.0f ? 1.0f / height : 0.0f;
}

void RenderCommandList::ApplyHalfPixelStep(Matrix44& objectMatrix) const
{
    float x = 0.0f;
    float y = 0.0f;
    HalfPixelStep(m_currentTarget, m_quadWidth, m_quadHeight, x, y);
    // The shift goes left and up; y grows upwards in clip space, hence the plus. It is added to
    // the command's own matrix, so translating the same command twice would shift it twice.
    objectMatrix.m_rows[3].x -= x;
    objectMatrix.m_rows[3].y += y;
}

void RenderCommandList::ScaleToPixels(uint32_t sourceId, Matrix44& textureMatrix) const
{
    if (!IsBackBufferId(sourceId))
        return;
    // Only the translation row changes: with a back buffer 1280 wide, an offset of 0.25 becomes
    // 320. Sources of other sizes return above and keep their offset as a fraction.
    textureMatrix.m_rows[3].x *= m_quadWidth;
    textureMatrix.m_rows[3].y *= m_quadHeight;
}

// The bin is narrowed to 8 bits, so a command's render bin must not exceed 255.
RenderMaterial* RenderCommandList::MakeBinding(uint32_t sourceId, uint32_t renderBin, uint32_t renderFlags) const
{
    return SharedTextureTable::CreateSingleTextureRecord(uint8_t(renderBin), kBindingBlendMode, renderFlags,
                                                         GetTarget(sourceId));
}

void RenderCommandList::TranslatePass(RenderQueue& queue, PassCommand& command)
{
    // Null when the source id lies past the table; the pass is then dropped before its matrices
    // are touched.
    GeometryRecord* const quad = QuadFor(command.m_source);
    if (quad == nullptr || m_quadBuffer == kNoHandle)
        return;
    ApplyHalfPixelStep(command.m_objectMatrix);
    ScaleToPixels(command.m_source, command.m_textureMatrix);
    RenderMaterial* const binding = MakeBinding(command.m_source, command.m_renderBin, command.m_renderFlags);
    if (binding == nullptr)
        return;
    // Passing the address of a local is fine, because QueuePassPacket copies the pointers into the
    // packet before it returns.
    QueuePassPacket(queue, quad, command, command.m_viewIndex, command.m_effectType, &binding, 1);
}

void RenderCommandList::TranslateFourTap(RenderQueue& queue, FourTapPass& command)
{
    // One quad serves all four taps, and the first source picks it. The texture offsets are still
    // scaled tap by tap, each according to its own source.
    GeometryRecord* const quad = QuadFor(command.m_sources[0]);
    if (quad == nullptr || m_quadBuffer == kNoHandle)
        return;
    ApplyHalfPixelStep(command.m_objectMatrix);
    RenderMaterial* bindings[FourTapPass::kTaps] = {};
    for (uint32_t tap = 0; tap < FourTapPass::kTaps; ++tap)
    {
        ScaleToPixels(command.m_sources[tap], command.m_textureMatrices[tap]);
        bindings[tap] = MakeBinding(command.m_sources[tap], command.m_renderBin, command.m_renderFlags);
        // It is all four or nothing: one binding that cannot be made drops the whole pass.
        if (bindings[tap] == nullptr)
            return;
    }
    QueuePassPacket(queue, quad, command, command.m_viewIndex, command.m_effectType, bindings, FourTapPass::kTaps);
}

// Needs at least one binding, since the first also becomes the packet's material. Without room for
// a packet the pass is silently left out.
void RenderCommandList::QueuePassPacket(RenderQueue& queue, GeometryRecord* quad, RenderCommand& command,
                                        uint32_t viewIndex, uint32_t effectType, RenderMaterial* const* bindings,
                                        uint32_t bindingCount)
{
    RenderPacket* const packet = AllocPacket(kPassComponents, nullptr, 0);
    if (packet == nullptr)
        return;
    packet->m_kind = kPassPacketKind;
    packet->m_viewIndex = viewIndex;
    packet->m_effectType = effectType;
    packet->m_sortHashSource = 0;
    packet->m_depth = 0.0f;
    PostProcessBlock* const block = packet->Get<EPacketComponent_PostProcess>();
    // The packet refers to the command instead of copying its matrices and colours, so the command
    // must live as long as the packet.
    block->m_command = &command;
    for (uint32_t i = 0; i < bindingCount && i < PostProcessBlock::kMaxTextures; ++i)
        block->m_textures[i] = bindings[i];
    packet->Get<EPacketComponent_Substance>()->m_material = bindings[0];
    // The command's own key is handed over, so a pass sorts by the same kind of key as the target
    // switches and clears around it.
    queue.AddEntry(packet, quad, command.m_key, nullptr);
}

void RenderCommandList::Translate(RenderQueue& queue)
{
    // The placeholder has a step of 0, so passes added ahead of the first target switch are not
    // shifted.
    m_currentTarget = ERenderCommandTarget_Placeholder;
    RefreshPixelQuad();
    for (uint32_t i = 0; i < m_count; ++i)
    {
        RenderCommand* const command = m_commands[i];
        switch (command->m_type)
        {
        case ERenderCommandType_Pass:
        // ThresholdPass derives from PassCommand, so the cast below holds for both. Its threshold
        // travels along through the command pointer in the packet.
        case ERenderCommandType_ThresholdPass:
            TranslatePass(queue, *static_cast<PassCommand*>(command));
            break;
        case ERenderCommandType_FourTapPass:
            TranslateFourTap(queue, *static_cast<FourTapPass*>(command));
            break;
        case ERenderCommandType_SetTarget:
        {
            auto& setTarget = *static_cast<SetTargetCommand*>(command);
            // Ids become handles here, before the command is queued, because ExecuteCommand reads
            // only the handles.
            setTarget.m_colourTarget = GetTarget(setTarget.m_colourTargetId);
            setTarget.m_depthTarget = GetTarget(setTarget.m_depthTargetId);
            // The colour target alone decides the viewport; the depth target's size plays no part.
            const Rect rect = ViewportRect(setTarget.m_colourTargetId, setTarget.m_viewIndex);
            setTarget.m_viewport[0] = rect.m_x0;
            setTarget.m_viewport[1] = rect.m_y0;
            setTarget.m_viewport[2] = rect.m_x1;
            setTarget.m_viewport[3] = rect.m_y1;
            // Passes translated from here on take their half-pixel step from this target.
            // Translation follows the order of adding, not the keys, so a target switch must be
            // added before the passes that draw into it.
            m_currentTarget = setTarget.m_colourTargetId;
            queue.AddCommandEntry(command, command->m_key);
            break;
        }
        case ERenderCommandType_Copy:
        {
            auto& copy = *static_cast<CopyCommand*>(command);
            copy.m_sourceTexture = GetTarget(copy.m_source);
            copy.m_destinationTexture = GetTarget(copy.m_destination);
            queue.AddCommandEntry(command, command->m_key);
            break;
        }
        // These carry no target ids, so there is nothing to resolve before they are queued.
        case ERenderCommandType_Clear:
        case ERenderCommandType_ClipPlane:
        case ERenderCommandType_OcclusionQuery:
            queue.AddCommandEntry(command, command->m_key);
            break;
        default:
            // Returns instead of skipping: the commands after an unknown type are not queued
            // either.
            return;
        }
    }
}

// Runs one command on the device at its place in the draw order. Target switches and copies must
// have been through Translate, which fills in their handles.
void RenderCommandList::ExecuteCommand(RenderCommand& command)
{
    RenderDevice& device = GetRenderDevice();
    switch (command.m_type)
    {
    case ERenderCommandType_SetTarget:
    {
        const auto& setTarget = static_cast<const SetTargetCommand&>(command);
        // A target that was never made (id 7, or one the device refused) is not drawn into.
        if (setTarget.m_colourTarget != kNoHandle)
            device.SetTargets(setTarget.m_colourTarget, setTarget.m_depthTarget);
        if (setTarget.m_setViewport)
        {
            const float* const rect = setTarget.m_viewport;
            // The stored rectangle holds edges while the device takes a corner and a size: {640,
            // 0, 1280, 720} becomes x 640, y 0, width 640, height 720.
            device.SetViewport(ToPixels(rect[0]), ToPixels(rect[1]), ToPixels(rect[2] - rect[0]),
                               ToPixels(rect[3] - rect[1]), kViewportMinZ, kViewportMaxZ);
        }
        break;
    }
    case ERenderCommandType_Clear:
    {
        const auto& clear = static_cast<const ClearCommand&>(command);
        device.Clear(clear.m_clearColour, clear.m_clearDepth, clear.m_clearStencil, clear.m_colour, 0,
                     clear.m_extraFlags);
        break;
    }
    case ERenderCommandType_ClipPlane:
        device.SetClipPlane(static_cast<const ClipPlaneCommand&>(command).m_height);
        break;
    case ERenderCommandType_OcclusionQuery:
        device.OcclusionQuery(static_cast<const OcclusionQueryCommand&>(command).m_begin != 0);
        break;
    case ERenderCommandType_Copy:
    {
        const auto& copy = static_cast<const CopyCommand&>(command);
        // Without a destination texture there is nothing to copy onto, so the command does
        // nothing.
        if (copy.m_destinationTexture == kNoHandle)
            break;
        const float* const rect = copy.m_sourceRect;
        // Unlike the viewport, the rectangle goes in as two opposite corners, with no subtraction.
        device.CopyRenderTargetRect(copy.m_destinationTexture, Vector2(rect[0], rect[1]), Vector2(rect[2], rect[3]));
        break;
    }
    // Pass types end up here and do nothing, since Translate queues them as packets that draw a
    // quad.
    default:
        break;
    }
}
