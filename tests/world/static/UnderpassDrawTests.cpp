// The demo city's static sets as the builder writes them, drawn from inside the underpass: facing
// its wall only the passage and the region round the camera are drawn; looking along it, out through
// its portal, the other regions too.
#include "core/app/application/DevReport.h"
#include "render/services/DrawRequest.h"
#include "tests/support/world/DemoCitySets.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoGroundData.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/PortalDrawPass.h"
#include "world/static/PortalVisibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr float kUnderpassEyeHeight = 1.7f;   ///< metres above the passage's floor
constexpr float kUnderpassFieldOfView = 1.2f;
constexpr float kUnderpassAspect = 4.0f / 3.0f;
constexpr uint32_t kUnderpassGrid = 3;

/// Where each drawn model stands and what it is.
class UnderpassOutput final : public StaticDrawOutput
{
public:
    void DrawLit(const DrawRequest& request, const DrawLightInstance&) override { Keep(request); }
    void DrawBatch(StaticBatchRecord* records, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            Keep(records[i].m_request);
    }
    bool IsBoxVisible(const Vector4 (&)[8]) override { return true; }

    struct Drawn
    {
        uint32_t m_model;
        Vector4 m_position;
    };
    std::vector<Drawn> m_drawn;

private:
    void Keep(const DrawRequest& request) { m_drawn.push_back({request.m_handle, request.m_world.m_rows[3]}); }
};

std::vector<std::string>& UnderpassReports()
{
    static std::vector<std::string> s_reports;
    return s_reports;
}

/// The city's sets, loaded once for the suite.
struct UnderpassCity
{
    DemoCityData::Table m_city;
    DemoCitySets m_sets;
    PortalVisibility m_portals;
    std::set<uint32_t> m_passageModels;
    bool m_loaded = false;
};

class UnderpassDrawTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Without a physics world each set is kept without its collision, and says so.
        UnderpassReports().clear();
        const DevReportHook previous = SetDevReportHook([](const char* message, const char*, const char*, int) {
            UnderpassReports().push_back(message);
        });
        s_city = new UnderpassCity();
        std::string error;
        s_city->m_portals.SetPhysicsWorld(nullptr);
        s_city->m_loaded = DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, s_city->m_city, error) &&
                           s_city->m_sets.Load(TAMSOL_DATA_SRC_DIR, s_city->m_portals, true, error);
        SetDevReportHook(previous);
        for (const char* name : {"PassageWall", "PassageFloor"})
        {
            const int32_t model = s_city->m_city.FindModel(name);
            if (model >= 0)
                s_city->m_passageModels.insert(s_city->m_city.m_modelTable << 16 | uint32_t(model));
        }
    }
    static void TearDownTestSuite()
    {
        delete s_city;
        s_city = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_city->m_loaded);
        for (const std::string& report : UnderpassReports())
            EXPECT_NE(report.find("kept without collision"), std::string::npos) << "nothing else reported: " << report;
        ASSERT_EQ(m_portals.GetSetCount(), kUnderpassGrid * kUnderpassGrid + 1) << "nine regions and the underpass";
        ASSERT_NE(m_portals.GetCurrentInterior(), nullptr);
        ASSERT_EQ(s_city->m_passageModels.size(), 2u);
    }

    /// Draws from the middle of the passage looking along (dx, dz) on the ground.
    void DrawFromThePassage(float dx, float dz)
    {
        const DemoCityData::Passage& p = m_city.m_passage;
        const Vector4 eye{p.m_x, p.m_floorY + kUnderpassEyeHeight, p.m_z, 1.0f};
        Matrix44 camera;
        camera.MakeLookAt(eye, {eye.x + dx, eye.y, eye.z + dz, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        ViewCuller culler;
        culler.Setup(camera, kUnderpassFieldOfView, kUnderpassAspect, false, TimeOfDay::kFixedShadowVector);
        const VisibilitySet* sets[PortalVisibility::kMaxSets] = {};
        for (uint32_t i = 0; i < m_portals.GetSetCount(); ++i)
            sets[i] = &m_portals.GetSet(i);
        m_output.m_drawn.clear();
        m_pass.Draw(m_output, culler, kUnderpassFieldOfView, kUnderpassAspect, sets, m_portals.GetSetCount(),
                    m_portals.GetCurrentInterior());
    }

    /// The region (x fastest from the north-west) whose square holds the ground position.
    static uint32_t RegionAt(const Vector4& position)
    {
        const float half = 0.5f * DemoGroundData::kRegionSize * float(kUnderpassGrid);
        const auto column = uint32_t(std::floor((position.x + half) / DemoGroundData::kRegionSize));
        const auto row = uint32_t(std::floor((half - position.z) / DemoGroundData::kRegionSize));
        return row * kUnderpassGrid + column;
    }

    /// The regions whose models were drawn, and how many passage pieces.
    void Sort(std::set<uint32_t>& regions, size_t& passagePieces) const
    {
        passagePieces = 0;
        for (const UnderpassOutput::Drawn& drawn : m_output.m_drawn)
        {
            if (s_city->m_passageModels.count(drawn.m_model) != 0)
                ++passagePieces;
            else
                regions.insert(RegionAt(drawn.m_position));
        }
    }

    static UnderpassCity* s_city;
    const DemoCityData::Table& m_city = s_city->m_city;
    PortalVisibility& m_portals = s_city->m_portals;
    PortalDrawPass m_pass;
    UnderpassOutput m_output;
};

UnderpassCity* UnderpassDrawTest::s_city = nullptr;
} // namespace

TEST_F(UnderpassDrawTest, FacingItsWallOnlyThePassageAndTheRegionRoundTheCameraAreDrawn)
{
    // East: the passage runs along z.
    DrawFromThePassage(1.0f, 0.0f);
    EXPECT_LT(m_pass.GetRoomDistance(0), 0) << "no portal in view";
    std::set<uint32_t> regions;
    size_t pieces = 0;
    Sort(regions, pieces);
    EXPECT_EQ(pieces, m_city.m_passagePieces.size()) << "every piece of the passage";
    const DemoCityData::Passage& p = m_city.m_passage;
    EXPECT_EQ(regions, (std::set<uint32_t>{RegionAt({p.m_x, 0.0f, p.m_z, 1.0f})}));
}

TEST_F(UnderpassDrawTest, LookingAlongItTheOtherRegionsAreDrawnToo)
{
    // North, out through the portal of the inner end towards the city's middle.
    DrawFromThePassage(0.0f, 1.0f);
    EXPECT_GE(m_pass.GetRoomDistance(0), 0) << "the outside is seen through the portal";
    std::set<uint32_t> regions;
    size_t pieces = 0;
    Sort(regions, pieces);
    EXPECT_EQ(pieces, m_city.m_passagePieces.size());
    const DemoCityData::Passage& p = m_city.m_passage;
    const uint32_t own = RegionAt({p.m_x, 0.0f, p.m_z, 1.0f});
    EXPECT_EQ(regions.count(own), 1u);
    EXPECT_GE(regions.size(), 2u) << "regions beyond the passage's own";
    EXPECT_EQ(regions.count(own - kUnderpassGrid), 1u) << "the middle region, straight ahead";
}
