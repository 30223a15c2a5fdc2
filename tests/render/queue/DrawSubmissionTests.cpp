/*
 * Follows draw requests of each kind through DrawSubmission into the render queue and inspects
 * what was queued: the sort key, the material, the packet and its list of parameter sets. The
 * fixture builds a small world of one view, one model, one material registry and fake geometry on
 * a recording device. A test normally calls BeginFrame, submits, and reads the entries back in
 * sorted order; EndFrame is needed where the contents of the shared sets matter. The last part
 * covers the shared sets, the depth and environment maths, and the batching of requests.
 */
#include "tests/render/device/HandlePoolsTestDevice.h"

#include "render/queue/DrawSubmission.h"

#include "render/services/DrawRequestBatch.h"
#include "render/queue/DrawSubmitModel.h"
#include "render/device/FrameArena.h"
#include "render/effects/MaterialComponents.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/NameId.h"
#include "render/effects/ParameterSet.h"
#include "render/effects/RenderPacket.h"
#include "render/core/RenderParameters.h"
#include "render/queue/RenderQueue.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/core/ViewParameters.h"

#include "render/device/RenderFlags.h"
#include "render/effects/EffectDefinitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kViewIndex = 3;
constexpr uint32_t kModelMaterialKey = 0x01230004u;
// The particle and dynamic handles share their high half with the material key of the same kind
// and differ in the low half, so a lookup that mixed up handle and key would find nothing.
constexpr uint32_t kParticleHandle = 0x02000001u;
constexpr uint32_t kParticleMaterialKey = 0x02000000u;
constexpr uint32_t kDynamicHandle = 0x03000002u;
constexpr uint32_t kDynamicMaterialKey = 0x03000000u;
// The four bits from bit 16 up hold the scroll speed, here 15 of 15.
constexpr uint32_t kScrollWord = (1u << 22) | (1u << 23) | (15u << 16);

/// Particle and dynamic geometry of fixed handles.
class FakeGeometry final : public DrawGeometrySource
{
public:
    bool GetParticleGeometry(uint32_t handle, GeometryRecord& out, uint32_t& materialKey, bool& lines) override
    {
        // Unknown handles are refused before the outputs are touched.
        if (handle != kParticleHandle)
            return false;
        out = {};
        out.m_primitiveCount = m_primitives;
        materialKey = kParticleMaterialKey;
        lines = m_lines;
        return true;
    }
    bool GetDynamicGeometry(uint32_t handle, GeometryRecord& out, uint32_t& materialKey) override
    {
        // Compares only the high halves, so a handle with another low half is accepted here,
        // unlike in TakeScreenVertices, which wants the exact handle.
        if (RenderHandle::High(handle) != RenderHandle::High(kDynamicHandle))
            return false;
        out = {};
        out.m_primitiveCount = m_primitives;
        out.m_vertexBuffer = m_dynamicBuffer;
        materialKey = m_dynamicKey;
        return true;
    }
    bool TakeScreenVertices(uint32_t handle, const ScreenVertex* vertices, uint32_t count,
                            GeometryRecord& out) override
    {
        if (handle != kDynamicHandle)
            return false;
        // The vertices are copied, so tests can read them after the call. A later call replaces
        // them, which is why a test can tell from the size whether another batch arrived.
        m_taken.assign(vertices, vertices + count);
        out = {};
        // Six vertices make two primitives. The four corners of a sprite come out as one by
        // integer division, which is enough for the geometry not to count as empty.
        out.m_primitiveCount = count / 3;
        return true;
    }
    std::vector<ScreenVertex> m_taken;
    // Setting this to zero stands for geometry that has nothing to draw.
    uint32_t m_primitives = 2;
    uint32_t m_dynamicKey = kDynamicMaterialKey;
    PoolHandle m_dynamicBuffer = PoolHandle(0);
    bool m_lines = false;
};

/// A material of one variant whose six records draw in a bin.
struct TestMaterial
{
    TestMaterial(uint32_t key, uint32_t bin, uint32_t flags = 0) : m_set(key, 0)
    {
        for (MaterialPassBlock& block : m_blocks)
        {
            block.m_renderBin = bin;
            block.m_renderFlags = flags;
            // All passes start with the uber effect, so a test can see when a particle or sprite
            // draw has changed the key in place.
            block.m_effectKey = EffectKey(0, EEffectType_Uber);
        }
        m_set.m_variantCount = 1;
        // The set points into this same object, so a TestMaterial must not be copied or moved, and
        // must stay alive as long as the registry can hand its set out.
        m_set.m_passBlocks = m_blocks;
    }
    MaterialPassBlock m_blocks[MaterialParameterSet::kPassCount];
    MaterialParameterSet m_set;
};

/// On the recording backend, so that a draw that reached the device would show in its log.
class DrawSubmissionTest : public GpuDeviceTest
{
protected:
    DrawSubmissionTest()
    {
        FrameArena::Instance().Reset();
        // Packet ids start afresh for each test; the sort falls back on them for ties, and some
        // tests use them to recover the order of submission.
        ResetRenderPacketIds();
        // An EXPECT is used because the ASSERT macros cannot be used inside a constructor.
        EXPECT_EQ(m_queue->Create(), 0);
        m_queue->ResetBuffers();
        // The defaults go in first, then the few values the tests depend on. Shadow culling in
        // particular has to be on for far models to be drawn once.
        m_tweakables.FillDefaults();
        m_tweakables.SetValue(ERendererTweakable_EnableShadowCulling, 1);
        m_tweakables.SetValue(ERendererTweakable_UseHighLodForLowLodStatics, 0);
        m_tweakables.SetValue(ERendererTweakable_AmbientBias, 0);
        m_tweakables.SetValue(ERendererTweakable_FullBrightBrightness, 100);
        m_submitter.SetViewId(kViewIndex);
        // With the camera at the origin, the distance given to Request is also the distance from
        // the camera.
        PlaceCamera({0.0f, 0.0f, 0.0f, 1.0f});

        // The services are filled in completely before the submission is built from them.
        m_services.m_queue = m_queue.get();
        m_services.m_registry = &m_registry;
        m_services.m_tweakables = &m_tweakables;
        m_services.m_parameters = &m_parameters;
        m_services.m_state = &m_state;
        m_services.m_geometry = &m_geometry;
        m_submission = std::make_unique<DrawSubmission>(m_submitter, m_view, m_services);

        // A model with one draw list (flags 0x01) of one entry with one group, and a shadow list (0x20).
        m_groups.resize(2);
        for (PrimitiveGroup& group : m_groups)
        {
            group.m_materialHandle = kModelMaterialKey;
            group.m_materialList = &m_materialList;
        }
        m_materialList.m_materials = &m_renderMaterial;
        m_materialList.m_count = 1;
        // The first entry takes group 0 and the second takes group 1, so the main list and the
        // shadow list draw separate groups and a test can spoil the material of one alone.
        m_entries[0] = {0, 1, 0};
        m_entries[1] = {1, 1, 0};
        m_model.m_box = &m_box;
        m_model.m_lists[0] = {DrawRequestFlags::kLowDetail | DrawRequestFlags::kHighDetail, &m_entries[0], 1};
        m_model.m_lists[1] = {DrawRequestFlags::kCastShadow, &m_entries[1], 1};
        m_model.m_groups = m_groups.data();
        m_model.m_groupCount = uint32_t(m_groups.size());
        SetModelBin(5);
        // Drops what the set-up itself sent to the device, so that the log holds only calls made
        // by the test.
        Log().Clear();
    }
    ~DrawSubmissionTest() override
    {
        m_queue->Destroy();
        FrameArena::Instance().Reset();
    }

    void PlaceCamera(const Vector4& position)
    {
        Matrix44 camera = Matrix44::Identity();
        // Row 3 holds the position; the rotation stays the identity.
        camera.m_rows[3] = position;
        m_view.SetCamera(camera);
    }
    void SetModelBin(uint32_t bin, uint32_t flags = 0)
    {
        // The bin is written to the model's render material and to the passes of the registered
        // set, so both agree. Calling this again puts a new set under the same key.
        m_renderMaterial.m_renderBin = uint8_t(bin);
        m_modelMaterial = std::make_unique<TestMaterial>(kModelMaterialKey, bin, flags);
        m_registry.Insert(EResourceCategory_ParameterSet, &m_modelMaterial->m_set);
    }
    DrawRequest Request(float distance, uint32_t flags = DrawRequestFlags::kLowDetail)
    {
        DrawRequest request{};
        request.m_world = Matrix44::Identity();
        // The object stands straight ahead on the z axis, its distance being the only thing that
        // varies.
        request.m_world.m_rows[3] = {0.0f, 0.0f, distance, 1.0f};
        request.m_flags = flags;
        request.m_alpha = 0.5f;
        return request;
    }
    /// The queued entries in sorted order.
    std::vector<DrawListEntry> Entries()
    {
        // Sorting happens here, on every call. The returned entries are copies, but they still
        // point at the queue's packets, and entries of earlier frames stay in the list until a
        // test clears the queue.
        m_queue->Sort();
        DrawList& list = *m_queue->GetDrawList();
        return {list.begin(), list.end()};
    }
    /// "shared:<n>" for the frame's shared sets, else the sorted names of the set.
    std::vector<std::string> Describe(const RenderPacket& packet) const
    {
        // The names are indexed by the ESharedSet value, so this order must follow that
        // enumeration.
        static const char* const kShared[] = {"camera", "lit", "fullbright", "empty", "identityenv", "sunenv", "uv",
                                               "projector"};
        std::vector<std::string> out;
        const ParameterSetList& list = *packet.Get<EPacketComponent_ParameterBlock>();
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            std::string text;
            // Shared sets are recognised by address, not by contents, because the point is that
            // draws really use the frame's common set.
            for (uint32_t s = 0; s < DrawSubmission::ESharedSet_Count; ++s)
                if (list.GetSet(i) == m_submission->GetSharedSet(DrawSubmission::ESharedSet(s)))
                    text = kShared[s];
            // Any other set is described by its number of parameters, so "own:4" is a set of the
            // draw's own with four values.
            if (text.empty())
                text = "own:" + std::to_string(list.GetSet(i)->GetTable().Count());
            out.push_back(text);
        }
        return out;
    }
    static Vector4 VectorOf(const ParameterSet& set, const char* name)
    {
        const ParameterValue* value = set.Find(NameId(name));
        // A missing parameter gives four times -99 instead of a failure, so a table of cases can
        // also state that a name is expected to be absent.
        if (value == nullptr)
            return {-99.0f, -99.0f, -99.0f, -99.0f};
        const float* f = value->m_data.m_floats;
        return {f[0], f[1], f[2], f[3]};
    }

    std::unique_ptr<RenderQueue> m_queue = std::make_unique<RenderQueue>();
    ResourceRegistry m_registry;
    RendererTweakableTable m_tweakables;
    RenderParameterBlock m_parameters;
    RendererState m_state;
    FakeGeometry m_geometry;
    DrawSubmitter m_submitter;
    ViewParameters m_view;
    DrawSubmissionServices m_services;
    // Declared after the queue, view and services it was built from, so it is destroyed before
    // them.
    std::unique_ptr<DrawSubmission> m_submission;

    RenderSubmodel m_box;
    RenderMaterial m_renderMaterial;
    RenderMaterialList m_materialList;
    std::vector<PrimitiveGroup> m_groups;
    ModelDrawEntryInfo m_entries[2];
    DrawSubmitModel m_model;
    std::unique_ptr<TestMaterial> m_modelMaterial;
};

// ---- One table over the draw kinds ----------------------------------------------------------------

enum EDrawKind
{
    EDrawKind_Model,
    EDrawKind_Instance,
    EDrawKind_Skinned,
    EDrawKind_Particles,
    EDrawKind_Dynamic,
};

struct KindCase
{
    const char* m_name;
    EDrawKind m_kind;
    float m_distance;
    uint32_t m_expectedBin;
    bool m_expectedDrawOnce;
    uint32_t m_expectedEffectType;   ///< of the queued material's pass-0 record
    std::vector<std::string> m_expectedSets;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.m_name;
}

class DrawSubmissionKindTest : public DrawSubmissionTest, public testing::WithParamInterface<KindCase>
{
};

TEST_P(DrawSubmissionKindTest, QueuesOneEntryWithTheKindsBinKeyPacketAndSets)
{
    const KindCase& c = GetParam();
    // Both materials are registered whatever the kind, so a draw that took the wrong one would be
    // caught by the comparison of material pointers further down.
    TestMaterial particles(kParticleMaterialKey, 44, 0);
    TestMaterial dynamic(kDynamicMaterialKey, 30, 0);
    m_registry.Insert(EResourceCategory_ParameterSet, &particles.m_set);
    m_registry.Insert(EResourceCategory_ParameterSet, &dynamic.m_set);

    m_submission->BeginFrame();
    // Right for the three kinds that draw the model; the particle and dynamic cases replace it.
    const MaterialParameterSet* expectedMaterial = &m_modelMaterial->m_set;
    switch (c.m_kind)
    {
    case EDrawKind_Model: m_submission->DrawModel(Request(c.m_distance), nullptr, &m_model); break;
    case EDrawKind_Instance: m_submission->DrawInstance(Request(c.m_distance), nullptr, nullptr, &m_model); break;
    case EDrawKind_Skinned:
    {
        const Matrix44 bones[2] = {Matrix44::Identity(), Matrix44::Identity()};
        DrawRequestExtended request;
        request.m_world = Request(c.m_distance).m_world;
        request.m_flags = DrawRequestFlags::kLowDetail;
        request.m_bones = bones;
        request.m_boneCount = 2;
        request.m_scale = 2.0f;
        m_submission->DrawSkinned(request, nullptr, &m_model);
        // The packet can be read before sorting because it is the only one queued. Its own set has
        // index 5, behind the five shared ones, and carries the scale of 2 in x, y and z with w
        // left at 1, along with both bone matrices.
        const RenderPacket& packet = *m_queue->GetDrawList()->begin()->GetPacket();
        const ParameterSet& own = *packet.Get<EPacketComponent_ParameterBlock>()->GetSet(5);
        EXPECT_TRUE(VectorOf(own, "g_VertexScaleFactor").NearlyEqual({2.0f, 2.0f, 2.0f, 1.0f}));
        ASSERT_NE(own.Find(NameId("g_mWorldMatrixArray")), nullptr);
        EXPECT_EQ(own.Find(NameId("g_mWorldMatrixArray"))->m_count, 2u);
        break;
    }
    case EDrawKind_Particles:
    {
        ParticleDrawRequest request;
        request.m_handle = kParticleHandle;
        request.m_time = 40000.0f;
        request.m_alpha = 0.25f;
        m_submission->DrawParticles(request);
        expectedMaterial = &particles.m_set;
        break;
    }
    case EDrawKind_Dynamic:
    {
        // For dynamic geometry the flags field carries the vertex count instead of detail flags.
        DrawRequest request = Request(c.m_distance, 6);   // six vertices
        request.m_handle = kDynamicHandle;
        m_submission->DrawDynamic(request, nullptr);
        expectedMaterial = &dynamic.m_set;
        break;
    }
    }
    // Ends the frame before the entries are read, so the checks below describe a finished frame.
    m_submission->EndFrame();

    const std::vector<DrawListEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u) << c.m_name;
    const DrawListEntry& entry = entries[0];
    EXPECT_EQ(GetSortKeyViewGroup(entry.m_key), kViewIndex) << c.m_name;
    EXPECT_EQ(GetSortKeyBin(entry.m_key), c.m_expectedBin) << c.m_name;
    EXPECT_EQ(kSortKeyDrawOnce.Read(entry.m_key) != 0, c.m_expectedDrawOnce) << c.m_name;
    EXPECT_EQ(entry.m_material, expectedMaterial) << c.m_name;
    // The key is read from the registered material itself, because particle draws change the
    // effect in the material's own passes rather than in a copy.
    EXPECT_EQ(expectedMaterial->GetPassBlock(0, 0)->m_effectKey.m_type, c.m_expectedEffectType) << c.m_name;
    const RenderPacket& packet = *entry.GetPacket();
    EXPECT_EQ(packet.m_kind, uint32_t(ERenderPacketKind_Model)) << c.m_name;
    EXPECT_EQ(packet.m_viewIndex, kViewIndex) << c.m_name;
    EXPECT_EQ(packet.m_passIndex, 0u) << c.m_name;
    EXPECT_EQ(packet.m_componentMask, PacketComponentBit(EPacketComponent_ParameterBlock)) << c.m_name;
    EXPECT_EQ(Describe(packet), c.m_expectedSets) << c.m_name;
    EXPECT_TRUE(m_submitter.GetDrew()) << c.m_name;
    EXPECT_TRUE(Log().GetCalls().empty()) << c.m_name << ": submission only queues; the device draws later";
}

// The near and far cases lie on both sides of the limit beyond which an entry is drawn once. For
// characters 20 is added to the distance: 15 + 20 = 35 stays under 40, and 25 + 20 = 45 goes over
// it. The order of the sets matters as well as their number, since a later set is bound over an
// earlier one.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DrawSubmissionKindTest,
    testing::Values(
        // camera, lit, uv, projector, sun environment, then object matrices, scale, environment map
        KindCase{"model near", EDrawKind_Model, 15.0f, 5, false, EEffectType_Uber,
                 {"camera", "lit", "uv", "projector", "sunenv", "own:4"}},
        KindCase{"model far", EDrawKind_Model, 25.0f, 5, true, EEffectType_Uber,
                 {"camera", "lit", "uv", "projector", "sunenv", "own:4"}},
        // object matrices, alpha, colour weights; then scale and damage
        KindCase{"instance", EDrawKind_Instance, 10.0f, 5, false, EEffectType_Uber,
                 {"camera", "lit", "projector", "uv", "identityenv", "own:4", "own:2"}},
        // characters sort 20 deeper: drawn once only beyond 40 (here 25 + 20)
        KindCase{"skinned near", EDrawKind_Skinned, 15.0f, 5, false, EEffectType_Uber,
                 {"camera", "lit", "projector", "uv", "empty", "own:5"}},
        KindCase{"skinned far", EDrawKind_Skinned, 25.0f, 5, true, EEffectType_Uber,
                 {"camera", "lit", "projector", "uv", "empty", "own:5"}},
        // alpha, time, camera-to-screen, world-to-screen; always drawn once; rekeyed to the particle effect
        KindCase{"particles", EDrawKind_Particles, 0.0f, 44, true, EEffectType_Particle, {"own:4"}},
        // full-bright lighting (7), scale/uv/fog (4), object matrices and scale (3)
        KindCase{"dynamic", EDrawKind_Dynamic, 30.0f, 30, false, EEffectType_Uber,
                 {"camera", "own:7", "own:4", "own:3"}}),
    [](const testing::TestParamInfo<KindCase>& entry) {
        std::string name = entry.param.m_name;
        // Parameterised test names may hold only letters, digits and underscores, so the spaces of
        // the readable name are replaced.
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

// ---- Model draws ------------------------------------------------------------------------------

TEST_F(DrawSubmissionTest, ShadowVolumesAreQueuedOnlyWithinFortyUnits)
{
    struct Case
    {
        float m_distance;
        uint32_t m_expectedShadows;
    } cases[] = {{15.0f, 1}, {35.0f, 1}, {45.0f, 0}};
    for (const Case& c : cases)
    {
        // The queue keeps its entries from one case to the next, so it is emptied before each
        // frame; otherwise the counts would add up.
        m_queue->Clear();
        m_queue->ResetBuffers();
        m_submission->BeginFrame();
        // Asks for the model and its shadow in one request, so one call should give an entry for
        // each list the flags select.
        m_submission->DrawModel(Request(c.m_distance, DrawRequestFlags::kLowDetail | DrawRequestFlags::kCastShadow),
                                nullptr, &m_model);
        uint32_t shadows = 0;
        uint32_t models = 0;
        for (const DrawListEntry& entry : Entries())
        {
            const RenderPacket& packet = *entry.GetPacket();
            // Shadow entries are told apart by the pass index on their packet, as both kinds are
            // in the same sorted list.
            if (packet.m_passIndex == DrawSubmission::kShadowPass)
            {
                ++shadows;
                // The shadow packet has its own set at index 4, after four others. The extrusion
                // length in it must not exceed 35 at either distance that still casts a shadow.
                const ParameterSet& own = *packet.Get<EPacketComponent_ParameterBlock>()->GetSet(4);
                const ParameterValue* extrusion = own.Find(NameId("g_fExtrusion"));
                ASSERT_NE(extrusion, nullptr);
                EXPECT_LE(extrusion->m_data.m_floats[0], 35.0f);
            }
            else
                ++models;
        }
        EXPECT_EQ(shadows, c.m_expectedShadows) << c.m_distance;
        EXPECT_EQ(models, 1u) << c.m_distance;   // the shadow flag never selects the shadow list for the model itself
    }
}

TEST_F(DrawSubmissionTest, AtNightEveryModelButType7TakesTheProjectedLight)
{
    // The parameter is handed over by address, so the byte needs a variable of its own.
    const uint8_t night = 1;
    m_parameters.SetRenderParameter(ERenderParameter_NightTime, &night);
    for (uint32_t type : {0u, 5u, 7u, 11u})
    {
        m_queue->Clear();
        m_queue->ResetBuffers();
        m_model.m_type = type;
        m_submission->BeginFrame();
        m_submission->DrawModel(Request(5.0f), nullptr, &m_model);
        const std::vector<DrawListEntry> entries = Entries();
        ASSERT_EQ(entries.size(), 1u);
        // The projected light shows as a component added to the packet's effect mask; the material
        // itself stays as it is.
        const bool projected = (entries[0].GetPacket()->m_extraEffectMask & kComponentBitTextureProjection) != 0;
        EXPECT_EQ(projected, type != DrawSubmitModel::kTypeNoProjection) << type;
    }
}

TEST_F(DrawSubmissionTest, LightInstancesAndFullAmbientModelsAddTheLightInstanceComponent)
{
    DrawLightInstance light;
    light.m_colour = {0.5f, 0.25f, 0.125f, 1.0f};
    light.m_mode = DrawLightInstance::kModeAdded;
    DrawLightInstance unlit;
    unlit.m_mode = 2;
    // Covers no light, a light in the added mode, a light in another mode, and a model type that
    // needs no light. The second and the last add the component; the last has no instance to take
    // a colour from and gets black with w = 1. The rows of -99 say that the colour parameter must
    // be missing altogether.
    struct Case
    {
        const DrawLightInstance* m_light;
        uint32_t m_type;
        bool m_expectedAm2;
        Vector4 m_expectedColour;
    } cases[] = {
        {nullptr, 0, false, {-99.0f, -99.0f, -99.0f, -99.0f}},
        {&light, 0, true, light.m_colour},
        {&unlit, 0, false, {-99.0f, -99.0f, -99.0f, -99.0f}},
        {nullptr, DrawSubmitModel::kTypeFullAmbient, true, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        m_queue->Clear();
        m_queue->ResetBuffers();
        m_model.m_type = c.m_type;
        m_submission->BeginFrame();
        m_submission->DrawModel(Request(5.0f), c.m_light, &m_model);
        const std::vector<DrawListEntry> entries = Entries();
        ASSERT_EQ(entries.size(), 1u);
        const RenderPacket& packet = *entries[0].GetPacket();
        EXPECT_EQ((packet.m_extraEffectMask & kComponentBitAM2) != 0, c.m_expectedAm2) << c.m_type;
        // Index 5 is the first set after the five shared ones of a model draw.
        const ParameterSet& own = *packet.Get<EPacketComponent_ParameterBlock>()->GetSet(5);
        EXPECT_TRUE(VectorOf(own, "g_LightInstanceColour").NearlyEqual(c.m_expectedColour)) << c.m_type;
    }
}

TEST_F(DrawSubmissionTest, ShadowCullingOffDrawsFarModelsInEveryPass)
{
    // At 25 units the table of kinds expects a draw-once entry; with culling switched off the same
    // model must go to every pass.
    m_tweakables.SetValue(ERendererTweakable_EnableShadowCulling, 0);
    m_submission->BeginFrame();
    m_submission->DrawModel(Request(25.0f), nullptr, &m_model);
    const std::vector<DrawListEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].GetPacket()->IsDrawOnce());
}

TEST_F(DrawSubmissionTest, ModelsWithoutMaterialOrModelAreDroppedSilently)
{
    m_submission->BeginFrame();
    m_submission->DrawModel(Request(5.0f), nullptr, nullptr);
    // The first call has no model at all. This one has a model whose group names a material that
    // the registry does not know, and that draw is left out without an entry as well.
    m_groups[0].m_materialHandle = 0x7777;   // nothing registered
    m_submission->DrawModel(Request(5.0f), nullptr, &m_model);
    EXPECT_TRUE(Entries().empty());
}

// ---- Bin substitutions ----------------------------------------------------------------------------

TEST_F(DrawSubmissionTest, FullBrightTreeAndScrollingBinsGetTheirOwnSets)
{
    // A light is passed in every case, which is why the model's own set has ten values here
    // instead of four. The full-bright bin swaps one shared set for another, and scrolling
    // replaces the shared uv set. The tree bins drop the shared lighting, end with a second set of
    // their own, and do not take the light instance component.
    struct Case
    {
        const char* m_name;
        uint32_t m_bin;
        uint32_t m_flags;
        std::vector<std::string> m_expected;
    } cases[] = {
        {"static", 5, 0, {"camera", "lit", "uv", "projector", "sunenv", "own:10"}},
        {"full bright", 38, 0, {"camera", "fullbright", "uv", "projector", "sunenv", "own:10"}},
        {"scrolling", 5, kScrollWord, {"camera", "lit", "own:1", "projector", "sunenv", "own:10"}},
        {"tree", 12, 0, {"camera", "uv", "projector", "sunenv", "own:10", "own:10"}},
        {"tree wall", 11, 0, {"camera", "uv", "projector", "sunenv", "own:10", "own:10"}},
    };
    // Half a second is the time from which the scroll offset in the last check is worked out.
    m_state.SetShaderTime(0.5f);
    for (const Case& c : cases)
    {
        m_queue->Clear();
        m_queue->ResetBuffers();
        SetModelBin(c.m_bin, c.m_flags);
        m_submission->BeginFrame();
        // Left at its defaults, a light instance already adds its component outside the tree bins.
        DrawLightInstance light;
        m_submission->DrawModel(Request(5.0f), &light, &m_model);
        const std::vector<DrawListEntry> entries = Entries();
        ASSERT_EQ(entries.size(), 1u) << c.m_name;
        const RenderPacket& packet = *entries[0].GetPacket();
        EXPECT_EQ(Describe(packet), c.m_expected) << c.m_name;
        EXPECT_EQ((packet.m_extraEffectMask & kComponentBitAM2) != 0, c.m_bin != 12 && c.m_bin != 11) << c.m_name;
        if (c.m_flags == kScrollWord)
        {
            // The set at index 2 is the one that took the place of the shared uv set.
            const ParameterSet& uv = *packet.Get<EPacketComponent_ParameterBlock>()->GetSet(2);
            // speed 15/15 x 0.48 over 0.5 s: phase 1 - 0.24
            EXPECT_TRUE(VectorOf(uv, "g_UVScaleAndTranslate").NearlyEqual({1.0f, 1.0f, 0.76f, 0.0f})) << c.m_name;
        }
    }
}

TEST_F(DrawSubmissionTest, DrawUntexturedGivesModelGroupsTheWhiteMaterialInTheirOwnBin)
{
    // Initialise has to come first, since the white texture that the test looks for belongs to the
    // renderer state; Shutdown at the end is its counterpart.
    ASSERT_TRUE(m_state.Initialise());
    SetModelBin(14);
    m_state.SetDrawUntextured(true);
    m_submission->BeginFrame();
    m_submission->DrawModel(Request(5.0f, DrawRequestFlags::kLowDetail | DrawRequestFlags::kCastShadow), nullptr,
                            &m_model);
    const std::vector<DrawListEntry> entries = Entries();
    m_state.SetDrawUntextured(false);
    const DrawListEntry* main = nullptr;
    const DrawListEntry* shadow = nullptr;
    // Sorts the two entries into their roles by pass index: 0 is the main pass, and any other
    // value is taken as the shadow.
    for (const DrawListEntry& entry : entries)
        (entry.GetPacket()->m_passIndex == 0 ? main : shadow) = &entry;
    // The main pass: in the material's bin, its diffuse texture the white one (the packet's sets are
    // bound after the material's own values, the last set last).
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetSortKeyBin(main->m_key), 14u);
    const auto lastDiffuse = [](const DrawListEntry& entry) -> const ParameterValue* {
        const ParameterSetList& sets = *entry.GetPacket()->Get<EPacketComponent_ParameterBlock>();
        // The search goes on to the end and keeps the last match, because the last set bound is
        // the one that takes effect.
        const ParameterValue* texture = nullptr;
        for (uint32_t i = 0; i < sets.GetCount(); ++i)
            if (const ParameterValue* found = sets.GetSet(i)->Find(NameId("g_samDiffuse")))
                texture = found;
        return texture;
    };
    const ParameterValue* texture = lastDiffuse(*main);
    ASSERT_NE(texture, nullptr);
    // The texture is given as a device handle and not as a registry key, so the type is checked
    // before the handle is read.
    EXPECT_EQ(texture->m_type, EParameterValueType_TextureHandle);
    EXPECT_EQ(PoolHandle(texture->m_data.m_textureHandle), m_state.GetWhiteTexture());
    // The shadow pass draws no texture.
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(lastDiffuse(*shadow), nullptr);
    m_state.Shutdown();
}

TEST_F(DrawSubmissionTest, TreeLightingIsBrightestWithTheCameraOnTheLitSide)
{
    // With range 1 and offset 0 the directional colour is added in full or not at all in the two
    // views below, which keeps the expected numbers simple.
    const float range = 1.0f;
    const float offset = 0.0f;
    m_parameters.SetRenderParameter(ERenderParameter_TreeRange, &range);
    m_parameters.SetRenderParameter(ERenderParameter_TreeOffset, &offset);
    m_view.GetLighting().m_ambientColour = {0.2f, 0.2f, 0.2f, 1.0f};
    m_view.GetLighting().m_directionalColour = {0.5f, 0.5f, 0.5f, 1.0f};
    m_view.GetLighting().m_directionalDirection = {0.0f, 0.0f, -1.0f, 0.0f};
    SetModelBin(12);

    auto ambientSeenFrom = [&](float cameraZ) {
        m_queue->Clear();
        m_queue->ResetBuffers();
        PlaceCamera({0.0f, 0.0f, cameraZ, 1.0f});
        m_submission->BeginFrame();
        m_submission->DrawModel(Request(10.0f), nullptr, &m_model);
        const std::vector<DrawListEntry> entries = Entries();
        EXPECT_EQ(entries.size(), 1u);
        const ParameterSetList& sets = *entries[0].GetPacket()->Get<EPacketComponent_ParameterBlock>();
        // The tree's lighting is in the last set of the packet, so it is found by the count and
        // not by a fixed index.
        return VectorOf(*sets.GetSet(sets.GetCount() - 1), "s_LightAmbientColour");
    };
    // The tree stands at z = 10 and x = 0 (no variation): the camera at z = 0 looks along the light.
    EXPECT_TRUE(ambientSeenFrom(0.0f).NearlyEqual({0.7f, 0.7f, 0.7f, 2.0f}));
    EXPECT_TRUE(ambientSeenFrom(20.0f).NearlyEqual({0.2f, 0.2f, 0.2f, 1.0f}));
}

// ---- Instances ----------------------------------------------------------------------------------

TEST_F(DrawSubmissionTest, ConsecutiveInstancesOfOneObjectShareTheirPerObjectSet)
{
    TransformBlock transform{};
    DrawRequest request = Request(10.0f);
    // Fills the block for an object 10 units ahead of the camera, so its depth is 10. The draws
    // below are given this ready-made block.
    m_submission->FillInstanceTransform(transform, request, &m_model, 0);
    EXPECT_FLOAT_EQ(transform.m_depth, 10.0f);
    DrawRequest damaged = request;
    // A single changed damage value is enough to keep the third draw from sharing the set of the
    // two before it.
    damaged.m_damage[0] = 0.5f;

    m_submission->BeginFrame();
    m_submission->DrawInstance(request, &transform, nullptr, &m_model);
    m_submission->DrawInstance(request, &transform, nullptr, &m_model);
    m_submission->DrawInstance(damaged, &transform, nullptr, &m_model);
    std::vector<DrawListEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    // Entries arrive in drawing order, so they are put back in order of submission by packet id
    // before neighbours are compared.
    std::sort(entries.begin(), entries.end(),
              [](const DrawListEntry& a, const DrawListEntry& b) { return a.GetPacket()->m_id < b.GetPacket()->m_id; });
    auto perObject = [](const DrawListEntry& entry) {
        // Index 5 is the object's set, after the five shared sets of an instance draw. It is
        // compared by address: sharing means one set used twice, not two equal ones.
        return entry.GetPacket()->Get<EPacketComponent_ParameterBlock>()->GetSet(5);
    };
    EXPECT_EQ(perObject(entries[0]), perObject(entries[1]));
    EXPECT_NE(perObject(entries[1]), perObject(entries[2]));

    // Without a transform block (a vehicle's parts) each object keeps a set of its own, its own
    // matrix with it, however alike the requests are.
    DrawRequest further = request;
    // Only the position differs, so two draws that shared a set here would put both parts in the
    // same place.
    further.m_world.m_rows[3].x = 3.0f;
    m_submission->BeginFrame();
    m_submission->DrawInstance(request, nullptr, nullptr, &m_model);
    m_submission->DrawInstance(further, nullptr, nullptr, &m_model);
    entries = Entries();
    // The queue was not cleared, so the three earlier entries are still there. Ids go on counting,
    // and the two new draws are at 3 and 4.
    ASSERT_EQ(entries.size(), 5u);
    std::sort(entries.begin(), entries.end(),
              [](const DrawListEntry& a, const DrawListEntry& b) { return a.GetPacket()->m_id < b.GetPacket()->m_id; });
    EXPECT_NE(perObject(entries[3]), perObject(entries[4]));
}

TEST_F(DrawSubmissionTest, InstanceTransformsKeepTheRequestDepthWhenAsked)
{
    TransformBlock transform{};
    DrawRequest request = Request(10.0f);
    // A value that cannot be mistaken for the real distance of 10.
    request.m_instanceDepth = 3.0f;
    m_submission->FillInstanceTransform(transform, request, &m_model, DrawRequestFlags::kNoInstanceDepth);
    EXPECT_FLOAT_EQ(transform.m_depth, 3.0f);
    // Without a model there are no bounds to measure a depth from, so the request's depth is kept
    // even when the flag is not set.
    m_submission->FillInstanceTransform(transform, request, nullptr, 0);
    EXPECT_FLOAT_EQ(transform.m_depth, 3.0f);
}

// ---- Particles and dynamic geometry -------------------------------------------------------------

TEST_F(DrawSubmissionTest, LineParticlesAndEmptyGeometry)
{
    TestMaterial particles(kParticleMaterialKey, 44, 0);
    m_registry.Insert(EResourceCategory_ParameterSet, &particles.m_set);
    ParticleDrawRequest request;
    request.m_handle = kParticleHandle;
    m_geometry.m_lines = true;
    m_submission->BeginFrame();
    m_submission->DrawParticles(request);
    // Pass 3 is checked and not pass 0, to show that the change of effect goes beyond the first
    // pass. The flag marks a pass that has been rekeyed.
    EXPECT_EQ(particles.m_set.GetPassBlock(0, 3)->m_effectKey, PlainEffectKey(EEffectType_LineParticle));
    EXPECT_EQ(particles.m_set.GetPassBlock(0, 3)->m_renderFlags & DrawSubmission::kRekeyedFlag,
              DrawSubmission::kRekeyedFlag);
    // From here on the geometry has no primitives. Neither the particle draw nor the dynamic one
    // may add an entry, so the count stays at the one line draw made before.
    m_geometry.m_primitives = 0;
    m_submission->DrawParticles(request);
    DrawRequest dynamic = Request(5.0f, 3);
    dynamic.m_handle = kDynamicHandle;
    m_submission->DrawDynamic(dynamic, nullptr);
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(DrawSubmissionTest, DynamicGeometryWithoutAMaterialDrawsUntexturedWithTheWhiteTexture)
{
    ASSERT_TRUE(m_state.Initialise());
    m_geometry.m_dynamicKey = 0x44440000u;   // no material and no texture under it
    DrawRequest request = Request(5.0f, 3);
    request.m_handle = kDynamicHandle;
    m_submission->BeginFrame();
    m_submission->DrawDynamic(request, nullptr);
    const std::vector<DrawListEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    // Without a material to name a bin, the draw goes to bin 57.
    EXPECT_EQ(GetSortKeyBin(entries[0].m_key), 57u);
    const ParameterSetList& sets = *entries[0].GetPacket()->Get<EPacketComponent_ParameterBlock>();
    ASSERT_EQ(sets.GetCount(), 5u);
    // No texture is named: the white one is bound by its handle, not whatever was bound before.
    const ParameterValue* texture = sets.GetSet(4)->Find(NameId("g_samDiffuse"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->m_type, EParameterValueType_TextureHandle);
    EXPECT_EQ(PoolHandle(texture->m_data.m_textureHandle), m_state.GetWhiteTexture());
    m_state.Shutdown();
}

TEST_F(DrawSubmissionTest, PolygonsBecomeSwappedTrianglesOfScreenVerticesForTheSpriteRuns)
{
    ASSERT_TRUE(m_state.Initialise());
    PolygonPoint points[4];
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The u coordinate carries the point's number, which lets the order of the vertices be
        // read from the result.
        points[i].m_x = 0.25f * float(i);
        points[i].m_y = 0.5f;
        points[i].m_u = float(i);
    }
    points[0].m_colour = {1.0f, 0.0f, 0.5f, 1.0f};
    PolygonDrawRequest request;
    request.m_textureHandle = RenderHandle::kDefaultListKey;
    request.m_points = points;
    request.m_pointCount = 4;
    m_submission->BeginFrame();
    m_submission->SubmitByHandle(request, kDynamicHandle);
    // The six vertices and the single entry checked below also prove that this second call left no
    // trace.
    request.m_pointCount = 2;   // no triangle: nothing
    m_submission->SubmitByHandle(request, kDynamicHandle);

    ASSERT_EQ(m_geometry.m_taken.size(), 6u);
    // Points 0 to 3 form the triangles 0 1 2 and 1 2 3, each with its first two points swapped: 1
    // 0 2 and 2 1 3.
    const float expectedU[6] = {1, 0, 2, 2, 1, 3};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(m_geometry.m_taken[i].m_u, expectedU[i]) << i;
    // Vertex 1 is point 0. Its position (0, 0.5) on a screen of 0 to 1 becomes (-1, 0) on a scale
    // of -1 to 1.
    EXPECT_FLOAT_EQ(m_geometry.m_taken[1].m_position[0], -1.0f);
    EXPECT_FLOAT_EQ(m_geometry.m_taken[1].m_position[1], 0.0f);
    // The colour is packed as alpha, red, green, blue. The blue of 0.5 gives 127.5, cut down to
    // 127, which is 7F.
    EXPECT_EQ(m_geometry.m_taken[1].m_colour, 0xFFFF007Fu);
    const std::vector<DrawListEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    const RenderPacket& packet = *entries[0].GetPacket();
    EXPECT_EQ(packet.m_kind, uint32_t(ERenderPacketKind_Sprite));
    EXPECT_EQ(packet.m_effectType, uint32_t(EEffectType_Sprite));
    // Sprite-kind packets carry the texture handle in a substance component instead of parameter
    // sets, and the entry has no material.
    EXPECT_EQ(packet.m_componentMask, PacketComponentBit(EPacketComponent_Substance));
    EXPECT_EQ(packet.Get<EPacketComponent_Substance>()->m_handle, RenderHandle::kDefaultListKey);
    EXPECT_EQ(packet.m_alpha, 1.0f) << "the sprite runs draw the packet's alpha as the opacity";
    EXPECT_EQ(entries[0].m_material, nullptr);
    m_state.Shutdown();
}

TEST_F(DrawSubmissionTest, SpritesKeepBin42WithHalfPixelOffsetScreenVertices)
{
    TestMaterial sprite(0x05000000u, 42, 0);
    m_registry.Insert(EResourceCategory_ParameterSet, &sprite.m_set);
    m_view.SetViewportSize(1.0f, 1.0f);
    // The target size sets how large half a pixel is; unequal sides show that x and y are worked
    // out separately.
    m_view.SetTargetSize(100.0f, 50.0f);
    SpriteCorner corners[4];
    for (uint32_t i = 0; i < 4; ++i)
    {
        corners[i].m_x = 0.5f;
        corners[i].m_y = 0.5f;
        // Sprite corners give their colour in the range 0 to 255, where polygon points use 0 to 1.
        corners[i].m_colour = {255.0f, 0.0f, 0.0f, 255.0f};
        corners[i].m_u = float(i);
    }
    SpriteDrawRequest request;
    request.m_materialKey = 0x05000000u;
    request.m_corners = corners;
    request.m_spriteCount = 1;
    m_submission->BeginFrame();
    m_submission->DrawSprite(request, kDynamicHandle);

    ASSERT_EQ(m_geometry.m_taken.size(), 4u);
    // The corner at 0.5, 0.5 would be at 0, 0. A pixel is 2/100 wide and 2/50 high on the -1 to 1
    // scale, so half a pixel moves the corner by 0.01 to the left and 0.02 up.
    EXPECT_FLOAT_EQ(m_geometry.m_taken[0].m_position[0], -0.01f);
    EXPECT_FLOAT_EQ(m_geometry.m_taken[0].m_position[1], 0.02f);
    EXPECT_EQ(m_geometry.m_taken[0].m_colour, 0xFFFF0000u);
    EXPECT_EQ(m_geometry.m_taken[3].m_u, 3.0f);
    const std::vector<DrawListEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(GetSortKeyBin(entries[0].m_key), 42u);
    EXPECT_EQ(sprite.m_set.GetPassBlock(0, 0)->m_effectKey, PlainEffectKey(EEffectType_Sprite));
    // The material started without flags, so the mark for a rekeyed pass is all that may be there
    // afterwards.
    EXPECT_EQ(sprite.m_set.GetPassBlock(0, 0)->m_renderFlags, DrawSubmission::kRekeyedFlag);
}

TEST_F(DrawSubmissionTest, TextureMaterialsTakeTheTexturesStateBytes)
{
    struct Case
    {
        uint32_t m_bin;
        // The record's own 0x03 stays in the low bits, and the shading byte 0x05 moves up by eight
        // bits to 0x0500. Both bins get 0x10 as well, and bin 20 alone gets 0x4000.
        uint32_t m_expectedFlags;
    } cases[] = {{20, 0x4000 | 0x0500 | 0x10 | 0x03}, {33, 0x0500 | 0x10 | 0x03}};
    for (const Case& c : cases)
    {
        RenderMaterial texture;
        texture.m_renderBin = uint8_t(c.m_bin);
        texture.m_blendMode = 2;
        texture.m_renderFlags = 0x03;
        // The shading bytes begin at byte 8 of the record, so byte 26 is at index 18.
        texture.m_shading[26 - 8] = 0x05;   // byte 26 of the record
        ParameterSetList list;
        list.Clear();
        const MaterialParameterSet* made =
            m_submission->MakeTextureMaterial(list, 7, &texture, PlainEffectKey(EEffectType_Sprite), 0x99);
        ASSERT_NE(made, nullptr);
        // The first argument matches the 7 passed to MakeTextureMaterial, so the block is read
        // from the slot that was asked for.
        const MaterialPassBlock* record = made->GetPassBlock(7, 0);
        EXPECT_EQ(record->m_renderBin, c.m_bin);
        EXPECT_EQ(record->m_blendMode, 2u);
        EXPECT_EQ(record->m_renderFlags, c.m_expectedFlags) << c.m_bin;
        EXPECT_EQ(record->m_effectKey, PlainEffectKey(EEffectType_Sprite));
        ASSERT_EQ(list.GetCount(), 1u);
        // Here the texture is bound by its key, in the one set that the call added to the list.
        EXPECT_EQ(list.GetSet(0)->Find(NameId("g_samDiffuse"))->m_data.m_textureKey, 0x99u);
    }
}

TEST_F(DrawSubmissionTest, ABinOnlyKeyDrawsWithTheDefaultMaterialsWhiteTextureInItsBin)
{
    // No registry key names the default material's white texture: binding the key would leave
    // whatever texture an earlier draw bound (the sky's dome drew tinted by it).
    ASSERT_TRUE(m_state.Initialise());
    // The amount added to the default key is the bin, so this key asks for the default material in
    // bin 3.
    const uint32_t binOnly = RenderHandle::kDefaultListKey + 3;
    ParameterSetList list;
    list.Clear();
    const MaterialParameterSet* made =
        m_submission->MakeTextureMaterial(list, 0, m_state.GetMaterial(binOnly, 0, true), StaticEffectKey(0), binOnly);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPassBlock(0, 0)->m_renderBin, 3u);
    ASSERT_EQ(list.GetCount(), 1u);
    const ParameterValue* sampler = list.GetSet(0)->Find(NameId("g_samDiffuse"));
    ASSERT_NE(sampler, nullptr);
    // A texture key would use another value type; the handle type shows that the white texture
    // itself is bound.
    EXPECT_EQ(sampler->m_type, EParameterValueType_TextureHandle);
    EXPECT_EQ(PoolHandle(sampler->m_data.m_textureHandle), m_state.GetWhiteTexture());
    m_state.Shutdown();
}

TEST_F(DrawSubmissionTest, TheSkysDrawsStayBehindTheWorldAndKeepTheOrderTheyComeIn)
{
    // The sky: its dome under the white material of bin 3, then its clouds, sun and flare under
    // pictures whose materials draw in bin 23, each from a buffer of its own (the handles here fall
    // as the sky draws, so a buffer order would turn them round); the world in bin 10.
    ASSERT_TRUE(m_state.Initialise());
    // Only the world and the pictures have registered materials. The dome's key is one that names
    // just a bin.
    TestMaterial world(0x05100000u, 10);
    TestMaterial clouds(0x3A0000u, 23);
    TestMaterial bodies(0x3A0001u, 23);
    for (TestMaterial* material : {&world, &clouds, &bodies})
        m_registry.Insert(EResourceCategory_ParameterSet, &material->m_set);
    const struct Draw
    {
        // The draws are listed in the order submitted, the world last, although its bin puts it
        // before the pictures.
        uint32_t m_key;
        uint32_t m_buffer;
    } draws[] = {{RenderHandle::kDefaultListKey + 3, 9}, {clouds.m_set.GetKeyLow(), 8}, {bodies.m_set.GetKeyLow(), 6},
                 {bodies.m_set.GetKeyLow(), 2}, {world.m_set.GetKeyLow(), 1}};
    m_submission->BeginFrame();
    for (const Draw& draw : draws)
    {
        m_geometry.m_dynamicKey = draw.m_key;
        m_geometry.m_dynamicBuffer = PoolHandle(draw.m_buffer);
        DrawRequest request;
        request.m_handle = kDynamicHandle;
        // Four vertices, given in the flags field as for other dynamic draws.
        request.m_flags = 4;
        m_submission->DrawDynamic(request, nullptr);
    }
    const std::vector<DrawListEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 5u);
    // The dome first, the world over it, then the sky's pictures in the order drawn.
    const uint32_t expectedBins[] = {3, 10, 23, 23, 23};
    // The buffer numbers tell which draw each entry came from: 9 is the dome, 1 the world, and 8,
    // 6, 2 the pictures in the order submitted. The last two share a material, so nothing but that
    // order separates them.
    const uint32_t expectedBuffers[] = {9, 1, 8, 6, 2};
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(GetSortKeyBin(entries[i].m_key), expectedBins[i]) << i;
        ASSERT_NE(entries[i].GetGeometry(), nullptr) << i;
        EXPECT_EQ(uint32_t(entries[i].GetGeometry()->m_vertexBuffer), expectedBuffers[i]) << i;
    }
    // The pictures keep their materials' depth test, so the world hides them; the dome, drawn first,
    // passes everywhere.
    EXPECT_EQ(clouds.m_set.GetPassBlock(0, 0)->m_renderFlags & RenderFlag::kZAlways, 0u);
    EXPECT_EQ(bodies.m_set.GetPassBlock(0, 0)->m_renderFlags & RenderFlag::kZAlways, 0u);
    m_state.Shutdown();
}

// ---- Shared sets and maths ------------------------------------------------------------------------

TEST_F(DrawSubmissionTest, EndFrameFillsTheSharedSets)
{
    // Read as a percentage: 80 becomes 0.8 in all four components of the full-bright ambient
    // colour.
    m_tweakables.SetValue(ERendererTweakable_FullBrightBrightness, 80);
    m_view.GetLighting().m_directionalColour = {1.0f, 0.5f, 0.25f, 1.0f};
    m_submission->BeginFrame();
    // The view's lighting is set before the frame starts, and the sets are read after EndFrame,
    // which is the call that fills them.
    m_submission->EndFrame();
    const ParameterSet& lit = *m_submission->GetSharedSet(DrawSubmission::ESharedSet_Lit);
    const ParameterSet& bright = *m_submission->GetSharedSet(DrawSubmission::ESharedSet_FullBright);
    EXPECT_TRUE(VectorOf(lit, "s_LightDirectionalColour").NearlyEqual({1.0f, 0.5f, 0.25f, 1.0f}));
    EXPECT_TRUE(VectorOf(bright, "s_LightAmbientColour").NearlyEqual({0.8f, 0.8f, 0.8f, 0.8f}));
    // The empty set must hold nothing at all, as draws use it where no environment applies. The
    // projector set is empty here because no projected light was set up.
    EXPECT_EQ(m_submission->GetSharedSet(DrawSubmission::ESharedSet_Empty)->GetTable().Count(), 0u);
    EXPECT_EQ(m_submission->GetSharedSet(DrawSubmission::ESharedSet_Projector)->GetTable().Count(), 0u);
    EXPECT_EQ(m_submission->GetSharedSet(DrawSubmission::ESharedSet_Camera)->GetTable().Count(), 4u);
}

TEST_F(DrawSubmissionTest, EnvironmentFrameLooksAlongTheLightEvenStraightDown)
{
    // Straight down is the difficult direction: a side axis taken as the cross product with the y
    // axis would have length zero there. The slanted direction also has a length other than one,
    // so the normalising is tested too.
    for (const Vector4& direction : {Vector4{1.0f, -1.0f, 0.0f, 0.0f}, Vector4{0.0f, -1.0f, 0.0f, 0.0f}})
    {
        m_view.GetLighting().m_directionalDirection = direction;
        const Matrix44 frame = m_submission->EnvMapMatrix();
        Vector4 expected = direction;
        expected.SetNormalised3();
        EXPECT_TRUE(frame.m_rows[2].NearlyEqual(expected));
        // The first row must have unit length and stand at a right angle to the light, which a
        // collapsed side axis would fail. Row 3 shows that the frame has no translation.
        EXPECT_NEAR(frame.m_rows[0].Length3(), 1.0f, 1e-5f);
        EXPECT_NEAR(frame.m_rows[0].Dot3(frame.m_rows[2]), 0.0f, 1e-5f);
        EXPECT_TRUE(frame.m_rows[3].NearlyEqual({0.0f, 0.0f, 0.0f, 1.0f}));
    }
}

TEST_F(DrawSubmissionTest, DepthSubtractsTheRadiusBound)
{
    for (uint32_t i = 0; i < 8; ++i)
    {
        m_box.m_boxCorners[i][0] = (i & 1) ? 3.0f : 1.0f;   // centre (2, 0, 0), corner 0 one unit off
        m_box.m_boxCorners[i][1] = 0.0f;
        m_box.m_boxCorners[i][2] = 0.0f;
    }
    // The bound is the distance of the box centre from the origin plus that of the centre from
    // corner 0: 2 + 1 = 3, so 10 - 3 = 7. Without a model there is nothing to subtract.
    EXPECT_FLOAT_EQ(m_submission->ComputeDepth(&m_model, {0.0f, 0.0f, 10.0f, 1.0f}), 7.0f);
    EXPECT_FLOAT_EQ(m_submission->ComputeDepth(nullptr, {0.0f, 0.0f, 10.0f, 1.0f}), 10.0f);
}

// ---- Batches ------------------------------------------------------------------------------------

class RecordingSink final : public DrawRequestBatchSink
{
public:
    void HandOn(const DrawRequest* const* requests, uint32_t count) override
    {
        m_chunks.push_back(count);
        // Keeps the pointers and not copies, so the requests have to outlive the sink's use and
        // must not move in memory.
        m_requests.insert(m_requests.end(), requests, requests + count);
    }
    std::vector<uint32_t> m_chunks;
    std::vector<const DrawRequest*> m_requests;
};

TEST(DrawRequestBatchTest, BatchesLongerThanTheListHandOnEveryRequestInOrder)
{
    // The counts cover an empty batch, a single request and lengths up to 200, so that longer
    // batches have to be handed on in several parts.
    for (uint32_t count : {0u, 1u, 64u, 65u, 200u})
    {
        std::vector<DrawRequest> requests(count);
        RecordingSink sink;
        DrawRequestBatch batch(sink);
        for (const DrawRequest& request : requests)
            batch.Keep(request);
        // Finish returns the total over all parts, not the size of the last one. Requests still
        // held back must have reached the sink by then, as the next check counts them.
        EXPECT_EQ(batch.Finish(), count);
        ASSERT_EQ(sink.m_requests.size(), count);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(sink.m_requests[i], &requests[i]);
        for (uint32_t chunk : sink.m_chunks)
            EXPECT_LE(chunk, DrawRequestBatch::kCapacity);
    }
}
} // namespace
