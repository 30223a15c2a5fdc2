// The demo city's leaning sign through the real static world: its unpacked record's orientation
// reaches the physics world's collision (a ray stops on the tilted board) and the portal draw pass
// (the matrix the view gets) alike; the level's named record table gives missions its placement.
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
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LookupTables.h"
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
    capacities.m_staticRegions = 9; // every region of the city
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
            ASSERT_TRUE(
                PhysicsDataBlob::Resolve(const_cast<uint8_t*>(gepm.Data()) + offset, gepm.Size() - offset, blob));
        }
    ASSERT_NE(blob, nullptr);
    ASSERT_EQ(RegisterDataBlob(*world.Get(), blob, DemoCityData::kBlobSlot), EPhysicsResult_Success);

    DemoCitySets sets; // outlives the service, which reads its chunks
    PortalVisibility portals;
    portals.SetPhysicsWorld(world.Get());
    PhysicsWorld::SetItemMatrixFunction(&WorldProp::DecodeItemMatrix);
    ASSERT_TRUE(sets.Load(TAMSOL_DATA_SRC_DIR, portals, false, error)) << error;

    // The sign's record: the one of its model that is not packed (the underpass's ramps lean too).
    const VisibilitySet* signSet = nullptr;
    uint32_t signIndex = 0;
    for (uint32_t s = 0; s < portals.GetSetCount(); ++s)
        for (uint32_t i = 0; i < portals.GetSet(s).GetInstanceCount(); ++i)
            if (const auto& placement = portals.GetSet(s).GetBlock().GetPlacement(i);
                !placement.IsPacked() && placement.GetModelIndex() == sign.m_model)
            {
                ASSERT_EQ(signSet, nullptr) << "one unpacked record of the sign";
                signSet = &portals.GetSet(s);
                signIndex = i;
            }
    ASSERT_NE(signSet, nullptr);
    ASSERT_TRUE(signSet->HasCollision());

    // Drawn: with the record's orientation, the board's up axis leaning by the tilt.
    const PlacementFields fields = DemoCityData::FieldsOf(city, sign, 0);
    ASSERT_FALSE(fields.m_packed);
    const Matrix44 expected =
        Matrix44::FromQuaternionAndPosition(fields.m_orientation, {sign.m_x, 0.0f, sign.m_z, 1.0f});
    SignDrawOutput output;
    PortalDrawPass pass;
    ViewCuller culler;
    Matrix44 camera;
    camera.MakeLookAt({sign.m_x + 10.0f, 2.0f, sign.m_z + 1.0f, 1.0f}, {sign.m_x, 2.0f, sign.m_z, 1.0f},
                      {0.0f, 1.0f, 0.0f, 0.0f});
    culler.Setup(camera, kSignQuarterTurn, 1.0f, false, TimeOfDay::kFixedShadowVector);
    pass.Begin(output, culler, kSignQuarterTurn, 1.0f);
    pass.Submit(*signSet, signIndex, 0x4, 10.0f, 0);
    pass.End();
    ASSERT_EQ(output.m_drawn.size(), 1u);
    EXPECT_EQ(output.m_drawn[0].m_model, city.m_modelTable << 16 | sign.m_model);
    const Matrix44& drawn = output.m_drawn[0].m_world;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR((&drawn.m_rows[row].x)[column], (&expected.m_rows[row].x)[column], 0.02f)
                << row << ", " << column;
    EXPECT_NEAR(drawn.m_rows[1].y, std::cos(sign.m_tilt), 0.01f) << "leaning";

    // Collided: level rays at the board's face (its +z side) stop where the drawn matrix puts the
    // face at their height.
    const Vector4& normal = drawn.m_rows[2];
    const Vector4& base = drawn.m_rows[3];
    Vector4 inwards(-normal.x, 0.0f, -normal.z, 0.0f);
    inwards.SetNormalised3();
    float hits[2] = {};
    const float heights[2] = {0.2f * board.m_height, 0.9f * board.m_height};
    for (int h = 0; h < 2; ++h)
    {
        const Vector4 origin = Vector4(base.x, heights[h], base.z, 0.0f).Subtract(inwards.Scale3(5.0f));
        // Where the ray meets the plane through the face: (p - base)·normal = halfZ.
        const float reach = (board.m_halfZ - origin.Subtract(base).Dot3(normal)) / inwards.Dot3(normal);
        hits[h] = RayCastDistance({origin.x, origin.y, origin.z, 1.0f}, inwards, 10.0f, nullptr, 0x7FFF, 0, 0.0f, 0);
        EXPECT_NEAR(hits[h], reach, 0.03f) << "at " << heights[h] << " m";
    }
    // Both rays start 5 m out from the board's foot; a positive tilt leans the top towards them.
    const float lean = (heights[1] - heights[0]) * std::tan(-sign.m_tilt);
    EXPECT_GT(std::fabs(lean), 0.3f);
    EXPECT_NEAR(hits[1] - hits[0], lean, 0.05f) << "the collision leans as the drawing does";

    ASSERT_EQ(UnregisterDataBlob(*world.Get(), DemoCityData::kBlobSlot), EPhysicsResult_Success);
    PhysicsWorld::SetItemMatrixFunction(nullptr);
}

TEST(DemoCitySign, TheLevelsNamedRecordTableGivesTheSignsSetAndPlacement)
{
    std::string error;
    CityLayoutSpec spec;
    ASSERT_TRUE(DemoLayoutData::ReadTable(TAMSOL_DATA_SRC_DIR, spec, error)) << error;
    ASSERT_TRUE(DemoLayoutData::BuildRegionBlocks(TAMSOL_DATA_SRC_DIR, spec, error)) << error;
    std::vector<uint64_t> permanentImage(spec.m_permanentBlock.size() / 8 + 1);
    std::memcpy(permanentImage.data(), spec.m_permanentBlock.data(), spec.m_permanentBlock.size());
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(permanentImage.data(), spec.m_permanentBlock.size()));
    NamedRecordTable names;
    for (uint32_t entry = 0; entry < archive.EntryCount(); ++entry)
        if (archive.EntryTag(entry) == LevelChunkKinds::kWorm)
            names.AttachChunk(archive, entry);
    ASSERT_TRUE(names.IsLoaded()) << "the permanent block carries the named record table";
    const uint8_t startSign[16] = {'S', 't', 'a', 'r', 't', 'S', 'i', 'g', 'n'};
    const uint8_t* const record = names.FindByName(startSign);
    ASSERT_NE(record, nullptr);
    uint32_t setId = 0;
    uint32_t placement = 0;
    std::memcpy(&setId, record + LevelChunkKinds::kWormSetIdAt, 4);
    std::memcpy(&placement, record + LevelChunkKinds::kWormPlacementAt, 4);

    DemoCitySets sets; // outlives the service, which reads its chunks
    PortalVisibility portals;
    portals.SetPhysicsWorld(nullptr);
    ASSERT_TRUE(sets.Load(spec, portals, false, error)) << error;
    const VisibilitySet* const set = portals.FindEntry(setId);
    ASSERT_NE(set, nullptr) << "a set of the city";
    ASSERT_LT(placement, set->GetInstanceCount());
    Matrix44 matrix;
    set->GetMatrix(placement, matrix);
    EXPECT_NEAR(matrix.m_rows[3].x, -36.0f, 0.01f);
    EXPECT_NEAR(matrix.m_rows[3].z, -409.0f, 0.01f);
    DemoCityData::Table city;
    ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, city, error)) << error;
    EXPECT_EQ(set->GetBlock().GetPlacement(placement).GetModelId(),
              city.m_modelTable << 16 | uint32_t(city.FindModel("SignBoard")))
        << "the sign itself";
}
