/*
 * Drives the command list of a render queue through its two stages. Translation turns listed
 * commands into draw-list entries and writes target handles, viewports and matrices back into the
 * commands; ExecuteCommand then turns a single command into device calls, which the tests read
 * from the log. The two stages are tied by order: a command that needs targets has to be
 * translated before it is executed. Within one translation the current target carries over from
 * command to command, and it decides the half-pixel step of the passes that follow and the size a
 * copy's source rectangle is scaled by.
 */
#include "tests/render/effects/binders/BinderTestsFixture.h"

#include "render/effects/binders/BinderMaterial.h"
#include "render/queue/RenderCommandList.h"
#include "render/core/RenderHandleTables.h"
#include "render/queue/RenderQueue.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/queue/ScreenQuads.h"
#include "render/resources/SharedTextureTable.h"
#include "render/core/ViewParameters.h"

#include <cstring>
#include <vector>

namespace
{
// Base key for the commands; tests add small offsets to it to recognise each command's entry by
// its key.
constexpr RenderSortKey kKey = SortKey(0, 60);

/// The process's render device, GPU pools and shared texture table on the null backend; a render
/// queue of the test's own (whose command list is the one under test) and a registered view whose
/// viewport covers (0.25, 0.5)-(0.75, 0.75) of an 800 x 400 target.
class RenderCommandListTest : public EffectTest
{
protected:
    static constexpr float kTargetWidth = 800.0f;
    static constexpr float kTargetHeight = 400.0f;

    RenderCommandListTest()
    {
        // The shared table comes first because the first seven targets of the command list, set up
        // with the queue, are textures of that table.
        EXPECT_TRUE(Shared().Initialise());
        EXPECT_EQ(m_queue.Create(), 0);
        // In pixels the viewport runs from 0.25 * 800 = 200 and 0.5 * 400 = 200 to 0.75 * 800 =
        // 600 and 0.75 * 400 = 300, the rectangle expected when the target is the back buffer.
        m_view.SetTargetSize(kTargetWidth, kTargetHeight);
        m_view.SetViewportOrigin(0.25f, 0.5f);
        m_view.SetViewportSize(0.5f, 0.25f);
        GetRendererState().RegisterView(m_submitter, m_view, 0);
        m_width = float(GetRenderDevice().GetBackBufferWidth());
        m_height = float(GetRenderDevice().GetBackBufferHeight());
        // Drops the calls made while setting up, so that the counts in the tests start from zero.
        Log().Clear();
    }
    ~RenderCommandListTest() override
    {
        // Taken down in reverse order of the constructor: the view leaves the renderer state
        // before the members it refers to are destroyed, and the shared textures go after the list
        // that uses them.
        GetRendererState().UnregisterView(m_submitter);
        m_queue.Destroy();
        Shared().Release();
    }

    static SharedTextureTable& Shared() { return GetRendererState().GetSharedTextures(); }
    RenderCommandList& List() { return m_queue.GetCommandList(); }
    uint32_t ViewIndex() const { return m_submitter.GetViewId(); }

    /// Translates the listed commands into the queue's draw list (emptied first) and the list.
    std::vector<DrawListEntry> Translate()
    {
        m_queue.Clear();
        // This also empties the command list, so each call translates only what was added since
        // the one before. The entries are returned as copies, but the commands and packets they
        // refer to are not copied.
        m_queue.ExecuteCommands();
        DrawList& list = *m_queue.GetDrawList();
        return std::vector<DrawListEntry>(list.begin(), list.begin() + list.GetCount());
    }

    // Lists a command and returns it, because translation writes its results into that same
    // object. The viewport byte keeps its default, which is off, so executing the command leaves
    // the device's viewport alone.
    SetTargetCommand* SetTarget(uint32_t colour, uint32_t depth, RenderSortKey key = kKey)
    {
        SetTargetCommand* command = NewSetTargetCommand(key);
        command->m_viewIndex = ViewIndex();
        command->m_colourTargetId = colour;
        command->m_depthTargetId = depth;
        List().Add(command);
        return command;
    }
    // Lists a pass that reads the target with the id in source. Translation changes the matrices
    // of the returned command in place, so tests look there for the half-pixel step and the
    // texture scale.
    PassCommand* Pass(uint32_t source, RenderSortKey key = kKey)
    {
        PassCommand* command = NewPassCommand(key);
        command->m_viewIndex = ViewIndex();
        command->m_source = source;
        List().Add(command);
        return command;
    }

    // Gives the shared slot behind a target id, for instance slot 2 for id 4. Only ids 0 to 6 may
    // be passed: the table has seven entries and the index is not checked.
    static uint32_t SharedSlotOf(uint32_t id)
    {
        constexpr uint32_t kSlots[] = {0, 5, 6, 4, 2, 1, 7};
        return kSlots[id];
    }

    RenderQueue m_queue;
    DrawSubmitter m_submitter;
    ViewParameters m_view;
    // Size of the back buffer as the device reports it, which is separate from the 800 x 400
    // target size given to the view.
    float m_width = 0.0f;
    float m_height = 0.0f;
};

TEST_F(RenderCommandListTest, InitialiseBuildsTheTwoScreenQuadsAndTheListTargets)
{
    ASSERT_GT(m_width, 0.0f);
    const GpuVertexBuffer* buffer = Pools().GetVertexBuffer(List().GetQuadBuffer());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetDeclarationSlot(), 5u);
    // Two quads of two triangles each, with three vertices to a triangle and no index buffer: 2 *
    // 2 * 3 = 12.
    ASSERT_EQ(buffer->GetShadow().size(), 12 * sizeof(ScreenVertex));
    ScreenVertex vertices[12];
    // The shadow is raw bytes, so the vertices are copied out rather than read through a cast
    // pointer.
    std::memcpy(vertices, buffer->GetShadow().data(), sizeof(vertices));
    const float W = m_width;
    const float H = m_height;
    // Each row is x, y, u, v. The first six vertices form quad A, whose texture coordinates are in
    // pixels up to W and H; the last six form quad B, with coordinates from 0 to 1. Since y points
    // up and v points down, the corner at y = -1 takes the largest v.
    const float expected[12][4] = {
        {-1, -1, 0, H}, {-1, 1, 0, 0}, {1, 1, W, 0}, {1, -1, W, H}, {1, 1, W, 0}, {-1, -1, 0, H},
        {-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, -1, 0, 1},
    };
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(vertices[i].m_position[0], expected[i][0]) << i;
        EXPECT_EQ(vertices[i].m_position[1], expected[i][1]) << i;
        EXPECT_EQ(vertices[i].m_position[2], 0.0f) << i;
        EXPECT_EQ(vertices[i].m_colour, 0xFFFFFFFFu) << i;
        EXPECT_EQ(vertices[i].m_u, expected[i][2]) << i;
        EXPECT_EQ(vertices[i].m_v, expected[i][3]) << i;
    }

    // Quad A for the back buffer's ids, B for the rest, none above 15.
    for (uint32_t id = 0; id < 17; ++id)
    {
        const GeometryRecord* quad = List().GetQuad(id);
        if (id > 15)
        {
            EXPECT_EQ(quad, nullptr);
            continue;
        }
        ASSERT_NE(quad, nullptr);
        // Packed record: read by value.
        const int32_t first = quad->m_baseVertex;
        const uint32_t type = quad->m_primitiveType;
        const uint32_t triangles = quad->m_primitiveCount;
        const PoolHandle vertexBuffer = quad->m_vertexBuffer;
        // Quad B begins at vertex 6, straight after the six vertices of quad A.
        EXPECT_EQ(first, (id >= 1 && id <= 3) ? 0 : 6) << id;
        EXPECT_EQ(type, uint32_t(EPrimitiveType_TriangleList));
        EXPECT_EQ(triangles, 2u);
        EXPECT_EQ(vertexBuffer, List().GetQuadBuffer());
    }

    // Edge lengths by target id. Only the entries from 8 on are read, for the square targets the
    // list makes itself; ids 0 to 6 borrow shared textures and id 7 has no texture at all.
    const uint32_t edges[16] = {0, 0, 0, 0, 0, 0, 0, 0, 256, 128, 128, 64, 32, 16, 256, 512};
    for (uint32_t id = 0; id < 16; ++id)
    {
        const PoolHandle target = List().GetTarget(id);
        if (id < 7)
        {
            EXPECT_EQ(target, Shared().GetSlotTexture(SharedSlotOf(id))) << id;
            continue;
        }
        if (id == 7)
        {
            EXPECT_EQ(target, kNoHandle);
            continue;
        }
        const GpuTexture* texture = Pools().GetTexture(target);
        ASSERT_NE(texture, nullptr) << id;
        // The pool object alone is not enough: the device's own texture behind it must exist too.
        ASSERT_NE(texture->GetTexture(), nullptr) << id;
        EXPECT_EQ(texture->GetDesc().m_kind, ETextureKind_RenderTarget);
        EXPECT_EQ(texture->GetDesc().m_format, EFormat_A8R8G8B8);
        EXPECT_EQ(texture->GetWidth(), edges[id]) << id;
        EXPECT_EQ(texture->GetHeight(), edges[id]) << id;
    }
    EXPECT_EQ(List().GetTarget(16), kNoHandle);

    // Shutdown gives back the buffer and the eight targets.
    const int32_t textures = Pools().GetTexturePool().GetLiveCount();
    const int32_t buffers = Pools().GetVertexBufferPool().GetLiveCount();
    List().Shutdown();
    // Eight is ids 8 to 15. The textures behind ids 0 to 6 belong to the shared table, so the list
    // must not release them.
    EXPECT_EQ(Pools().GetTexturePool().GetLiveCount(), textures - 8);
    EXPECT_EQ(Pools().GetVertexBufferPool().GetLiveCount(), buffers - 1);
    EXPECT_EQ(List().GetTarget(9), kNoHandle);
}

TEST_F(RenderCommandListTest, ATargetTheDeviceRefusesStaysEmptyAndItsCommandsGetNothing)
{
    // The fixture has already set the list up, so it is shut down here to let Initialise run again
    // with a refusal waiting.
    List().Shutdown();
    const int32_t textures = Pools().GetTexturePool().GetLiveCount();
    // The refusal is used up by the next texture creation. The list makes its own targets from id
    // 8 upwards, so that is the one hit.
    Graphics().QueueResult(EGraphicsCall_CreateTexture, kDeviceOutOfVideoMemory);   // target 8
    // A single refused target does not fail the set-up: the result is still 0, and the later ids
    // are created as usual.
    EXPECT_EQ(List().Initialise(), 0);
    EXPECT_EQ(List().GetTarget(8), kNoHandle);
    EXPECT_NE(List().GetTarget(9), kNoHandle);
    EXPECT_EQ(Pools().GetTexturePool().GetLiveCount(), textures + 7) << "the refused texture is not kept";

    SetTarget(8, 0);
    PassCommand* pass = Pass(8);
    CopyCommand* copy = NewCopyCommand(kKey);
    copy->m_source = 1;
    copy->m_destination = 8;
    List().Add(copy);
    // Entries come out in the order in which the commands were added, so entries[1] is the pass.
    const std::vector<DrawListEntry> entries = Translate();
    ASSERT_EQ(entries.size(), 3u);
    Log().Clear();
    // The pass became a render packet rather than a command entry, so only the set-target and the
    // copy are executed. With no handle for target 8, neither may reach the device.
    for (const DrawListEntry& entry : entries)
        if (entry.IsCommand())
            List().ExecuteCommand(*entry.GetCommand());
    EXPECT_EQ(Log().Count(EGraphicsCall_SetRenderTarget), 0u);
    EXPECT_EQ(Log().Count(EGraphicsCall_StretchRect), 0u);
    // The pass is still drawn, reading no texture.
    const PostProcessBlock* block = entries[1].GetPacket()->Get<EPacketComponent_PostProcess>();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->m_command, pass);
    // The binding itself is still there; only its texture handle is empty.
    EXPECT_EQ(PoolHandle(block->m_textures[0]->m_texture), kNoHandle);
}

TEST_F(RenderCommandListTest, APassMovesByTheHalfPixelStepOfTheTargetItDrawsInto)
{
    struct Case
    {
        uint32_t m_target;
        float m_x;
        float m_y;
    };
    // Clip space is 2 units across, so half a pixel on a target N pixels wide is 1/N. Target 9 is
    // 128 wide, which moves a pass by -1/128 in x and +1/128 in y. Targets 4 and 16 have no step,
    // while target 7 has one for 1280 x 768 although it has no texture.
    const Case cases[] = {
        {9, -1.0f / 128, 1.0f / 128}, {13, -1.0f / 16, 1.0f / 16}, {4, 0.0f, 0.0f},  {8, -1.0f / 256, 1.0f / 256},
        {15, -1.0f / 512, 1.0f / 512}, {7, -1.0f / 1280, 1.0f / 768}, {1, -1.0f / m_width, 1.0f / m_height},
        {16, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The set-target has to be listed before the passes, as the step comes from the target
        // that is current when a pass is translated.
        SetTarget(c.m_target, 0);
        // The source stays at 8 in each case, so a step that followed the source instead of the
        // target would show.
        PassCommand* pass = Pass(8);
        // A translation of its own, so the check proves that the step is added to it: for target
        // 9, x becomes 0.5 - 1/128.
        pass->m_objectMatrix.m_rows[3] = {0.5f, 0.25f, 0.0f, 1.0f};
        FourTapPass* fourTap = NewFourTapPass(kKey);
        std::fill(std::begin(fourTap->m_sources), std::end(fourTap->m_sources), 8u);
        List().Add(fourTap);
        Translate();
        EXPECT_FLOAT_EQ(pass->m_objectMatrix.m_rows[3].x, 0.5f + c.m_x) << "target " << c.m_target;
        EXPECT_FLOAT_EQ(pass->m_objectMatrix.m_rows[3].y, 0.25f + c.m_y) << "target " << c.m_target;
        EXPECT_FLOAT_EQ(fourTap->m_objectMatrix.m_rows[3].x, c.m_x) << "target " << c.m_target;
        EXPECT_FLOAT_EQ(fourTap->m_objectMatrix.m_rows[3].y, c.m_y) << "target " << c.m_target;
        // Only the translation row may change; the scale on the diagonal stays 1.
        EXPECT_EQ(pass->m_objectMatrix.m_rows[0].x, 1.0f);
    }
    // Every translation starts from target 0, which has no step.
    PassCommand* first = Pass(8);
    Translate();
    EXPECT_EQ(first->m_objectMatrix.m_rows[3].x, 0.0f);
    EXPECT_EQ(first->m_objectMatrix.m_rows[3].y, 0.0f);
}

TEST_F(RenderCommandListTest, PassesBecomePostProcessPacketsUnderTheirKeysWithOneBindingPerSource)
{
    ThresholdPass* threshold = NewThresholdPass(kKey + 1);
    threshold->m_viewIndex = ViewIndex();
    threshold->m_source = 8;
    // Bin and flags have to turn up again in the texture binding that is made for this pass.
    threshold->m_renderBin = 27;
    threshold->m_renderFlags = 120;
    List().Add(threshold);
    PassCommand* fromScreen = Pass(1, kKey + 2);
    fromScreen->m_textureMatrix.m_rows[3] = {0.25f, 0.5f, 0.0f, 1.0f};
    Pass(16, kKey + 3);   // no such target: no quad, nothing queued
    FourTapPass* fourTap = NewFourTapPass(kKey + 4);
    // Id 2 is one of the back buffer's ids and works in pixels, while 8, 5 and 6 use coordinates
    // from 0 to 1. Mixing them shows whether each tap is scaled by its own source.
    const uint32_t sources[4] = {2, 8, 5, 6};
    std::copy(std::begin(sources), std::end(sources), std::begin(fourTap->m_sources));
    fourTap->m_renderFlags = 8215;
    for (Matrix44& matrix : fourTap->m_textureMatrices)
        matrix.m_rows[3] = {0.5f, 0.5f, 0.0f, 1.0f};
    List().Add(fourTap);

    const std::vector<DrawListEntry> entries = Translate();
    // Four commands were added, and the pass reading target 16 was dropped.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(List().GetCount(), 0u) << "the queue empties the list";

    const RenderPacket* packet = entries[0].GetPacket();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(entries[0].m_key, kKey + 1);
    EXPECT_EQ(entries[0].m_material, nullptr);
    EXPECT_EQ(entries[0].GetGeometry(), List().GetQuad(8));
    EXPECT_EQ(packet->m_kind, uint32_t(ERenderPacketKind_Sprite));
    EXPECT_EQ(packet->m_effectType, uint32_t(EEffectType_PostProcessColourThres));
    EXPECT_EQ(packet->m_viewIndex, ViewIndex());
    EXPECT_EQ(packet->m_componentMask, PacketComponentBit(EPacketComponent_Substance) |
                                           PacketComponentBit(EPacketComponent_PostProcess));
    const PostProcessBlock* block = packet->Get<EPacketComponent_PostProcess>();
    EXPECT_EQ(block->m_command, threshold);
    const RenderMaterial* binding = block->m_textures[0];
    ASSERT_NE(binding, nullptr);
    // The packet's substance component shares the binding of the first texture; it is not a second
    // copy.
    EXPECT_EQ(packet->Get<EPacketComponent_Substance>()->m_material, binding);
    EXPECT_EQ(PoolHandle(binding->m_texture), List().GetTarget(8));
    EXPECT_EQ(binding->m_renderBin, 27u);
    EXPECT_EQ(binding->m_blendMode, 0u);
    EXPECT_EQ(BinderMaterial::SpriteFlagWord(*binding), 120u);

    // A pass from the back buffer draws quad A, its texture translation in pixels.
    EXPECT_EQ(entries[1].GetGeometry(), List().GetQuad(1));
    EXPECT_EQ(entries[1].GetPacket()->m_effectType, uint32_t(EEffectType_PostProcessSingleTransform));
    // Quad A has texture coordinates in pixels, so a translation given as a fraction is multiplied
    // by the back buffer's size. On one 1280 wide, 0.25 would become 320. The result is written
    // into the command's own matrix.
    EXPECT_FLOAT_EQ(fromScreen->m_textureMatrix.m_rows[3].x, 0.25f * m_width);
    EXPECT_FLOAT_EQ(fromScreen->m_textureMatrix.m_rows[3].y, 0.5f * m_height);
    EXPECT_EQ(PoolHandle(entries[1].GetPacket()->Get<EPacketComponent_PostProcess>()->m_textures[0]->m_texture),
              Shared().GetSlotTexture(ESharedTexture_BackBuffer));

    // Four taps: quad by the first source, each texture matrix scaled by its own source.
    EXPECT_EQ(entries[2].m_key, kKey + 4);
    EXPECT_EQ(entries[2].GetGeometry(), List().GetQuad(2));
    EXPECT_EQ(entries[2].GetPacket()->m_effectType, uint32_t(EEffectType_PostProcess4xTransform));
    const PostProcessBlock* taps = entries[2].GetPacket()->Get<EPacketComponent_PostProcess>();
    for (uint32_t tap = 0; tap < 4; ++tap)
    {
        ASSERT_NE(taps->m_textures[tap], nullptr);
        EXPECT_EQ(PoolHandle(taps->m_textures[tap]->m_texture), List().GetTarget(sources[tap])) << tap;
        // The pass sets no bin of its own, so its default of 10 reaches the four bindings.
        EXPECT_EQ(taps->m_textures[tap]->m_renderBin, 10u);
        // Only the first tap reads one of the back buffer's ids, so only its matrix is scaled up
        // to pixels.
        const float scale = tap == 0 ? m_width : 1.0f;
        EXPECT_FLOAT_EQ(fourTap->m_textureMatrices[tap].m_rows[3].x, 0.5f * scale) << tap;
    }
    // 8215 is 0x2017, and the binding keeps just the low byte, 0x17.
    EXPECT_EQ(taps->m_textures[0]->m_renderFlags, 8215u & 0xFFu);
    EXPECT_EQ(entries[2].GetPacket()->Get<EPacketComponent_Substance>()->m_material, taps->m_textures[0]);
}

TEST_F(RenderCommandListTest, SetTargetAndCopyCommandsGetTheirTargetsAndViewport)
{
    struct Case
    {
        uint32_t m_colour;
        uint32_t m_depth;
        bool m_hasColour;
        float m_rect[4];
    };
    // Rectangles are left, top, right, bottom in pixels and depend on the colour target. Target 9
    // ends at its full 128, but 8 and 15, which are 256 and 512 wide, end at 255 and 511. Target 7
    // gets 1280 x 768 without having a texture, target 1 takes the viewport of the view, and the
    // unknown id 16 falls back to a unit rectangle.
    const Case cases[] = {
        {9, 0, true, {0, 0, 128, 128}},   {8, 0, true, {0, 0, 255, 255}},   {15, 0, true, {0, 0, 511, 511}},
        {13, 0, true, {0, 0, 16, 16}},    {6, 0, true, {0, 0, 128, 128}},   {4, 0, true, {0, 0, 255, 255}},
        {7, 0, false, {0, 0, 1280, 768}}, {1, 2, true, {200, 200, 600, 300}}, {16, 17, false, {0, 0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SetTargetCommand* command = SetTarget(c.m_colour, c.m_depth);
        const std::vector<DrawListEntry> entries = Translate();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].GetCommand(), command);
        EXPECT_EQ(entries[0].m_key, kKey);
        EXPECT_EQ(command->m_colourTarget, List().GetTarget(c.m_colour)) << c.m_colour;
        EXPECT_EQ(command->m_colourTarget != kNoHandle, c.m_hasColour) << c.m_colour;
        EXPECT_EQ(command->m_depthTarget, List().GetTarget(c.m_depth)) << c.m_colour;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(command->m_viewport[i], c.m_rect[i]) << "target " << c.m_colour << " value " << i;
        // The current target stays readable after the translation has finished.
        EXPECT_EQ(List().GetCurrentTarget(), c.m_colour);
    }
    EXPECT_EQ(SetTarget(1, 2)->m_depthTarget, kNoHandle) << "filled in only by the translation";

    CopyCommand* copy = NewCopyCommand(kKey);
    copy->m_source = 1;
    copy->m_destination = 11;
    List().Add(copy);
    Translate();
    EXPECT_EQ(copy->m_sourceTexture, Shared().GetSlotTexture(ESharedTexture_BackBuffer));
    EXPECT_EQ(copy->m_destinationTexture, List().GetTarget(11));
}

TEST_F(RenderCommandListTest, ATypeBeyondTheLastEndsTheTranslation)
{
    ClearCommand* clear = NewClearCommand(kKey);
    List().Add(clear);
    List().Add(NewClipPlaneCommand(kKey + 1));
    List().Add(NewOcclusionQueryCommand(kKey + 2));
    RenderCommand* unknown = NewClearCommand(kKey + 3);
    // Count is the first value past the real types. The command is otherwise a valid clear, so
    // only its type can stop the translation.
    unknown->m_type = ERenderCommandType_Count;
    List().Add(unknown);
    // These two are valid but come after the unknown type, so neither may take effect.
    Pass(8, kKey + 4);
    SetTarget(9, 0, kKey + 5);
    const std::vector<DrawListEntry> entries = Translate();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].GetCommand(), clear);
    EXPECT_EQ(entries[2].m_key, kKey + 2);
    // Still 0, because the set-target for 9 was never reached.
    EXPECT_EQ(List().GetCurrentTarget(), 0u);
}

TEST_F(RenderCommandListTest, TheListHoldsFiveHundredCommands)
{
    // Three more commands than the list can hold, so that AppendAll has to stop partway.
    std::vector<RenderCommand*> commands(RenderCommandList::kCapacity + 3, nullptr);
    for (RenderCommand*& command : commands)
        command = NewClipPlaneCommand(kKey);
    // A null command is refused and takes no slot; otherwise AppendAll below would fit one command
    // fewer.
    EXPECT_FALSE(List().Add(nullptr));
    // The return value is the number of commands taken, not the number offered.
    EXPECT_EQ(List().AppendAll(commands.data(), uint32_t(commands.size())), RenderCommandList::kCapacity);
    EXPECT_EQ(List().GetCommand(499), commands[499]);
    EXPECT_FALSE(List().Add(commands.back()));
}

TEST_F(RenderCommandListTest, ClearsClipPlanesAndCopiesReachTheDevice)
{
    ClearCommand* stencil = NewClearCommand(kKey);
    // With colour and depth switched off, the stencil is the only part left to clear.
    stencil->m_clearColour = false;
    stencil->m_clearDepth = false;
    stencil->m_colour = 0xFF336699u;
    List().ExecuteCommand(*stencil);
    ClearCommand* all = NewClearCommand(kKey);
    all->m_extraFlags = 0x100;
    List().ExecuteCommand(*all);
    const std::vector<RecordedCall> clears = Log().Filter(EGraphicsCall_Clear);
    ASSERT_EQ(clears.size(), 2u);
    // The recorded arguments are the flags, the colour, the depth and the stencil value. The
    // colour is passed on even though the flags leave it out.
    EXPECT_EQ(clears[0].Word(0), uint32_t(EClearFlags_Stencil)) << "the stencil only";
    EXPECT_EQ(clears[0].Word(1), 0xFF336699u);
    EXPECT_EQ(clears[0].m_arguments[2], 1.0);
    EXPECT_EQ(clears[0].Word(3), 0u);
    // The three clear bits make 7, and the extra flags are joined to them: 0x100 | 7 = 0x107.
    EXPECT_EQ(clears[1].Word(0), 0x107u);

    ClipPlaneCommand* plane = NewClipPlaneCommand(kKey);
    plane->m_height = 0.25f;
    List().ExecuteCommand(*plane);
    const std::vector<RecordedCall> planes = Log().Filter(EGraphicsCall_SetClipPlane);
    ASSERT_EQ(planes.size(), 1u);
    // The plane's index comes first, then its four coefficients. (0, 0, 1, -0.25) keeps the points
    // where z - 0.25 >= 0, which are those at or above the given height.
    EXPECT_EQ(std::vector<double>(planes[0].m_arguments.begin(), planes[0].m_arguments.begin() + 5),
              (std::vector<double>{0, 0, 0, 1, -0.25}));

    // The copy reads the rectangle of the current target (128 x 128) onto the whole destination.
    SetTargetCommand* target = SetTarget(9, 0);
    CopyCommand* copy = NewCopyCommand(kKey);
    copy->m_destination = 11;
    const float rect[4] = {0.25f, 0.0f, 0.75f, 0.5f};
    std::copy(std::begin(rect), std::end(rect), copy->m_sourceRect);
    List().Add(copy);
    Translate();
    Log().Clear();
    // Executed in the order in which they were listed, after the translation has filled in their
    // handles.
    List().ExecuteCommand(*target);
    List().ExecuteCommand(*copy);
    const std::vector<RecordedCall> copies = Log().Filter(EGraphicsCall_StretchRect);
    ASSERT_EQ(copies.size(), 1u);
    // Arguments 0 and 5 are the two surfaces, so they are left out here. The source rectangle is
    // 0.25 * 128 = 32, 0, 0.75 * 128 = 96 and 0.5 * 128 = 64; the destination is the whole of
    // target 11, which is 64 x 64.
    EXPECT_EQ(std::vector<double>(copies[0].m_arguments.begin() + 1, copies[0].m_arguments.begin() + 5),
              (std::vector<double>{32, 0, 96, 64}));
    EXPECT_EQ(std::vector<double>(copies[0].m_arguments.begin() + 6, copies[0].m_arguments.begin() + 10),
              (std::vector<double>{0, 0, 64, 64}));

    // Commands that are not carried out by the device: nothing.
    Log().Clear();
    // A pass is drawn from its packet in the draw list, so executing the command itself makes no
    // device call.
    List().ExecuteCommand(*Pass(8));
    RenderCommand* unknown = NewClearCommand(kKey);
    unknown->m_type = 9;
    List().ExecuteCommand(*unknown);
    EXPECT_TRUE(Log().GetCalls().empty());
}

TEST_F(RenderCommandListTest, ASetTargetSetsTheViewportOnlyWhenItsByteIsSet)
{
    SetTargetCommand* command = SetTarget(1, 0);
    Translate();
    ASSERT_NE(command->m_colourTarget, kNoHandle);
    Log().Clear();
    List().ExecuteCommand(*command);
    EXPECT_EQ(Log().Count(EGraphicsCall_SetRenderTarget), 1u);
    EXPECT_EQ(Log().Count(EGraphicsCall_SetDepthStencilSurface), 1u);
    // Translation has worked out a viewport for the command, but with the byte unset it is not
    // sent.
    EXPECT_EQ(Log().Count(EGraphicsCall_SetViewport), 0u);

    command->m_setViewport = true;
    const float rect[4] = {10.7f, 20.2f, 110.9f, 70.5f};
    // Written over the translated rectangle; the command is not translated again, as that would
    // replace these values.
    std::copy(std::begin(rect), std::end(rect), command->m_viewport);
    Log().Clear();
    List().ExecuteCommand(*command);
    const std::vector<RecordedCall> viewports = Log().Filter(EGraphicsCall_SetViewport);
    ASSERT_EQ(viewports.size(), 1u);
    // The device takes x, y, width and height as whole numbers, with fractions cut off: 10.7
    // becomes 10, and the width of 110.9 - 10.7 = 100.2 becomes 100. The depth range from 0 to 1
    // follows.
    EXPECT_EQ(std::vector<double>(viewports[0].m_arguments.begin(), viewports[0].m_arguments.begin() + 6),
              (std::vector<double>{10, 20, 100, 50, 0, 1}));
}

TEST_F(RenderCommandListTest, OcclusionQueryCommandsBracketTheDevicesQueries)
{
    // Counts the recorded issue calls of one kind, since begins and ends are logged under the same
    // call.
    const auto issues = [this](EQueryIssue issue) {
        size_t count = 0;
        for (const RecordedCall& call : Log().Filter(EGraphicsCall_Issue))
            count += call.Word(0) == uint32_t(issue) ? 1 : 0;
        return count;
    };
    OcclusionQueryCommand* begin = NewOcclusionQueryCommand(kKey);
    OcclusionQueryCommand* end = NewOcclusionQueryCommand(kKey + 1);
    // A new query command is a begin; clearing this field makes it an end.
    end->m_begin = 0;

    List().ExecuteCommand(*end);
    EXPECT_EQ(Log().Count(EGraphicsCall_Issue), 0u) << "no query was begun";

    // One held-back result for each query of the loop below, so no query comes free again while
    // the test runs.
    for (int frame = 0; frame < 3; ++frame)
        Graphics().QueueOcclusionResult(100, 10);   // none ready for ten reads
    for (int frame = 0; frame < 3; ++frame)
    {
        // The earlier queries are still waiting, so each round has to begin a different one.
        List().ExecuteCommand(*begin);
        List().ExecuteCommand(*end);
    }
    EXPECT_EQ(issues(EQueryIssue_Begin), 3u);
    EXPECT_EQ(issues(EQueryIssue_End), 3u);
    // All three still wait: the begin does nothing and its end finds nothing to end.
    List().ExecuteCommand(*begin);
    List().ExecuteCommand(*end);
    EXPECT_EQ(issues(EQueryIssue_Begin), 3u);
    EXPECT_EQ(issues(EQueryIssue_End), 3u);
}
} // namespace
