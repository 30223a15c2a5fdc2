// The demo city's props as the builder writes them and the props service reads them: the lamp
// posts and bins stand in their regions' prop ranges with their collision, and the permanent
// region's PROP table makes a lamp post bend under a light knock and come loose under a hard one,
// and a bin shatter into a body and a flying lid.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "core/registry/ServiceTable.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullGraphicsSystem.h"
#include "platform/null/NullWindowSystem.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/queries/RayCastFunctions.h"
#include "physics/world/MotionState.h"
#include "physics/world/PhysicsBody.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/PackedEffectFiles.h"
#include "tests/support/world/DemoCitySets.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/world/DemoLayoutImage.h"
#include "tests/support/world/StaticSetSender.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoLayoutData.h"
#include "world/chunks/ChunkWords.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/PortalVisibility.h"
#include "world/static/PropHit.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// Where the lamp post and the bin ahead of the level start stand, and another post.
constexpr float kCityPropLine = -417.0f;
constexpr float kCityPropPostX = -24.0f;
constexpr float kCityPropOtherPostX = 24.0f;
constexpr float kCityPropBinX = -48.0f;

class CityPropPieces : public WorldInstanceLists
{
public:
    void AddPiece(const WorldInstancePiece& piece) override { m_pieces.push_back(piece); }
    std::vector<WorldInstancePiece> m_pieces;
};

/// The region of the ring road's south side with its static set loaded into a portal visibility
/// service over a real physics world, the city's shapes registered and its PROP table read.
class CityPropFixture : public ::testing::Test
{
protected:
    CityPropFixture() : m_world(PhysicsWorldCapacities{}, {0.0f, -9.81f, 0.0f, 0.0f}) {}

    ~CityPropFixture() override
    {
        ServiceTable[EWorldService_PortalVisibility] = nullptr;
        ServiceTable[EWorldService_WorldInstanceLists] = nullptr;
        PhysicsWorld::SetItemMatrixFunction(nullptr);
    }

    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), EPhysicsResult_Success);
        std::string error;
        ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, m_city, error)) << error;
        ASSERT_TRUE(m_layout.Build(TAMSOL_DATA_SRC_DIR, error)) << error;
        ServiceTable[EWorldService_PortalVisibility] = &m_portals;
        ServiceTable[EWorldService_WorldInstanceLists] = &m_lists;
        m_portals.SetPhysicsWorld(m_world.Get());
        m_props.SetPhysicsWorld(m_world.Get());
        PhysicsWorld::SetItemMatrixFunction(&WorldProp::DecodeItemMatrix);

        for (const DemoLayoutImage::Block& block : m_layout.Blocks())
        {
            const ChunkArchive& archive = *block.m_archive;
            if (block.m_tag == fourCC("GEGR"))
            {
                ASSERT_NO_FATAL_FAILURE(TakePermanent(archive));
            }
            else if (block.m_tag == fourCC("GEIR") && HoldsPostAheadOfStart(archive))
            {
                for (uint32_t e = 0; e < archive.EntryCount(); ++e)
                    ASSERT_TRUE(m_sender.SendEntry(archive, e, m_portals));
            }
        }
        ASSERT_EQ(m_portals.GetSetCount(), 1u) << "one region holds the start's kerb";
        ASSERT_TRUE(m_tableTaken);
    }

    void TakePermanent(const ChunkArchive& archive)
    {
        for (uint32_t e = 0; e < archive.EntryCount(); ++e)
        {
            const DataBounds data = archive.EntryBounds(e);
            if (archive.EntryTag(e) == LevelChunkKinds::kProp)
            {
                // A block's loader takes one entry of a kind: the city's props share one table.
                ASSERT_FALSE(m_tableTaken) << "a second PROP entry";
                ASSERT_TRUE(LevelChunkKinds::CheckProp(data));
                m_props.AddModelTable(data);
                m_tableTaken = true;
            }
            else if (archive.EntryTag(e) == ChunkKind::kPhysicsData)
            {
                const uint32_t slot = ChunkWord(data, 0);
                const uint32_t offset = ChunkWord(data, 4);
                ASSERT_EQ(slot, m_city.m_modelTable) << "props find their shapes by their table";
                m_shapes.reset(new uint64_t[data.Size() / 8 + 1]);
                std::memcpy(m_shapes.get(), data.Data(), data.Size());
                PhysicsDataBlob* blob = nullptr;
                ASSERT_TRUE(PhysicsDataBlob::Resolve(reinterpret_cast<uint8_t*>(m_shapes.get()) + offset,
                                                     data.Size() - offset, blob));
                ASSERT_EQ(RegisterDataBlob(*m_world.Get(), blob, slot), EPhysicsResult_Success);
            }
        }
    }

    bool HoldsPostAheadOfStart(const ChunkArchive& archive) const
    {
        for (uint32_t e = 0; e < archive.EntryCount(); ++e)
        {
            if (archive.EntryTag(e) != LevelChunkKinds::kGebi)
                continue;
            InstanceBlock block;
            if (block.Attach(archive.EntryBounds(e)) != EStaticDataCheck_Sound)
                return false;
            return FindIn(block, "LampPost", kCityPropPostX) >= 0;
        }
        return false;
    }

    /// The index of the named model's placement at (x, the kerb line); -1 when none.
    int32_t FindIn(const InstanceBlock& block, const char* model, float x) const
    {
        const uint32_t id = m_city.m_modelTable << 16 | uint32_t(m_city.FindModel(model));
        for (uint32_t i = 0; i < block.GetCount(); ++i)
        {
            const Vector4 at = block.GetPlacement(i).GetPosition();
            if (block.GetPlacement(i).GetModelId() == id && std::fabs(at.x - x) < 0.05f &&
                std::fabs(at.z - kCityPropLine) < 0.05f)
                return int32_t(i);
        }
        return -1;
    }

    uint32_t Find(const char* model, float x) const
    {
        const int32_t index = FindIn(m_portals.GetSet(0).GetBlock(), model, x);
        EXPECT_GE(index, 0) << model << " at " << x;
        return uint32_t(std::max(index, 0));
    }

    PropImpact Hit(uint32_t index, float strength)
    {
        PropImpact impact;
        impact.Init();
        impact.m_strength = strength;
        // Driven into from the road, towards the ring's middle.
        impact.m_impulse = {0.0f, 0.0f, 9.0f, 0.0f};
        impact.m_contactOffset = {0.0f, -2.0f, -0.12f, 0.0f};
        const VisibilitySet& set = m_portals.GetSet(0);
        return m_props.OnHit({PropHitTarget::EKind_StaticInstance, &set.GetBlock(), index}, impact);
    }

    const DemoCityData::Model& ModelOf(uint32_t id) const { return m_city.m_models[id & 0xFFFF]; }

    ScopedPhysicsWorld m_world;
    DemoCityData::Table m_city;
    DemoLayoutImage m_layout;
    std::unique_ptr<uint64_t[]> m_shapes;
    bool m_tableTaken = false;
    StaticSetSender m_sender;
    PortalVisibility m_portals;
    CityPropPieces m_lists;
    WorldProps m_props;
};
} // namespace

TEST_F(CityPropFixture, ThePropsAheadOfTheStartStandInThePropRangeAndCollide)
{
    const VisibilitySet& set = m_portals.GetSet(0);
    // The post's break asks the placed effects to look again at once (the smoke on one goes out).
    struct PropCase
    {
        const char* m_model;
        float m_x;
        bool m_breakEvent;
    };
    for (const auto& [model, x, breakEvent] :
         {PropCase{"LampPost", kCityPropPostX, true}, PropCase{"Bin", kCityPropBinX, false}})
    {
        const uint32_t index = Find(model, x);
        EXPECT_TRUE(set.IsPropIndex(index)) << model;
        EXPECT_FALSE(set.IsActivated(index)) << model;
        PropDescription description;
        ASSERT_TRUE(m_props.GetModelDescription(set.GetBlock().GetPlacement(index).GetModelId(), description)) << model;
        EXPECT_TRUE(description.HasFlag(EPropPhysicsFlag_Hittable)) << model;
        EXPECT_EQ(description.HasFlag(EPropPhysicsFlag_BlastOnBreak), breakEvent) << model;
        EXPECT_TRUE(description.HasBody()) << model;
    }
    // A ray along the kerb line at knee height stops on the post's side; once the post is knocked
    // loose its static item no longer stops it.
    const Vector4 from{kCityPropPostX + 5.0f, 0.5f, kCityPropLine, 1.0f};
    const Vector4 west{-1.0f, 0.0f, 0.0f, 0.0f};
    const float half = ModelOf(m_city.m_modelTable << 16 | uint32_t(m_city.FindModel("LampPost"))).m_halfX;
    EXPECT_NEAR(RayCastDistance(from, west, 10.0f, nullptr, 0x7FFF, 0, 0.0f, 0), 5.0f - half, 0.02f);
    ASSERT_EQ(Hit(Find("LampPost", kCityPropPostX), 5.0f).m_result, uint32_t(EPropHitResult_Moved));
    ASSERT_EQ(m_lists.m_pieces.size(), 1u);
    ASSERT_NE(m_lists.m_pieces[0].m_body, nullptr);
    m_world.Get()->RemoveBody(m_lists.m_pieces[0].m_body);
    EXPECT_EQ(RayCastDistance(from, west, 10.0f, nullptr, 0x7FFF, 0, 0.0f, 0), 10.0f);
}

TEST_F(CityPropFixture, ALampPostBendsBelowItsLimitAndComesLooseAboveIt)
{
    const VisibilitySet& set = m_portals.GetSet(0);
    const uint32_t bent = Find("LampPost", kCityPropPostX);
    const PropImpact light = Hit(bent, 0.3f);
    EXPECT_EQ(light.m_result, uint32_t(EPropHitResult_Moved));
    EXPECT_EQ(light.m_continues, 1) << "a bent post still stops the car";
    EXPECT_TRUE(set.IsActivated(bent));
    ASSERT_EQ(m_lists.m_pieces.size(), 1u);
    const WorldInstancePiece& post = m_lists.m_pieces[0];
    ASSERT_NE(post.m_body, nullptr);
    EXPECT_EQ(post.m_body->GetMotionState(), EMotionState_Frozen) << "a bent post stays put";
    // Turned about the line of the kerb through its base by 0.004 x the impulse's length.
    Matrix44 placement;
    set.GetBlock().GetPlacement(bent).GetMatrix(placement);
    const Matrix44 body = post.m_body->GetTransform();
    EXPECT_NEAR(PropRotationAngle(placement, body), 0.004f * 9.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(body.m_rows[1].z), std::sin(0.036f), 1e-3f);
    const float height = ModelOf(post.m_modelId).m_height;
    const Vector4 base = body.m_rows[3].Subtract(body.m_rows[1].Scale3(0.5f * height));
    EXPECT_NEAR(base.x, kCityPropPostX, 1e-3f);
    EXPECT_NEAR(base.z, kCityPropLine, 1e-3f);
    EXPECT_NEAR(base.y, placement.m_rows[3].y, 1e-3f);

    const uint32_t loose = Find("LampPost", kCityPropOtherPostX);
    const PropImpact hard = Hit(loose, 0.7f);
    EXPECT_EQ(hard.m_result, uint32_t(EPropHitResult_Moved));
    EXPECT_EQ(hard.m_continues, 0);
    EXPECT_TRUE(set.IsActivated(loose));
    ASSERT_EQ(m_lists.m_pieces.size(), 2u);
    const WorldInstancePiece& knocked = m_lists.m_pieces[1];
    ASSERT_NE(knocked.m_body, nullptr);
    EXPECT_NE(knocked.m_body->GetMotionState(), EMotionState_Frozen);
    EXPECT_EQ(knocked.m_body->GetCollisionGroup(), WorldProps::kLooseGroup);
    // Pushed along the impulse: 10 x the impulse on its mass.
    const float mass = ModelOf(knocked.m_modelId).m_prop.m_mass;
    EXPECT_NEAR(knocked.m_body->GetLinearVelocity().z, 10.0f * 9.0f / mass, 0.05f);
}

TEST_F(CityPropFixture, ABinShattersIntoABodyThatCollidesAndALidThatFlies)
{
    const uint32_t bin = Find("Bin", kCityPropBinX);
    EXPECT_EQ(Hit(bin, 0.2f).m_result, uint32_t(EPropHitResult_Nothing)) << "below the bin's threshold";
    const PropImpact hit = Hit(bin, 0.5f);
    EXPECT_EQ(hit.m_result, uint32_t(EPropHitResult_Shattered));
    EXPECT_EQ(hit.m_continues, 0);
    EXPECT_TRUE(m_portals.GetSet(0).IsActivated(bin));
    ASSERT_EQ(m_lists.m_pieces.size(), 2u);
    const WorldInstancePiece& body = m_lists.m_pieces[0];
    const WorldInstancePiece& lid = m_lists.m_pieces[1];
    EXPECT_EQ(ModelOf(body.m_modelId).m_name, "BinBody");
    EXPECT_EQ(body.m_kind, 0u);
    ASSERT_NE(body.m_body, nullptr);
    EXPECT_TRUE(body.m_body->IsDynamic());
    EXPECT_EQ(ModelOf(lid.m_modelId).m_name, "BinLid");
    EXPECT_EQ(lid.m_kind, 1u) << "debris";
    EXPECT_EQ(lid.m_body, nullptr);
    // The lid lies on the body and flies off upwards.
    EXPECT_GT(lid.m_matrix.m_rows[3].y, body.m_matrix.m_rows[3].y);
    EXPECT_GT(lid.m_linearVelocity.y, 0.0f);
}

namespace
{
/// Draws the props service's props into the view, seen from the eye towards the target.
class CityPropDrawHook final : public RenderViewDrawHook
{
public:
    CityPropDrawHook(WorldProps& props, const Vector4& eye, const Vector4& target) : m_props(props)
    {
        m_camera.MakeLookAt(eye, target, {0.0f, 1.0f, 0.0f, 0.0f});
    }
    void Draw(RenderView& view, const RenderViewport&, bool) override { m_props.Draw(m_camera, view); }

private:
    WorldProps& m_props;
    Matrix44 m_camera;
};

/// The props of the city drawn through the whole renderer on the recording backend.
class CityPropDrawFixture : public CityPropFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CityPropFixture::SetUp());
        ASSERT_TRUE(m_files.IsReady());
        std::string error;
        ASSERT_TRUE(PutPackedEffects(m_files, error)) << error;
        auto& windows = static_cast<NullWindowSystem&>(GetPlatform()->GetWindowSystem());
        windows.RegisterWindowClass("CityPropDraw", 0, nullptr);
        SetRendererWindow(windows.CreateMainWindow("CityPropDraw", "Props", 160, 120));
        ASSERT_TRUE(DemoLayoutData::ReadTable(TAMSOL_DATA_SRC_DIR, m_spec, error)) << error;
        ASSERT_TRUE(DemoLayoutData::BuildRegionBlocks(TAMSOL_DATA_SRC_DIR, m_spec, error)) << error;
    }
    void TearDown() override { SetRendererWindow(nullptr); }

    static RecordingCallLog& DrawLog()
    {
        return static_cast<NullGraphicsSystem&>(GetPlatform()->GetGraphics()).GetLog();
    }

    /// The draw calls of one frame of the props seen from 50 m east of the post ahead of the start
    /// (beyond the reach of its shadow), looking along (dx, 0, dz).
    size_t DrawsOfOneFrame(float dx, float dz)
    {
        Renderer renderer;
        EXPECT_TRUE(renderer.CreateDevice());
        DemoCityModels models(m_city.m_modelTable);
        EXPECT_TRUE(models.Load(m_spec));
        const Vector4 eye{kCityPropPostX + 50.0f, 2.0f, kCityPropLine, 1.0f};
        CityPropDrawHook hook(m_props, eye, {eye.x + dx, eye.y, eye.z + dz, 1.0f});
        RenderView* view = nullptr;
        EXPECT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
        renderer.RenderFrame();
        DrawLog().Clear();
        renderer.RenderFrame();
        const size_t draws = DrawLog().Count(EGraphicsCall_DrawIndexedPrimitive);
        renderer.DestroyView(view);
        EXPECT_TRUE(models.Unload());
        return draws;
    }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    CityLayoutSpec m_spec;
};
} // namespace

TEST_F(CityPropDrawFixture, APropIsDrawnWhereTheCameraLooksAndNotBehindIt)
{
    // The frame's own draws, before there is a prop.
    const size_t west = DrawsOfOneFrame(-1.0f, 0.0f);
    const size_t east = DrawsOfOneFrame(1.0f, 0.0f);
    const VisibilitySet& set = m_portals.GetSet(0);
    PropSpawnParams params;
    params.Init();
    set.GetBlock().GetPlacement(Find("LampPost", kCityPropPostX)).GetMatrix(params.m_matrix);
    params.m_modelId = set.GetBlock().GetPlacement(Find("LampPost", kCityPropPostX)).GetModelId();
    const PropHandle post = m_props.CreateProp(params);
    ASSERT_FALSE(post.IsNull());
    EXPECT_GT(post.m_prop->m_radius, 0.5f * ModelOf(params.m_modelId).m_height) << "it reaches up its height";
    EXPECT_GT(DrawsOfOneFrame(-1.0f, 0.0f), west) << "looking west at it";
    EXPECT_EQ(DrawsOfOneFrame(1.0f, 0.0f), east) << "looking east, away from it";
}
