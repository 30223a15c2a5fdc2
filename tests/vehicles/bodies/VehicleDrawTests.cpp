/*
 * Checks how a vehicle becomes draw requests, from single number rules up to whole draws of a
 * standard car. The first tests feed VehicleDrawRules and ModelDrawBatch fixed inputs and compare
 * exact results. The later ones set up the fixture's vehicle (viewer, lights, damage, wheels),
 * call DrawTo with a view that records, then count the requests by model handle and read their
 * flags, frame, alpha or world matrix. Requests and effect counts add up from draw to draw, so a
 * test that draws twice either clears the requests first or expects running totals.
 */
#include "tests/vehicles/bodies/CarDrawFixture.h"

namespace
{
// --- Numbers ------------------------------------------------------------------------------------

struct PackCase
{
    const char* m_name;
    uint32_t m_index;
    // The low twelve bits name the model and the bits above them its variant: 0x2005 is model 5,
    // variant 2.
    uint32_t m_model;
    // The container number sits in the top sixteen bits and the node index in the low ten.
    uint32_t m_expected;
};

class CarDrawPackTable : public testing::TestWithParam<PackCase>
{
};

TEST_P(CarDrawPackTable, PacksContainerOverNodeModel)
{
    EXPECT_EQ(VehicleDrawRules::PackVehicleModelId(GetParam().m_index, GetParam().m_model), GetParam().m_expected);
}

// Each row fits container = 0x2001 + 124 * model + variant. Model 11 gives 0x2001 + 1364 = 0x2555,
// and variant 2 of model 5 gives 0x2001 + 620 + 2 = 0x226F. Model 0xFFF gives 515973, of which
// sixteen bits remain, 0xDF85. Node index 0x7FF is cut to 0x3FF so that it cannot spill into the
// container.
INSTANTIATE_TEST_SUITE_P(Ids, CarDrawPackTable,
                         testing::Values(PackCase{"DemoCarNode3", 3, 11, 0x25550003u},
                                         PackCase{"ModelZeroNodeZero", 0, 0, 0x20010000u},
                                         PackCase{"VariantTwoOfModelFive", 7, 0x2005, 0x226F0007u},
                                         PackCase{"NodeIndexKeepsTenBits", 0x7FF, 11, 0x255503FFu},
                                         PackCase{"ContainerWrapsAtSixteenBits", 1, 0xFFF, 0xDF850001u},
                                         PackCase{"VariantAddsOne", 1, 0x1FFF, 0xDF860001u}),
                         CarDrawCaseName<PackCase>);

TEST(CarDrawColours, BytesOfAPackedWordFromTheTopAreRedGreenBlueAlpha)
{
    // All four bytes differ, so a swapped channel order cannot pass. Each byte is divided by 255,
    // which makes 0xFF exactly 1.
    const Vector4 colour = VehicleDrawRules::ColourOfWord(0xC0284080u);
    EXPECT_FLOAT_EQ(colour.x, float(0xC0) / 255.0f);
    EXPECT_FLOAT_EQ(colour.y, float(0x28) / 255.0f);
    EXPECT_FLOAT_EQ(colour.z, float(0x40) / 255.0f);
    EXPECT_FLOAT_EQ(colour.w, float(0x80) / 255.0f);
}

struct LevelCase
{
    const char* m_name;
    // Written to handling values 235 to 237 in this order, the level for the largest apparent size
    // first.
    float m_thresholds[3];
    float m_size;
    int32_t m_mode;
};

class CarDrawLevelTable : public testing::TestWithParam<LevelCase>
{
};

TEST_P(CarDrawLevelTable, ModeOfScreenSize)
{
    HandlingBlock handling{};
    for (int32_t i = 0; i < 3; ++i)
        handling.SetFloat(235 + i, GetParam().m_thresholds[i]);
    // DetailLevel returns an index and kModeOfLevel turns it into the draw mode, so this checks
    // the two together: reordering one without the other fails here.
    EXPECT_EQ(VehicleDrawRules::kModeOfLevel[VehicleDrawRules::DetailLevel(handling, GetParam().m_size)],
              GetParam().m_mode);
}

// The rows fit a level being reached once size * threshold is at least about 1.9098593, tried in
// order. Size 0.02 gives 1.0 against 50 but 2.0 against 100, so the second level (mode 4) wins.
// Size 0.01 gives only 1.5 against 150 and falls through to mode 1. A zero or negative threshold
// makes a product that cannot reach the limit, so that level is skipped at whatever size.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CarDrawLevelTable,
    testing::Values(LevelCase{"Default005Full", {50, 100, 150}, 0.05f, 2}, LevelCase{"Default002Reduced", {50, 100, 150}, 0.02f, 4},
                    LevelCase{"Default0015Far", {50, 100, 150}, 0.015f, 8}, LevelCase{"Default001Farthest", {50, 100, 150}, 0.01f, 1},
                    LevelCase{"AllOneAtLimitFull", {1, 1, 1}, 1.9098593f, 2}, LevelCase{"AllOneBelowFarthest", {1, 1, 1}, 1.9f, 1},
                    LevelCase{"ZeroThresholdNeverReached", {0, 100, 150}, 0.05f, 4},
                    LevelCase{"NegativeThresholdsFarthest", {-1, -1, -1}, 100000.0f, 1}),
    CarDrawCaseName<LevelCase>);

TEST(CarDrawSpriteFade, EqualBoundsGiveFullAndOthersClampedLinear)
{
    // Equal bounds leave no range to divide by, so the result is full strength even though 0.3
    // lies beyond both.
    EXPECT_FLOAT_EQ(VehicleDrawRules::LampSpriteFade(0.3f, 0.2f, 0.2f), 1.0f);
    // Between the bounds the fade is (0.4 - 0.3) / (0.4 - 0.2) = 0.5; below the first it stays 1
    // and above the second 0.
    EXPECT_FLOAT_EQ(VehicleDrawRules::LampSpriteFade(0.3f, 0.2f, 0.4f), 0.5f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::LampSpriteFade(0.1f, 0.2f, 0.4f), 1.0f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::LampSpriteFade(0.5f, 0.2f, 0.4f), 0.0f);
}

TEST(CarDrawBatch, ABatchHoldingTheVehiclesLightingRecordDrawsEveryRequestLitByIt)
{
    CarDrawRecordingView view;
    // The light is filled in before the first batch while m_valid is left alone, so that batch
    // shows it is the mark, not the contents, that selects the lit draw.
    VehicleLightSetup setup;
    setup.m_light.m_colour = {0.9f, 0.8f, 0.6f, 1.0f};
    setup.m_light.m_mode = DrawLightInstance::kModeAdded;
    ModelDrawBatch batch;
    // Without a lighting record the requests go to the plain draw.
    batch.Begin(&view, &setup, false, false);
    batch.NewEntry();
    batch.Flush();
    EXPECT_EQ(view.m_litRequests, 0);
    // With one, every request carries it, as the node-by-node draw of a near car asks.
    setup.m_valid = 1;
    batch.Begin(&view, &setup, false, false);
    batch.NewEntry();
    batch.NewEntry();
    batch.Flush();
    EXPECT_EQ(view.m_litRequests, 2);
    // One request from the first batch and two from the second; only the last two were lit.
    EXPECT_EQ(view.m_requests.size(), 3u);
    // Green of the setup's own light, which shows that the record handed to Begin reaches the
    // view.
    EXPECT_FLOAT_EQ(view.m_lastLightColour.y, 0.8f);
}

// At time 1.0 lamp 81 is full while 83 is dark, and at 0.5 and 1.5 lamps 80 and 82 meet at one
// half. Lamp 50 is no beacon and stays at full level whatever the time.
TEST(CarDrawBeacons, PairsFlashAgainstEachOther)
{
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(80, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(82, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(81, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(83, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(80, 1.5f), 0.5f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(82, 1.5f), 0.5f);
    EXPECT_FLOAT_EQ(VehicleDrawRules::BeaconFlashLevel(50, 1.5f), 1.0f);
}

// The z component decides, with opposite signs for the two ends: lamp 50 needs it above a limit
// between 0.25 and 0.3, lamp 78 below the negative of such a limit. Lamp 20 belongs to neither
// group and is not turned away.
TEST(CarDrawLampFacing, FrontAndRearLampsTurnAwayAtTheirLimits)
{
    EXPECT_TRUE(VehicleDrawRules::IsLampFacingAway({0, 0, 0.25f, 0}, 50));
    EXPECT_FALSE(VehicleDrawRules::IsLampFacingAway({0, 0, 0.3f, 0}, 50));
    EXPECT_TRUE(VehicleDrawRules::IsLampFacingAway({0, 0, -0.25f, 0}, 78));
    EXPECT_FALSE(VehicleDrawRules::IsLampFacingAway({0, 0, -0.3f, 0}, 78));
    EXPECT_FALSE(VehicleDrawRules::IsLampFacingAway({0, 0, 1.0f, 0}, 20));
}

TEST(CarDrawWheelBlur, CountsTheThresholdsReachedInTurn)
{
    HandlingBlock handling{};
    handling.SetFloat(161, 1.0f);
    handling.SetFloat(162, 2.0f);
    handling.SetFloat(163, 3.0f);
    // The spin that scales to exactly 1 for a step of 0.018, so the factors below read directly
    // against the thresholds 1, 2 and 3.
    const float unit = 1.0f / (0.018f * 10.185916f);
    EXPECT_EQ(VehicleDrawRules::WheelBlurLevel(handling, 0.5f * unit, 0.018f), 0);
    // Only the size of the spin counts: backwards at 1.5 passes the first threshold just as
    // forwards would.
    EXPECT_EQ(VehicleDrawRules::WheelBlurLevel(handling, -1.5f * unit, 0.018f), 1);
    EXPECT_EQ(VehicleDrawRules::WheelBlurLevel(handling, 3.5f * unit, 0.018f), 3);
    // With the second threshold out of reach the count stops at 1, although 3.5 is still above the
    // third. The thresholds are therefore climbed in order, not counted independently.
    handling.SetFloat(162, 10.0f);
    EXPECT_EQ(VehicleDrawRules::WheelBlurLevel(handling, 3.5f * unit, 0.018f), 1);
}

// --- Ground shadow frame ------------------------------------------------------------------------

TEST_F(CarDrawFixture, GroundFrameOfFourWheelsIsTheirMeanAndAxes)
{
    // Only the last wheel is raised, by 0.4, so the mean height is 0.4 / 4 = 0.1 and both axes
    // that start at that wheel tilt.
    const Vector4 positions[4] = {{-1, 0, 1, 1}, {1, 0, 1, 1}, {-1, 0, -1, 1}, {1, 0.4f, -1, 1}};
    for (int32_t i = 0; i < 4; ++i)
    {
        m_dynamics.m_wheelMatrices[i] = Matrix44::Identity();
        m_dynamics.m_wheelMatrices[i].m_rows[3] = positions[i];
        m_dynamics.m_wheelPresent[i] = true;
    }
    Matrix44 frame;
    ASSERT_TRUE(StandardVehicle::GetGroundShadowFrame(Matrix44::Identity(), frame, m_dynamics, false, 2.0f, 1.0f, true));
    EXPECT_NEAR(frame.m_rows[3].y, 0.1f, 1e-6f);
    // Row 0 from wheel 3 to wheel 1, row 2 from wheel 3 to wheel 2, row 1 their cross product.
    EXPECT_NEAR(frame.m_rows[0].y, -0.4f / std::sqrt(0.16f + 4.0f), 1e-6f);
    // Wheel 3 to wheel 2 is (-2, -0.4, 0), which is divided by its length, the root of 4 + 0.16.
    EXPECT_NEAR(frame.m_rows[2].x, -2.0f / std::sqrt(0.16f + 4.0f), 1e-6f);
    // Rows 0 and 2 are not at right angles here (their edges have a dot product of 0.16), yet row
    // 1 must still be perpendicular to them.
    EXPECT_NEAR(frame.m_rows[1].Dot3(frame.m_rows[0]), 0.0f, 1e-6f);
}

struct FrameCase
{
    const char* m_name;
    bool m_present[4];
    bool m_motorbike;
    // Whether wheel 3's row 2 points along the body's up axis; when it does not, the pair is
    // refused.
    bool m_aligned;
    bool m_expected;
    // Read only when a frame is expected, so the failing rows leave it at zero.
    float m_expectedX;
};

// The fixture already brings in testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second copy of that base.
class CarDrawFrameTable : public CarDrawFixture, public testing::WithParamInterface<FrameCase>
{
};

TEST_P(CarDrawFrameTable, RearWheelsGiveTheFrame)
{
    const FrameCase& c = GetParam();
    for (int32_t i = 0; i < 4; ++i)
    {
        m_dynamics.m_wheelMatrices[i] = Matrix44::Identity();
        m_dynamics.m_wheelPresent[i] = c.m_present[i];
    }
    // Wheel 3's axle (row 0) across the car, its row 2 up when aligned; wheel 2 two metres along.
    m_dynamics.m_wheelMatrices[3].m_rows[0] = {0, 0, 1, 0};
    m_dynamics.m_wheelMatrices[3].m_rows[1] = {1, 0, 0, 0};
    m_dynamics.m_wheelMatrices[3].m_rows[2] = c.m_aligned ? Vector4{0, 1, 0, 0} : Vector4{0, 0, 1, 0};
    m_dynamics.m_wheelMatrices[3].m_rows[3] = {0, 0, 0, 1};
    m_dynamics.m_wheelMatrices[2].m_rows[3] = {0, 0, 2, 1};
    Matrix44 frame;
    // The 1.6 is the box measure whose half, 0.8, shifts the frame sideways for a car. The body
    // matrix is the identity, so body and world axes agree in the checks below.
    const bool found = StandardVehicle::GetGroundShadowFrame(Matrix44::Identity(), frame, m_dynamics, c.m_motorbike, 1.6f,
                                                             1.0f, true);
    ASSERT_EQ(found, c.m_expected);
    if (found)
    {
        // Halfway between wheel 3 at z 0 and wheel 2 at z 2.
        EXPECT_NEAR(frame.m_rows[3].z, 1.0f, 1e-6f);
        EXPECT_NEAR(frame.m_rows[3].x, c.m_expectedX, 1e-6f);
        EXPECT_NEAR(frame.m_rows[1].y, -1.0f, 1e-6f);
    }
}

// Wheels 2 and 3 stand in line along z, so for a car their midpoint has to move half a box across
// to x 0.8, while a motorbike keeps it at x 0. The first and last rows lack a wheel that the frame
// needs and must report failure instead of giving a partial frame.
INSTANTIATE_TEST_SUITE_P(
    Wheels, CarDrawFrameTable,
    testing::Values(FrameCase{"FrontLeftWithoutFrontRightFails", {true, false, false, true}, false, true, false, 0.0f},
                    FrameCase{"RearPairOfCarMovesHalfABox", {false, false, true, true}, false, true, true, 0.8f},
                    FrameCase{"RearPairOfMotorbikeStaysOnLine", {false, false, true, true}, true, true, true, 0.0f},
                    FrameCase{"RearPairAcrossTheBodyFails", {false, false, true, true}, false, false, false, 0.0f},
                    FrameCase{"MissingWheelThreeFails", {false, false, true, false}, false, true, false, 0.0f}),
    CarDrawCaseName<FrameCase>);

// --- Drawing a standard vehicle ---------------------------------------------------------------

TEST_F(CarDrawFixture, AiModeFiveSubmitsNothing)
{
    // At this size the car would otherwise be drawn in full detail, so the empty view can only
    // come from the AI mode.
    ViewAtSize(0.05f);
    m_vehicle.SetAiMode(5);
    m_vehicle.DrawTo(m_view);
    EXPECT_TRUE(m_view.m_requests.empty());
    EXPECT_EQ(m_vehicle.GetDrawFlags(), 0);
}

struct ModeCase
{
    const char* m_name;
    float m_size;
    int32_t m_mode;
};

class CarDrawModeTable : public CarDrawFixture, public testing::WithParamInterface<ModeCase>
{
};

TEST_P(CarDrawModeTable, ApparentSizeChoosesTheMode)
{
    ViewAtSize(GetParam().m_size);
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_vehicle.GetDrawFlags(), GetParam().m_mode);
    const uint32_t body = Handle(1, 38);
    ASSERT_EQ(m_view.CountHandle(body), 1);
    // In these two modes the body handle stands for the complete car, and the request's flags are
    // the mode with 0x100 added: 0x108 or 0x101.
    if (GetParam().m_mode == 8 || GetParam().m_mode == 1)
    {
        // One model for the whole car.
        EXPECT_EQ(m_view.m_requests.size(), 1u);
        EXPECT_EQ(m_view.m_requests[0].m_flags, uint32_t(GetParam().m_mode) | 0x100u);
    }
    else
    {
        // Node by node: the shells, doors, mirrors, lids, glass, roof and bumpers, and the four wheels.
        EXPECT_EQ(m_view.CountHandle(Handle(1, 37)), 1);
        EXPECT_EQ(m_view.CountHandle(Handle(1, 40)), 1);
        EXPECT_EQ(m_view.CountHandle(Handle(2, 28)), 1);
        EXPECT_EQ(m_view.CountHandle(Handle(2, 29)), 1);
        // The undrawn first node (layout id 0) asks for no model; the nodes below it still draw.
        EXPECT_EQ(m_definition->GetLayoutId(), 0);
        EXPECT_EQ(m_view.CountHandle(Handle(1, 0)), 0);
        // The exact total catches a node that is drawn twice or dropped, which the single handle
        // counts above could miss.
        EXPECT_EQ(m_view.m_requests.size(), 19u);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CarDrawModeTable,
                         testing::Values(ModeCase{"Size005Full", 0.05f, 2}, ModeCase{"Size002Reduced", 0.02f, 4},
                                         ModeCase{"Size0015Far", 0.015f, 8}, ModeCase{"Size001Farthest", 0.01f, 1}),
                         CarDrawCaseName<ModeCase>);

TEST_F(CarDrawFixture, TheCarIsDrawnAtTheWorldClocksFractionBetweenItsLastTwoSteps)
{
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_dynamics.m_lastFraction, 1.0f) << "with no world clock, the latest placement";
    GameClock clock{0.375f, 12};
    // The table holds a bare pointer to a local, so the entry is cleared again at the end of the
    // test. The checks in between are EXPECT, not ASSERT, so a failed one still gets there.
    ServiceTable[EService_GameClock] = &clock;
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_dynamics.m_lastFraction, 0.375f);
    // A fraction that is not a number would spread into every interpolated matrix, so it must be
    // replaced before the dynamics are asked.
    clock.m_interpolationFraction = std::nanf("");
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_dynamics.m_lastFraction, 1.0f) << "a broken fraction draws the latest placement";
    ServiceTable[EService_GameClock] = nullptr;
}

TEST_F(CarDrawFixture, ThirtyFirstFullDetailCarIsReduced)
{
    ViewAtSize(0.05f);
    // Stands for thirty cars already drawn in full detail. The size still asks for mode 2, and the
    // refusal lowers the car to mode 4 instead of leaving it out.
    m_lender.m_slots = 30;
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_vehicle.GetDrawFlags(), 4);
}

TEST_F(CarDrawFixture, CarBesideTheConeDrawsNothing)
{
    // The viewer stands well to the side and looks along z, so the car is rejected by where it
    // lies; the view's bounds answer is left as it was.
    m_view.LookAlongZ({-30.0f, 1.0f, -1.0f, 1.0f});
    m_vehicle.DrawTo(m_view);
    EXPECT_TRUE(m_view.m_requests.empty());
    EXPECT_EQ(m_vehicle.GetDrawFlags(), 0);
}

TEST_F(CarDrawFixture, CarFailingTheBoundsTestDrawsNothing)
{
    ViewAtSize(0.05f);
    // The opposite case: size and direction would let the car through, and only the view's own
    // bounds answer rejects it.
    m_view.m_boundsVisible = false;
    m_vehicle.DrawTo(m_view);
    EXPECT_TRUE(m_view.m_requests.empty());
    EXPECT_EQ(m_vehicle.GetDrawFlags(), 0);
}

TEST_F(CarDrawFixture, NightLightsHeadlampsBeamFlaresAndTailLamps)
{
    NightWithDriver();
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    for (const uint16_t id : {50, 51, 78, 79})
        EXPECT_EQ(m_view.CountHandle(Handle(8, id)), 1) << id;
    EXPECT_EQ(m_view.CountHandle(Handle(8, 48)), 0);
    // The two headlamps share one beam but have a flare each, hence one quad and two glows.
    EXPECT_EQ(m_effects.m_lightQuads, 1);
    EXPECT_EQ(m_glows.m_glows, 2);
    EXPECT_EQ(m_effects.m_blobShadows, 0) << "no wheel gives a ground frame";
}

TEST_F(CarDrawFixture, AtNightWithLampBlursAMovingCarDrawsFadingTailLampCopiesAlongItsTrail)
{
    // Night alone does not give the copies; the mood also has to ask for lamp blurs, which this
    // one does.
    struct BlurMood final : TestMood
    {
        bool GetVehicleLampBlurs() const override { return true; }
    } blurMood;
    blurMood.SetNightTime(true);
    VehicleDrawServices::Set({&m_effects, &m_glows, &blurMood, nullptr});
    m_vehicle.SetOccupantAtWheel(&m_driver, 0);
    ViewAtSize(0.05f);
    const Vector4 start = m_dynamics.m_body->GetPosition();
    const uint32_t tail = Handle(8, 78);
    // Three draws, the car 0.2 m further forward each time: two steps of trail behind it.
    for (int32_t i = 0; i < 3; ++i)
    {
        m_view.m_requests.clear();
        m_dynamics.m_body->SetPosition(Vector4{start.x, start.y, start.z + 0.2f * float(i), 1.0f});
        m_vehicle.DrawTo(m_view);
    }
    // One placement is stored per draw, at z offsets 0, 0.2 and 0.4 from the start.
    ASSERT_EQ(m_vehicle.GetLightTrail().GetCount(), 3);
    std::vector<DrawRequest> copies;
    // Flag 0x80 separates the trail copies from the lamp's ordinary request, which has the same
    // handle.
    for (const DrawRequest& request : m_view.m_requests)
        if (request.m_handle == tail && (request.m_flags & 0x80) != 0)
            copies.push_back(request);
    ASSERT_EQ(copies.size(), 8u) << "eight copies along the trail";
    EXPECT_FLOAT_EQ(copies[0].m_alpha, 0.375f);
    // Copies are submitted from the newest to the oldest, so both alpha and z must fall strictly
    // from one to the next.
    for (size_t k = 1; k < copies.size(); ++k)
    {
        EXPECT_LT(copies[k].m_alpha, copies[k - 1].m_alpha) << "fading in equal steps";
        EXPECT_LT(copies[k].m_world.m_rows[3].z, copies[k - 1].m_world.m_rows[3].z) << "back along the path";
    }
    EXPECT_GT(copies.back().m_world.m_rows[3].z, start.z - 0.01f) << "no further back than the oldest placement";

    // Standing still, the copies lie on the lamp itself.
    for (int32_t i = 0; i < 9; ++i)
        m_vehicle.DrawTo(m_view);
    m_view.m_requests.clear();
    m_vehicle.DrawTo(m_view);
    for (const DrawRequest& request : m_view.m_requests)
    {
        if (request.m_handle == tail && (request.m_flags & 0x80) != 0)
        {
            EXPECT_NEAR(request.m_world.m_rows[3].z, start.z + 0.4f, 1e-4f);
        }
    }
    VehicleDrawServices::Reset();
}

TEST_F(CarDrawFixture, ByDayNoLampIsLit)
{
    m_vehicle.SetOccupantAtWheel(&m_driver, 0);
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    // The same total as a plain full-detail draw, so no lamp model was added even with a driver at
    // the wheel.
    EXPECT_EQ(m_view.m_requests.size(), 19u);
    EXPECT_EQ(m_effects.m_lightQuads, 0);
    EXPECT_EQ(m_glows.m_glows, 0);
}

TEST_F(CarDrawFixture, BrokenHeadlightsDrawNoBeamFlareOrLamp)
{
    NightWithDriver();
    Steps(4);
    m_vehicle.SetLightBroken(Record(50), true);
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_view.CountHandle(Handle(8, 50)), 0);
    EXPECT_EQ(m_view.CountHandle(Handle(8, 51)), 1);
    EXPECT_EQ(m_glows.m_glows, 1);
    EXPECT_EQ(m_effects.m_lightQuads, 1) << "the other lamp still throws the beam";

    // Only the view's requests are cleared. The glow and quad counts keep the earlier draw's 1, so
    // finding 1 again means this draw added none.
    m_vehicle.SetLightBroken(Record(51), true);
    m_view.m_requests.clear();
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_view.CountHandle(Handle(8, 51)), 0);
    EXPECT_EQ(m_glows.m_glows, 1);
    EXPECT_EQ(m_effects.m_lightQuads, 1);
}

TEST_F(CarDrawFixture, ShapelessWreckDrawsItsThreeShellsBurnt)
{
    m_vehicle.SetWrecked(true, false);
    // An intact car of this size is drawn in mode 8 as one model; the wreck ignores that and uses
    // its shells.
    ViewAtSize(0.015f);
    m_vehicle.DrawTo(m_view);
    ASSERT_EQ(m_view.m_requests.size(), 3u);
    for (const DrawRequest& request : m_view.m_requests)
    {
        // Mode 4 with 0x100 added, whatever mode the size would have chosen.
        EXPECT_EQ(request.m_flags, 0x104u);
        EXPECT_EQ(request.m_extra[ModelDrawBatch::kBurntByte], 1);
    }
    // Together with the total of three requests this leaves no room for a wheel, door or pane.
    EXPECT_EQ(m_view.CountHandle(Handle(1, 37)) + m_view.CountHandle(Handle(1, 38)) + m_view.CountHandle(Handle(1, 39)), 3);
}

TEST_F(CarDrawFixture, SpinningWheelsCarryTheirBlurLevel)
{
    HandlingBlock& handling = m_definition->GetHandlingForInitialisation();
    handling.SetFloat(161, 1.0f);
    handling.SetFloat(162, 2.0f);
    handling.SetFloat(163, 3.0f);
    // Scales to 2.5, which passes the thresholds 1 and 2 but not 3, hence blur level 2.
    m_dynamics.m_drivenSpin = 2.5f / (0.018f * 10.185916f);
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    for (const DrawRequest& request : m_view.m_requests)
    {
        // Nodes 30 and 29 are wheel slots 1 and 3, which take the driven spin; the other two stay
        // at level 0.
        if (request.m_handle == Handle(2, 30) || request.m_handle == Handle(2, 29))
        {
            EXPECT_EQ(request.m_frame, 2u);
        }
        if (request.m_handle == Handle(2, 28) || request.m_handle == Handle(2, 27))
        {
            EXPECT_EQ(request.m_frame, 0u);
        }
    }
}

TEST_F(CarDrawFixture, TheGroundShadowSwitchLaysTheBlobShadowAtTheRestHeightUnderTheBody)
{
    ViewAtSize(0.05f);
    VehicleMessage message;
    // Kind 58 turns the shadow switch on and kind 59 below turns it off. No wheel gives a ground
    // frame here, so without the switch there would be no shadow.
    message.m_kind = 58;
    m_vehicle.HandleMessage(message);
    m_vehicle.DrawTo(m_view);
    ASSERT_EQ(m_effects.m_blobShadows, 1) << "no ground is looked for";
    Matrix44 world;
    m_dynamics.GetInterpolatedMatrix(world, 0.0f);
    const float below = world.m_rows[3].y - m_effects.m_lastShadow.m_centre.y;
    // The shadow lies 0.05 above the level at rest height below the body.
    EXPECT_NEAR(below, m_definition->GetRestHeight(false) - 0.05f, 1e-5f);
    EXPECT_EQ(m_effects.m_lastShadow.m_kind, 1) << "a vehicle's shadow goes to the vehicle batch";

    message.m_kind = 59;
    m_vehicle.HandleMessage(message);
    // The count is a running total: still 1 after this draw means nothing was added.
    m_vehicle.DrawTo(m_view);
    EXPECT_EQ(m_effects.m_blobShadows, 1) << "cleared: the shadow needs a ground frame again";
}

TEST_F(CarDrawFixture, AWheelOnAKerbIsDrawnRaisedByItsDropAndTheOthersStayAtRest)
{
    const HandlingBlock& handling = m_definition->GetHandling();
    const float rest = handling.GetFloat(3) * handling.GetFloat(25);
    constexpr float kKerb = 0.08f;
    // Past the travel limit the rise might no longer equal the kerb height, so the numbers are
    // checked before they are relied on.
    ASSERT_LT(rest + kKerb, handling.GetFloat(188)) << "the kerb lies within the wheel's travel";
    // Wheel node ids of slots 0-3.
    const uint16_t ids[4] = {28, 30, 27, 29};
    // Sets all drops to rest except slot 0, lets the vehicle take them in, draws once and returns
    // where each of the four wheels was placed. Running it twice leaves the front left drop as the
    // only difference.
    auto drawnWheels = [&](float frontLeftDrop) {
        for (int32_t wheel = 0; wheel < 8; ++wheel)
            m_dynamics.m_drops[wheel] = rest;
        m_dynamics.m_drops[0] = frontLeftDrop;
        Steps(8); // two 30 Hz ticks: the drawn drops are the new ones whatever the blend
        m_view.m_requests.clear();
        ViewAtSize(0.05f);
        m_vehicle.DrawTo(m_view);
        std::array<Vector4, 4> places{};
        for (int32_t wheel = 0; wheel < 4; ++wheel)
        {
            int32_t found = 0;
            for (const DrawRequest& request : m_view.m_requests)
            {
                if (request.m_handle == Handle(2, ids[wheel]))
                {
                    places[size_t(wheel)] = request.m_world.m_rows[3];
                    ++found;
                }
            }
            EXPECT_EQ(found, 1) << "wheel " << wheel;
        }
        return places;
    };
    const std::array<Vector4, 4> level = drawnWheels(rest);
    const std::array<Vector4, 4> onKerb = drawnWheels(rest + kKerb);
    // A larger drop value means a more compressed wheel, so adding 0.08 to it must raise the drawn
    // wheel by 0.08.
    EXPECT_NEAR(onKerb[0].y - level[0].y, kKerb, 1e-4f) << "the compressed wheel rises into its arch";
    EXPECT_NEAR(onKerb[0].x, level[0].x, 1e-5f);
    EXPECT_NEAR(onKerb[0].z, level[0].z, 1e-5f);
    for (size_t wheel = 1; wheel < 4; ++wheel)
        EXPECT_NEAR(onKerb[wheel].y, level[wheel].y, 1e-5f) << "wheel " << wheel;
}

TEST_F(CarDrawFixture, DamagedCarDrawsItsGlassLevelAndSkipsHiddenParts)
{
    // Glass levels and hidden flags live in the part records, so these must be held before
    // FindPart or SetPartGlassLevel is used below.
    ASSERT_TRUE(m_vehicle.AcquireParts());
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    const uint32_t windscreen = Handle(1, 14);
    ASSERT_EQ(m_view.CountHandle(windscreen), 1);
    for (const DrawRequest& request : m_view.m_requests)
    {
        // The request's frame picks the glass variant: 0 is whole, and level 2 selects the third.
        if (request.m_handle == windscreen)
        {
            EXPECT_EQ(request.m_frame, 0u) << "whole";
        }
    }
    // Shattered: the windscreen's request names the third glass variant.
    m_vehicle.SetPartGlassLevel(5, 2, true);
    // The left door hidden: it and its window go.
    m_vehicle.FindPart(1)->m_flags |= 1u;
    m_view.m_requests.clear();
    m_vehicle.DrawTo(m_view);
    for (const DrawRequest& request : m_view.m_requests)
    {
        if (request.m_handle == windscreen)
        {
            EXPECT_EQ(request.m_frame, 2u) << "shattered";
        }
    }
    // The left door (-x) is the passenger's, 32.
    EXPECT_EQ(m_view.CountHandle(Handle(1, 32)), 0);
    // The window has no flag of its own set; it disappears because its door is hidden, while door
    // 31 on the other side is still drawn.
    EXPECT_EQ(m_view.CountHandle(Handle(1, 90)), 0);
    EXPECT_EQ(m_view.CountHandle(Handle(1, 31)), 1);
}

TEST_F(CarDrawFixture, TintedGlassDrawsWholePanesAtTheTintedLevelAndBrokenOnesAsBroken)
{
    VehicleSetup setup;
    setup.SetFittedParts(1u << StandardVehicle::kTintedGlassFittedBit);
    m_vehicle.SetSetup(&setup, nullptr, {});
    ViewAtSize(0.05f);
    // The level the windscreen (node 14) and the left door's window (node 90) are drawn at.
    auto levelsOf = [this]() {
        m_view.m_requests.clear();
        m_vehicle.DrawTo(m_view);
        // A level of -1 means the pane was not drawn at all. The wider signed type keeps that
        // apart from the unsigned frame numbers.
        std::array<int64_t, 2> levels = {-1, -1};
        for (const DrawRequest& request : m_view.m_requests)
        {
            if (request.m_handle == Handle(1, 14))
                levels[0] = int64_t(request.m_frame);
            if (request.m_handle == Handle(1, 90))
                levels[1] = int64_t(request.m_frame);
        }
        return levels;
    };
    const int64_t tinted = StandardVehicle::kTintedGlassLevel;
    EXPECT_EQ(levelsOf(), (std::array<int64_t, 2>{tinted, tinted})) << "whole, without part records";
    ASSERT_TRUE(m_vehicle.AcquireParts());
    m_vehicle.SetPartGlassLevel(5, 2, true);
    EXPECT_EQ(levelsOf(), (std::array<int64_t, 2>{2, tinted})) << "the windscreen shattered";
    // The vehicle reads the setup through the pointer it was given, so this change shows in the
    // next draw without another SetSetup. The shattered windscreen keeps level 2, since damage
    // comes before tint.
    setup.SetFittedParts(0);
    EXPECT_EQ(levelsOf(), (std::array<int64_t, 2>{2, 0})) << "plain glass";
    // The setup is a local, so the vehicle has to let go of it before the test ends.
    m_vehicle.SetSetup(nullptr, nullptr, {});
}
} // namespace
