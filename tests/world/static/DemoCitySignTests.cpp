// The demo city's leaning sign through the real static world: its unpacked record's orientation
// reaches the physics world's collision (a ray stops on the tilted board) and the portal draw pass
// (the matrix the view gets) alike.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/queries/RayCastFunctions.h"
#include "physics/world/PhysicsResult.h"
#include "render/services/DrawRequest.h"
#include "render/services/VisualEffectSeams.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/world/DemoCitySets.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoLayoutData.h"
#include "world/chunks/ChunkWords.h"
#include "world/static/PortalDrawPass.h"
#include "world/static/PortalVisibility.h"
#include "world/static/StaticDrawOutput.h"
#include "world/static/ViewCuller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{
constexpr float kSignQuarterTurn = 1.5707964f;

/// The matrices the draw pass hands on, by model.
class SignDrawOutput final : public StaticDrawOutput
{
public:
    void DrawLit(const DrawRequest& request, const DrawLightInstance&) override
    {
        m_drawn.push_back({request.m_handle, request.m_world});
    }
    void DrawBatch(StaticBatchRecord* records, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            m_drawn.push_back({records[i].m_request.m_handle, records[i].m_request.m_world});
    }
    bool IsBoxVisible(const Vector4 (&)[8]) override { return true; }

    struct Drawn
    {
        uint32_t m_model;
        Matrix44 m_world;
    };
    std::vector<Drawn> m_drawn;
};

/// Where a ray along +z from (x, y, z) stops; its length when it hits nothing.
float RayNorthwards(float x, float y, float z, float length)
{
    return RayCastDistance(Vector4(x, y, z, 1.0f), Vector4(0.0f, 0.0f, 1.0f, 0.0f), length, nullptr, 0x7FFF, 0, 0.0f,
                           0);
}
} // namespace

TEST(DemoCitySign, TheLeaningSignCollidesAndIsDrawnWithTheSameTiltedMatrix)
{
    std::string error;
    DemoCityData::Table city;
    ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, city, error)) << error;
    ASSERT_EQ(city.m_signs.size(), 1u);
    const DemoCityData::Placement& sign = city.m_signs[0];
    ASSERT_NE(sign.m_tilt, 0.0f);
    const DemoCityData::Model& board = city.m_models[sign.m_model];

    // The city's collision shapes, registered as the permanent region's GEPM does.
    PhysicsWorldCapacities capacities;
    capacities.m_staticRegions = 9;   // every region of the city
    ScopedPhysicsWorld world(capacities);
    ASSERT_EQ(world.GetCreateResult(), EPhysicsResult_Success);
    std::vector<uint8_t> permanent;
    ASSERT_TRUE(DemoCityData::BuildPermanentBlock(city, permanent, error)) << error;
    std::vector<uint64_t> permanentImage(permanent.size() / 8 + 1);
    std::memcpy(permanentImage.data(), permanent.data(), permanent.size());
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(permanentImage.data(), permanent.size()));
    PhysicsDataBlob* blob = nullptr;
    for (uint32_t entry = 0; entry < archive.EntryCount(); ++entry)
        if (archive.EntryTag(entry) == ChunkKind::kPhysicsData)
        {
            const DataBounds gepm = archive.EntryBounds(entry);
            const uint32_t offset = ChunkWord(gepm, 4);
            ASSERT_TRUE(PhysicsDataBlob::Resolve(const_cast<uint8_t*>(gepm.Data()) + offset, gepm.Size() - offset,
                                                 blob));
        }
    ASSERT_NE(blob, nullptr);
    ASSERT_EQ(RegisterDataBlob(*world.Get(), blob, DemoCityData::kBlobSlot), EPhysicsResult_Success);

    DemoCitySets sets;   // outlives the service, which reads its chunks
    PortalVisibility portals;
    portals.SetPhysicsWorld(world.Get());
    PhysicsWorld::SetItemMatrixFunction(&WorldProp::DecodeItemMatrix);
    ASSERT_TRUE(sets.Load(TAMSOL_DATA_SRC_DIR, portals, false, error)) << error;

    // The sign's record: the one that is not packed.
    const VisibilitySet* signSet = nullptr;
    uint32_t signIndex = 0;
    for (uint32_t s = 0; s < portals.GetSetCount(); ++s)
        for (uint32_t i = 0; i < portals.GetSet(s).GetInstanceCount(); ++i)
            if (!portals.GetSet(s).GetBlock().GetPlacement(i).IsPacked())
            {
                ASSERT_EQ(signSet, nullptr) << "one unpacked record";
                signSet = &portals.GetSet(s);
                signIndex = i;
            }
    ASSERT_NE(signSet, nullptr);
    ASSERT_TRUE(signSet->HasCollision());

    // Drawn: the board's up axis leans by the tilt towards +z.
    SignDrawOutput output;
    PortalDrawPass pass;
    ViewCuller culler;
    Matrix44 camera;
    camera.MakeLookAt({sign.m_x, 2.0f, sign.m_z - 10.0f, 1.0f}, {sign.m_x, 2.0f, sign.m_z, 1.0f},
                      {0.0f, 1.0f, 0.0f, 0.0f});
    culler.Setup(camera, kSignQuarterTurn, 1.0f, false, TimeOfDay::kFixedShadowVector);
    pass.Begin(output, culler, kSignQuarterTurn, 1.0f);
    pass.Submit(*signSet, signIndex, 0x4, 10.0f, 0);
    pass.End();
    ASSERT_EQ(output.m_drawn.size(), 1u);
    EXPECT_EQ(output.m_drawn[0].m_model, city.m_modelTable << 16 | sign.m_model);
    const Matrix44& drawn = output.m_drawn[0].m_world;
    EXPECT_NEAR(drawn.m_rows[1].y, std::cos(sign.m_tilt), 0.01f);
    EXPECT_NEAR(drawn.m_rows[1].z, std::sin(sign.m_tilt), 0.01f);
    EXPECT_NEAR(drawn.m_rows[3].x, sign.m_x, 0.02f);
    EXPECT_NEAR(drawn.m_rows[3].z, sign.m_z, 0.02f);

    // Collided: rays from the road side stop on the board's south face, which the drawn matrix
    // places further north the higher up the board.
    const Vector4& up = drawn.m_rows[1];
    const Vector4& north = drawn.m_rows[2];
    const Vector4& base = drawn.m_rows[3];
    const float start = sign.m_z - 5.0f;
    for (const float height : {0.5f * board.m_height, 0.9f * board.m_height})
    {
        // The face: base + a·up - halfZ·north, met at this height.
        const float along = (height - base.y + board.m_halfZ * north.y) / up.y;
        const float faceZ = base.z + along * up.z - board.m_halfZ * north.z;
        const float hit = RayNorthwards(sign.m_x, height, start, 10.0f);
        EXPECT_NEAR(start + hit, faceZ, 0.03f) << "at " << height << " m";
    }
    const float high = RayNorthwards(sign.m_x, 0.9f * board.m_height, start, 10.0f);
    const float low = RayNorthwards(sign.m_x, 0.1f * board.m_height, start, 10.0f);
    EXPECT_GT(high - low, 0.7f * board.m_height * std::sin(sign.m_tilt)) << "the top leans away from the road";

    ASSERT_EQ(UnregisterDataBlob(*world.Get(), DemoCityData::kBlobSlot), EPhysicsResult_Success);
    PhysicsWorld::SetItemMatrixFunction(nullptr);
}
