/*
 * Drives a streamed render resource through its life: attach a chunk, poll IsReady until its
 * container is built, draw from it, detach, and poll Update until it is unloaded. Model blocks are
 * generated in memory, wrapped in an archive image and attached from there, so the tests run the
 * loading path without files on disk. The container becomes reachable through the shared
 * RendererState by a handle holding its id and submodel index, and its parameter set through the
 * ResourceRegistry. Creation and unloading are spread over polls and frames unless global switches
 * make them immediate. The last tests cover the two kinds that need no chunk, dynamic vertex
 * buffers and primitive builders.
 */
#include "tests/render/effects/binders/BinderTestsFixture.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "render/resources/BuilderContainer.h"
#include "render/queue/DrawList.h"
#include "render/effects/EffectDefinitions.h"
#include "render/device/IndexBuffer.h"
#include "render/effects/MaterialParameters.h"
#include "render/resources/ModelContainer.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/core/RenderModes.h"
#include "render/queue/RenderPass.h"
#include "render/queue/RenderQueue.h"
#include "render/device/RenderStateCache.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/effects/SelectEffectKey.h"
#include "render/resources/SpoolableRenderResource.h"
#include "render/device/Texture.h"
#include "render/effects/UberExecutor.h"
#include "render/device/VertexBuffer.h"
#include "tools/content/ModelBlockWriter.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kModelId = 0x140;
// Bytes per vertex in the generated buffer; the first test expects the same value as the stream
// stride on the device.
constexpr uint32_t kStride = 60;
// A handle in a block that means the model's own list 0, whatever id the model has. After loading,
// the group points at that list directly.
constexpr uint32_t kSpoolOwnList0 = 0xFFFD0000u;

/// One submodel drawing one strip group from a format-4 buffer, one material list of one
/// material with `textures` DXT1 textures (the first drawn); `submodels` submodels in all.
ModelBlockSpec StripModel(uint32_t containerId, uint32_t textures = 1, uint32_t submodels = 1)
{
    ModelBlockSpec spec;
    spec.m_containerId = containerId;
    spec.m_vertexBuffers.resize(1);
    // Six vertices filled with 0x3F bytes, so that any four of them read as an ordinary finite
    // float of about 0.75.
    spec.m_vertexBuffers[0].m_vertices.assign(size_t(kStride) * 6, 0x3F);
    spec.m_indices = {0, 1, 2, 3, 4, 5};
    // A block without an id of its own gets handle 0 here, which loading has to replace with the
    // id supplied at attach time.
    spec.m_groups.push_back({0, 6, containerId == 0 ? 0u : kSpoolOwnList0});
    for (uint32_t s = 0; s < submodels; ++s)
    {
        ModelSubmodelSpec submodel;
        // Each submodel draws the same single group, so raising the submodel count adds building
        // work without more geometry.
        submodel.m_drawLists[0].push_back({0, 1, 0});
        submodel.m_listMasks[0] = 3;
        spec.m_submodels.push_back(submodel);
    }
    spec.m_textureSet = true;
    ModelMaterialSpec material;
    for (uint32_t t = 0; t < textures; ++t)
    {
        // The colour changes with the index, so no two textures hold the same data.
        spec.m_textures.push_back(ModelBlockWriter::MakeDxt1Texture(8, 8, uint16_t(0x07E0 + t)));
        material.m_textures.push_back(t);
    }
    spec.m_materials.push_back(material);
    spec.m_lists.push_back({0, 1, ModelFormat::kListFlagNotCube, 0.0f});
    return spec;
}

// Gives each test an initialised model resource with its own state and archive. The effect
// registry and the mode switches are global, so constructor and destructor both put them in a
// known condition.
class SpoolableRenderResourceTest : public EffectTest
{
protected:
    SpoolableRenderResourceTest()
    {
        StoreEffectDefinitionMasks();
        ClearEnvironmentTextures();
        RenderModeSwitches::ImmediateCreation() = false;
        RenderModeSwitches::ImmediateUnload() = false;
        m_resource.Initialise(SpoolableRenderResource::kTypeStatic, 0);
    }
    ~SpoolableRenderResourceTest() override
    {
        // The executor has to let go of the last effect first, because the effects leave the
        // registry below and are destroyed with the fixture's members.
        UberExecutor::ExecuteUberEntry(nullptr);
        UberExecutor::ForgetBoundEffect();
        for (const std::unique_ptr<Effect>& effect : m_effects)
            ResourceRegistry::Get().Remove(effect->GetKeyLow(), effect->GetKeyHigh());
        // A test may end with a switch still on, as the immediate creation test does, and the next
        // one must not inherit it.
        RenderModeSwitches::ImmediateCreation() = false;
        RenderModeSwitches::ImmediateUnload() = false;
        // A created resource is unloaded before Release, so its buffers, textures and registry
        // entries are gone when the next test begins.
        if (m_resource.IsCreated())
        {
            EXPECT_TRUE(UnloadNow());
        }
        m_resource.Release();
        ClearEnvironmentTextures();
        ClearEffectDefinitionMasks();
    }

    /// The archive image of one entry; the archive reads it in place.
    void PutEntry(uint32_t tag, uint8_t version, const std::vector<uint8_t>& data)
    {
        ChunkArchiveWriter writer(EChunkLayout_Image);
        ASSERT_TRUE(writer.AddEntry(tag, version, data.data(), uint32_t(data.size()), "model"));
        std::string error;
        m_image.clear();
        ASSERT_TRUE(writer.Write(m_image, error)) << error;
        ASSERT_TRUE(m_archive.AttachImage(m_image.data(), m_image.size()));
    }
    // Keeps the encoded block in m_block, so a test can patch its bytes and wrap it again with
    // PutEntry.
    void PutModel(const ModelBlockSpec& spec, uint32_t tag = ChunkKind::kModelDataN, uint8_t version = 1)
    {
        std::string error;
        ASSERT_TRUE(ModelBlockWriter::Write(spec, m_block, error)) << error;
        PutEntry(tag, version, m_block);
    }
    /// Detaches and unloads in immediate-unload mode (a container gives back ten textures a call).
    bool UnloadNow()
    {
        RenderModeSwitches::ImmediateUnload() = true;
        m_resource.DetachChunk();
        bool done = false;
        for (uint32_t poll = 0; poll < 5 && !done; ++poll)
            done = m_resource.Update();
        RenderModeSwitches::ImmediateUnload() = false;
        return done;
    }
    // An unchecked cast, valid because m_resource is initialised as a model; it also needs the
    // container to exist.
    ModelContainer& Container() { return static_cast<ModelContainer&>(*m_resource.GetContainer()); }
    /// Polls as the chunk loader would, once a frame; answers the polls until ready (0: never).
    uint32_t PollUntilReady(uint32_t limit = 20)
    {
        for (uint32_t poll = 1; poll <= limit; ++poll)
        {
            const bool ready = m_resource.IsReady();
            m_state.AdvanceFrameCounter();
            if (ready)
                return poll;
        }
        return 0;
    }

    RendererState m_state;
    // Declared after m_state, which it is constructed on, so it is also destroyed before it.
    SpoolableRenderResource m_resource{m_state, ResourceRegistry::Get()};
    ChunkArchive m_archive;
    std::vector<uint8_t> m_image;
    // The encoded model block before it is wrapped into the archive image.
    std::vector<uint8_t> m_block;
    // Owns the test effects. The registry is handed plain pointers, so the destructor removes them
    // there before this vector dies.
    std::vector<std::unique_ptr<Effect>> m_effects;
};
} // namespace

TEST_F(SpoolableRenderResourceTest, AContentModelStreamsInResolvesByHandleAndItsDrawReachesTheDevice)
{
    PutModel(StripModel(kModelId));
    // Attaching only records the work; the container is built inside the IsReady polls that
    // follow.
    m_resource.AttachChunk(m_archive, 0);
    EXPECT_EQ(m_resource.GetState(), uint32_t(SpoolableRenderResource::EState_CreationPending));
    ASSERT_NE(PollUntilReady(), 0u);
    EXPECT_TRUE(m_resource.IsCreated());
    EXPECT_EQ(m_resource.GetContainerId(), int32_t(kModelId));

    // The id goes into the upper sixteen bits and the submodel into the lower: 0x140 gives
    // 0x01400000, and adding 1 asks for a second submodel that this model lacks.
    const uint32_t handle = kModelId << 16;
    EXPECT_EQ(m_state.GetContainer(handle), m_resource.GetContainer());
    ASSERT_NE(m_state.GetSubmodel(handle), nullptr);
    EXPECT_EQ(m_state.GetSubmodel(handle + 1), nullptr);
    ASSERT_NE(m_state.GetMaterialList(handle, false), nullptr);
    const PrimitiveGroup* const group = Container().GetGroup(0);
    ASSERT_NE(group, nullptr);
    // Both must be the same object: the group's own-list handle was resolved during loading and
    // not left for the draw.
    ASSERT_EQ(group->m_materialList, m_state.GetMaterialList(handle, false));

    // The list's parameter set, made as the textures attached, drawn through the per-entry effect
    // path with an effect of its key.
    const MaterialParameterSet* const set = Container().GetParameterSets().Get(0);
    ASSERT_NE(set, nullptr);
    // The set is registered under the model's handle as the low key and 0 as the high one.
    EXPECT_EQ(ResourceRegistry::Get().Find(kModelId << 16, 0, EResourceCategory_ParameterSet), set);
    ASSERT_FALSE(set->m_textureReferences.empty());
    // The end key is exclusive, one past the key of the last texture.
    EXPECT_EQ(Container().GetEndTextureKey(), set->m_textureReferences.back()->GetKey() + 1);
    RenderPacket* const packet = AllocParameterPacket();
    ASSERT_NE(packet, nullptr);
    packet->m_effectType = EEffectType_Uber;
    // The key is computed from the packet and the pass block, so the test effect is registered
    // under what the executor will look up. The effect type has to be set on the packet before
    // this.
    const EffectKey key = UberExecutor::EffectKeyFor(*packet, *set->GetPassBlock(0, 0));
    m_effects.push_back(MakeEffect({{"g_samDiffuse", ETestParameter_Texture}}, key));
    ASSERT_TRUE(ResourceRegistry::Get().Insert(EResourceCategory_Effect, m_effects.back().get()));
    // The draw entry refers to geometry by pointer, so the group's record is copied into frame
    // memory for it.
    auto* const geometry = static_cast<GeometryRecord*>(FrameArena::Instance().Allocate(sizeof(GeometryRecord), 4));
    *geometry = group->m_geometry;
    DrawListEntry entry = DrawListEntry::MakeDraw(packet, geometry, 0, set);
    // The cache on this device with no buffers bound (what earlier draws left pending goes first).
    RenderStateCache::Instance().Initialise(Device());
    RenderStateCache::Instance().Commit(true);
    RenderStateCache::Instance().ResetToDefaults();
    RenderQueue::Instance().SetCurrentPass(ERenderPassId_Main);
    Log().Clear();
    UberExecutor::ExecuteUberEntry(&entry);
    UberExecutor::ExecuteUberEntry(nullptr);
    // Pass selection belongs to a global queue, so it is put back once the draw is done.
    RenderQueue::Instance().SetCurrentPass(ERenderPassId_Unchanged);

    GpuVertexBuffer* const vertices = Pools().GetVertexBuffer(Container().GetVertexBuffer(0));
    GpuIndexBuffer* const indices = Pools().GetIndexBuffer(Container().GetIndexBuffer());
    GpuTexture* const texture = Pools().GetTexture(PoolHandle(group->m_materialList->GetEntry(0)->m_texture));
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    ASSERT_NE(texture, nullptr);
    // The last call before the draw decides what is bound, so back() is compared. Word 1 is the
    // buffer and word 3 the stride, in the argument order of SetStreamSource.
    const std::vector<RecordedCall> streams = Log().Filter(EGraphicsCall_SetStreamSource);
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(streams.back().Word(1), GetNullObjectId(vertices->GetDeviceBuffer()));
    EXPECT_EQ(streams.back().Word(3), kStride);
    const std::vector<RecordedCall> indexCalls = Log().Filter(EGraphicsCall_SetIndices);
    ASSERT_FALSE(indexCalls.empty());
    EXPECT_EQ(indexCalls.back().Word(0), GetNullObjectId(indices->GetDeviceBuffer()));
    EXPECT_EQ(TexturesSet(*m_effects.back(), "g_samDiffuse"),
              std::vector<uint32_t>{GetNullObjectId(texture->GetTexture())});
    const std::vector<RecordedCall> draws = Log().Filter(EGraphicsCall_DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Word(0), uint32_t(EPrimitiveType_TriangleStrip));
    // The primitive count is the last argument. A strip yields two triangles fewer than it has
    // indices.
    EXPECT_EQ(draws[0].Word(draws[0].m_argumentCount - 1), 4u) << "six strip indices draw four triangles";

    ASSERT_TRUE(UnloadNow());
    // Unloading must also take the parameter set out of the registry; the search covers any
    // category.
    EXPECT_EQ(ResourceRegistry::Get().Find(kModelId << 16, 0, EResourceCategory_Any), nullptr);
}

// Each poll does a bounded piece of work, so a large model does not stall a frame. With 12
// textures and 7 submodels the model is ready on the fourth poll.
TEST_F(SpoolableRenderResourceTest, CreationIsSlicedByFiveTexturesAndFiveSubmodelsAPoll)
{
    PutModel(StripModel(kModelId, 12, 7));
    m_resource.AttachChunk(m_archive, 0);
    const uint32_t madePerPoll[] = {5, 10, 12};
    for (const uint32_t made : madePerPoll)
    {
        EXPECT_FALSE(m_resource.IsReady());
        EXPECT_EQ(Container().GetTextures()->GetCreatedCount(), made);
        EXPECT_EQ(m_state.GetSubmodel(kModelId << 16), nullptr) << "not drawn before it is ready";
    }
    // The third poll made the last two textures and still went on to build five submodels, its
    // full share. The fourth only has two left.
    EXPECT_EQ(Container().GetBuiltSubmodelCount(), 5u);
    EXPECT_TRUE(m_resource.IsReady());
    EXPECT_EQ(Container().GetBuiltSubmodelCount(), 7u);
    EXPECT_NE(m_state.GetSubmodel(kModelId << 16), nullptr);
}

// The same model as in the sliced test, which needs four polls when the switch is off.
TEST_F(SpoolableRenderResourceTest, ImmediateCreationFinishesInOnePoll)
{
    RenderModeSwitches::ImmediateCreation() = true;
    PutModel(StripModel(kModelId, 12, 7));
    m_resource.AttachChunk(m_archive, 0);
    EXPECT_TRUE(m_resource.IsReady());
    EXPECT_TRUE(m_resource.IsCreated());
}

TEST_F(SpoolableRenderResourceTest, DetachStopsDrawingAtOnceAndUnloadsAfterMoreThanThreeFrames)
{
    PutModel(StripModel(kModelId));
    m_resource.AttachChunk(m_archive, 0);
    ASSERT_NE(PollUntilReady(), 0u);
    m_resource.DetachChunk();
    // Detaching stamps the current frame, and the unload waits until the counter has moved past
    // that stamp by more than the delay.
    EXPECT_EQ(m_resource.GetFrameStamp(), m_state.GetFrameCounter());
    EXPECT_EQ(m_state.GetSubmodel(kModelId << 16), nullptr) << "the model stops resolving while its unload waits";
    // The loop includes the delay itself: detached at frame F, updates at F up to F plus the delay
    // still refuse, and the one after it unloads. The resource counts as created all that time.
    for (uint32_t frame = 0; frame <= RendererState::kUnloadDelayFrames; ++frame)
    {
        EXPECT_FALSE(m_resource.Update()) << frame;
        EXPECT_TRUE(m_resource.IsCreated());
        m_state.AdvanceFrameCounter();
    }
    EXPECT_TRUE(m_resource.Update());
    EXPECT_FALSE(m_resource.IsCreated());
    EXPECT_EQ(m_resource.GetState(), uint32_t(SpoolableRenderResource::EState_Idle));
    // The container object survives the unload, empty, so the resource can take another chunk.
    EXPECT_EQ(Container().GetKind(), RenderContainerBase::kKindNothing);

    // Attached again, it loads again.
    m_resource.AttachChunk(m_archive, 0);
    ASSERT_NE(PollUntilReady(), 0u);
    EXPECT_NE(m_state.GetSubmodel(kModelId << 16), nullptr);
}

// One call is enough here because the model has a single texture, well under the limit of ten a
// call.
TEST_F(SpoolableRenderResourceTest, ImmediateUnloadModeUnloadsOnTheFirstUpdate)
{
    PutModel(StripModel(kModelId));
    m_resource.AttachChunk(m_archive, 0);
    ASSERT_NE(PollUntilReady(), 0u);
    RenderModeSwitches::ImmediateUnload() = true;
    m_resource.DetachChunk();
    EXPECT_TRUE(m_resource.Update());
    EXPECT_FALSE(m_resource.IsCreated());
}

TEST_F(SpoolableRenderResourceTest, OnlyModelEntriesOfTheirVersionsAreTaken)
{
    const struct
    {
        uint32_t m_tag;
        uint8_t m_version;
        bool m_taken;
    } cases[] = {
        {ChunkKind::kModelData, 9, true},  {ChunkKind::kModelDataN, 1, true}, {ChunkKind::kModelData, 8, false},
        {ChunkKind::kModelData, 1, false}, {ChunkKind::kModelDataN, 9, false}, {ChunkKind::kFontBank, 1, false},
    };
    for (const auto& c : cases)
    {
        PutModel(StripModel(kModelId), c.m_tag, c.m_version);
        m_resource.AttachChunk(m_archive, 0);
        EXPECT_EQ(m_resource.GetState(), c.m_taken ? uint32_t(SpoolableRenderResource::EState_CreationPending)
                                                   : uint32_t(SpoolableRenderResource::EState_Idle))
            << c.m_tag << " v" << int(c.m_version);
        // A taken entry must be loaded and unloaded before the next case, as an attach is ignored
        // unless the resource is idle. A refused one never left that state.
        if (c.m_taken)
        {
            ASSERT_NE(PollUntilReady(), 0u);
            ASSERT_TRUE(UnloadNow());
        }
    }
    EXPECT_EQ(m_resource.GetTag(), 0x4E58444Du);
}

TEST_F(SpoolableRenderResourceTest, AttachAndDetachAreOnlyTakenWhenIdle)
{
    // Twelve textures keep creation going over several polls, so the calls below arrive in the
    // middle of it.
    PutModel(StripModel(kModelId, 12, 1));
    m_resource.AttachChunk(m_archive, 0);
    EXPECT_FALSE(m_resource.IsReady());
    const uint32_t made = Container().GetTextures()->GetCreatedCount();
    m_resource.AttachChunk(m_archive, 0);   // does not restart
    m_resource.DetachChunk();               // ignored during creation
    EXPECT_EQ(m_resource.GetState(), uint32_t(SpoolableRenderResource::EState_CreationPending));
    EXPECT_FALSE(m_resource.IsReady());
    // Progress went from 5 textures to 10; a restart would have shown 5 again.
    EXPECT_GT(Container().GetTextures()->GetCreatedCount(), made);
    ASSERT_NE(PollUntilReady(), 0u);

    // A resource detached with nothing created goes idle at its next update.
    SpoolableRenderResource empty(m_state, ResourceRegistry::Get());
    empty.Initialise(SpoolableRenderResource::kTypeStatic, 0);
    // Detaching an idle resource does move it to the pending state, but with nothing created the
    // frame delay does not apply.
    empty.DetachChunk();
    EXPECT_EQ(empty.GetState(), uint32_t(SpoolableRenderResource::EState_UnloadPending));
    EXPECT_TRUE(empty.Update());
    EXPECT_EQ(empty.GetState(), uint32_t(SpoolableRenderResource::EState_Idle));
    // Released resources take no chunks.
    empty.Release();
    EXPECT_EQ(empty.GetType(), SpoolableRenderResource::kTypeNone);
    // The archive still holds a valid model, so only the released state can be the reason it is
    // not taken.
    empty.AttachChunk(m_archive, 0);
    EXPECT_EQ(empty.GetState(), uint32_t(SpoolableRenderResource::EState_Idle));
}

// The block carries id 0, so the id passed with the attach is used, and the group's handle must be
// rewritten to it as well. Here 300 in the upper half gives 0x012C0000.
TEST_F(SpoolableRenderResourceTest, APendingIdNamesTheModelAndItsOwnHandles)
{
    PutModel(StripModel(0));
    m_resource.AttachChunkWithArgument(300, m_archive, 0);
    ASSERT_NE(PollUntilReady(), 0u);
    EXPECT_EQ(m_resource.GetContainerId(), 300);
    EXPECT_EQ(m_state.GetContainer(300u << 16), m_resource.GetContainer());
    EXPECT_EQ(Container().GetGroup(0)->m_materialHandle >> 16, 300u);
    EXPECT_EQ(Container().GetGroup(0)->m_materialList, m_state.GetMaterialList(300u << 16, false));
}

TEST_F(SpoolableRenderResourceTest, ARefusedBlockIsDroppedInsteadOfKeepingTheLoaderWaiting)
{
    // Fills m_block with a valid block first; one word of it is then spoiled and the archive
    // rebuilt, so that word is the sole difference from a model that loads.
    PutModel(StripModel(kModelId));
    // The vertex buffer count word says eleven.
    const uint32_t tooMany = 11;
    std::memcpy(m_block.data() + 0x3C, &tooMany, sizeof(tooMany));
    PutEntry(ChunkKind::kModelDataN, 1, m_block);
    m_resource.AttachChunk(m_archive, 0);
    // Ready here means that there is nothing left to wait for, not that a model exists; callers
    // tell the two apart with IsCreated.
    EXPECT_TRUE(m_resource.IsReady());
    EXPECT_FALSE(m_resource.IsCreated());
    EXPECT_EQ(m_resource.GetState(), uint32_t(SpoolableRenderResource::EState_Idle));
    EXPECT_EQ(m_state.GetSubmodel(kModelId << 16), nullptr);
}

TEST_F(SpoolableRenderResourceTest, ADynamicVertexResourceRegistersItsBufferContainerAndHearsOfFrames)
{
    struct Listener final : RenderResourceListener
    {
        void OnRenderResourceFrame(SpoolableRenderResource&) override { ++m_calls; }
        int m_calls = 0;
    } listener;
    // Here the count is per submodel: 2 submodels of 8 elements give the 16 checked below.
    // BufferContainer::Create takes the total instead.
    const DynamicBufferParameters parameters{0x0900, 2, 8, 0, EBufferTopology_QuadList};
    SpoolableRenderResource dynamic(m_state, ResourceRegistry::Get());
    // For this type the second argument is the address of a parameter block, where the model type
    // is given 0. The container is made and registered at once, without a chunk.
    dynamic.Initialise(SpoolableRenderResource::kTypeDynamicVertices, reinterpret_cast<uintptr_t>(&parameters));
    dynamic.SetListener(&listener);
    auto* const container = static_cast<BufferContainer*>(m_state.GetContainer(0x0900u << 16));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container, dynamic.GetContainer());
    EXPECT_EQ(container->GetElementCount(), 16u);
    EXPECT_EQ(container->GetStride(), 60u);
    EXPECT_EQ(container->GetTopology(), uint32_t(EBufferTopology_QuadList));
    EXPECT_TRUE(dynamic.Update()) << "nothing is pending for a dynamic resource";
    // A deferred release detaches it first: with no chunk data there is nothing to wait for.
    dynamic.DetachChunk();
    EXPECT_TRUE(dynamic.Update());
    // Detaching leaves the buffer container in place; it is Release that takes it out of the
    // state.
    EXPECT_EQ(m_state.GetContainer(0x0900u << 16), container);

    // Twelve floats per vertex is the 48-byte dynamic layout, which the container stores as 60
    // bytes.
    const float vertices[4][12] = {};
    // The low half of the handle picks submodel 1, so that submodel's write position moves.
    EXPECT_TRUE(dynamic.Upload({4, vertices, (0x0900u << 16) | 1}));
    EXPECT_EQ(container->GetWritePosition(1), 4u);
    EXPECT_FALSE(m_resource.Upload({4, vertices, 0})) << "a model resource takes no uploads";

    dynamic.NotifyFrame();
    m_resource.SetListener(&listener);
    // The model resource has the same listener but does not report frames, so the count stays at
    // 1.
    m_resource.NotifyFrame();
    EXPECT_EQ(listener.m_calls, 1);
    dynamic.Release();
    EXPECT_EQ(m_state.GetContainer(0x0900u << 16), nullptr);
    // After Release the listener is no longer called, even though nobody cleared it.
    dynamic.NotifyFrame();
    EXPECT_EQ(listener.m_calls, 1);
}

TEST_F(SpoolableRenderResourceTest, APrimitiveBuilderTakesTheFirstFreeBuilderIdAndForwardsItsPrimitives)
{
    const uint32_t first = uint32_t(SpoolableRenderResource::kFirstBuilderId) << 16;
    // Occupies the first builder id, so the search has to step to the next one.
    RenderContainer holder;
    holder.SetId(uint16_t(SpoolableRenderResource::kFirstBuilderId));
    m_state.RegisterContainer(holder);
    SpoolableRenderResource builder(m_state, ResourceRegistry::Get());
    builder.Initialise(SpoolableRenderResource::kTypeDynamicIndices, 0);
    ASSERT_EQ(builder.GetContainerId(), SpoolableRenderResource::kFirstBuilderId + 1);
    const uint32_t handle = first + 0x10000u;
    EXPECT_EQ(m_state.GetContainer(handle), builder.GetContainer());
    EXPECT_TRUE(builder.GetContainer()->IsReady());
    EXPECT_TRUE(builder.Update());

    // The first primitive gets index 0, so its handle equals the container's. A return of 0 means
    // that nothing was added.
    EXPECT_EQ(builder.AddPrimitive({5, 2, EParticleKind_Sprite}), handle);
    EXPECT_EQ(m_resource.AddPrimitive({5, 2, EParticleKind_Sprite}), 0u) << "a model resource builds nothing";
    EXPECT_FALSE(m_resource.CreateBuffers());
    // Primitives are declared first, then the buffers are created, and only then is data uploaded.
    ASSERT_TRUE(builder.CreateBuffers());
    SpriteParticleRecord sprites[2] = {};
    sprites[0].m_endTime = sprites[1].m_endTime = 1.0f;
    // The result counts vertices, not particles: two sprites of four corners make 8.
    EXPECT_EQ(builder.UploadPrimitives(handle, {2, sprites}), 8u);
    LineParticleRecord lines[1] = {};
    // The primitive was declared for sprites, so line records sent to it are refused with 0.
    EXPECT_EQ(builder.UploadPrimitives(handle, {1, lines}), 0u);
    EXPECT_EQ(m_resource.UploadPrimitives(handle, {2, sprites}), 0u);
    EXPECT_TRUE(builder.Upload({0, nullptr, handle}));

    builder.Release();
    EXPECT_EQ(m_state.GetContainer(handle), nullptr);
    EXPECT_EQ(builder.GetContainerId(), -1);
    EXPECT_EQ(builder.AddPrimitive({5, 2, EParticleKind_Sprite}), 0u);
    // The state outlives this local container, so it must be taken out before it is destroyed.
    m_state.UnregisterContainer(holder);
}

TEST_F(SpoolableRenderResourceTest, APrimitiveBuilderWithEveryBuilderIdTakenMakesNoContainer)
{
    // Both end ids belong to the range, hence the added one.
    const int32_t count = SpoolableRenderResource::kLastBuilderId - SpoolableRenderResource::kFirstBuilderId + 1;
    // Sized once up front: the state keeps track of these containers by address, and a growing
    // vector would move them.
    std::vector<RenderContainer> holders(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        holders[size_t(i)].SetId(uint16_t(SpoolableRenderResource::kFirstBuilderId + i));
        m_state.RegisterContainer(holders[size_t(i)]);
    }
    SpoolableRenderResource builder(m_state, ResourceRegistry::Get());
    builder.Initialise(SpoolableRenderResource::kTypeDynamicIndices, 0);
    // Running out of ids is not fatal: the resource stays without a container, and its calls
    // answer 0 or false.
    EXPECT_EQ(builder.GetContainer(), nullptr);
    EXPECT_EQ(builder.GetContainerId(), -1);
    EXPECT_EQ(builder.AddPrimitive({5, 2, EParticleKind_Sprite}), 0u);
    EXPECT_FALSE(builder.CreateBuffers());
    builder.Release();
    // The holders are locals and the state is not, so each one is unregistered before the vector
    // goes away.
    for (RenderContainer& holder : holders)
        m_state.UnregisterContainer(holder);
}
