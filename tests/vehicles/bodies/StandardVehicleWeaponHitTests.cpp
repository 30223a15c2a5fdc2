/*
 * Fires shots at a test car through ApplyWeaponHit and checks what each does to glass, lamps,
 * tyres, the front lid and the car's damage. The fixture builds the car, lets the first steps pass
 * and then installs a recorder for glass effects; Shoot turns a point on the car into a world
 * point and returns whether the shot went through. Weapon damage, cracks and lid state build up on
 * the one car from shot to shot, so the order of shots within a test matters. Limits and
 * side-dependent results run as parameter tables on the same fixture.
 */
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleGlassPaneCodec.h"
#include "vehicles/VehicleSetup.h"
#include "vehicles/bodies/MarkStore.h"
#include "vehicles/bodies/VehicleGlassEffects.h"
#include "vehicles/bodies/VehicleImpactRules.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Works for any case type with an m_name. The test library accepts only letters, digits and
// underscores in such names and needs them unique within a table, hence spellings like Takes0_35.
template <typename Case>
std::string WeaponHitCaseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.m_name;
}

/// The bonnet of the shot test car is a front lid (id 35) with one window on it.
constexpr int32_t kShotLidPart = PartsTest::kBonnetPart;
// The base model's pane count is also the index of the one pane appended to it. A second appended
// pane would come after this one.
constexpr int32_t kShotLidPane = PartsTest::kPaneCount;
const Vector4 kShotLidPanePoint{0.0f, 0.95f, 1.6f, 1.0f};
const Vector4 kShotLidOrigin{0.0f, 0.9f, 1.6f, 1.0f};
/// The left door's front window.
constexpr int32_t kShotWindowPane = PartsTest::kLeftDoorFirstPane;
const Vector4 kShotWindowPoint{-0.9f, 0.9f, 0.7f, 1.0f};
/// Lamp covers on the front of the body lie 0.04 m apart from x = −2.56; lamp 46 (light 0) sits at
/// x = −0.6: cover 52 is 0.12 m from it, cover 53 0.16 m.
constexpr int32_t kShotNearLampPane = 52;
constexpr int32_t kShotFarLampPane = 53;
constexpr int32_t kShotFrontLeftLamp = 0;
/// Where the test car stands.
const Vector4 kShotCarPlace{0.0f, 1.0f, 0.0f, 0.0f};

/// The test car with a front lid, a window on it and the rim node the tyre shots need. The lid is
/// hung along its length (it swings from a side edge) and is no paint variant, so that it may move.
VehicleModelSpec ShotTestCarModel()
{
    VehicleModelSpec spec = PartsTest::CarModel();
    // The node is changed in place, so it keeps its position in the node list and its attach point
    // index; only the position and axis stored for that attach point are replaced.
    for (VehicleModelNodeSpec& node : spec.m_nodes)
        if (node.m_kind == 1 && node.m_id == 4)
        {
            node.m_id = 35;
            node.m_flagByte = 0;
            spec.m_attachPositions[size_t(node.m_attachPoint)] = kShotLidOrigin;
            spec.m_attachAxes[size_t(node.m_attachPoint)] = Vector4{0.0f, 0.0f, 1.0f, 0.0f};
        }
    // This entry is the pane count after the push below, one more than the new pane's index. The
    // two lines must change together.
    spec.m_firstPanes.back() = uint32_t(kShotLidPane + 1);
    spec.m_paneRecords.push_back(PartsTest::Pane(kShotLidPanePoint, kShotLidPanePoint, 1, 0.0f));
    spec.m_transforms.push_back({0.75f, 0.35f, 1.4f, 1.0f});
    VehicleModelNodeSpec rim;
    rim.m_kind = 8;
    rim.m_id = 72;
    rim.m_parent = 0;
    // Index of the transform pushed just above; another push in between would make the rim point
    // at the wrong one.
    rim.m_transform = int32_t(spec.m_transforms.size()) - 1;
    spec.m_nodes.push_back(rim);
    return spec;
}

/// Records the glass effects shots start.
class ShotGlassEffects final : public VehicleGlassEffects
{
public:
    void StartGlassPuff(const Vector4&, const Vector4&) override { ++m_puffs; }
    bool StartSparks(const Vector4&, const Vector4&, float) override
    {
        ++m_sparks;
        return true;
    }
    // Reports success without counting, so shard sprays are not visible to these tests.
    bool StartShardSpray(float, const Vector4&, const Vector4&, const Vector4&, const Vector4&) override { return true; }

    int32_t m_puffs = 0;
    int32_t m_sparks = 0;
};

class WeaponHitFixture : public PartsTest::VehicleFixture
{
protected:
    WeaponHitFixture() : PartsTest::VehicleFixture(ShotTestCarModel())
    {
        Initialise();
        // The first steps after initialisation start no effects.
        RunStep();
        RunStep();
        // Installed last, so that the counters start from zero at the first shot. The recorder is
        // a member and is registered by pointer; the destructor unregisters it while it still
        // exists.
        SetVehicleGlassEffects(&m_effects);
    }
    ~WeaponHitFixture() override { SetVehicleGlassEffects(nullptr); }

    // A plain shift without rotation, right only while the car stands unturned at kShotCarPlace:
    // the window point (-0.9, 0.9, 0.7) becomes (-0.9, 1.9, 0.7).
    static Vector4 World(const Vector4& vehiclePoint) { return vehiclePoint.Add3(kShotCarPlace).Add(Vector4{0, 0, 0, 1}); }
    // All shots fly along -z, whatever they aim at. The default damage of 10 lies below the 30
    // that still flattens a tyre.
    bool Shoot(const Vector4& vehiclePoint, float damage = 10.0f)
    {
        return m_vehicle.ApplyWeaponHit(World(vehiclePoint), Vector4{0.0f, 0.0f, -1.0f, 0.0f}, damage, 0, 0, 0);
    }
    Vector4 PanePoint(int32_t pane) const
    {
        return DecodePanePosition(m_definition->GetModel().GetPane(uint32_t(pane))->m_position);
    }
    // A car without a mark store counts as uncracked, so the call also works before the first hit.
    bool IsCracked(int32_t pane) const
    {
        const MarkStore* const store = m_vehicle.GetMarkStore();
        return store != nullptr && store->GetPaneSlot(pane) != MarkStore::kUncracked;
    }
    float HandlingValue(int32_t index) const { return m_vehicle.GetHandling()->GetFloat(index); }

    ShotGlassEffects m_effects;
};

struct TyreShotCase
{
    const char* m_name;
    float m_damage;
    uint32_t m_fittedParts;
    bool m_flat;
};

class TyreShotTable : public WeaponHitFixture, public testing::WithParamInterface<TyreShotCase>
{
};

// The first two cases close in on the limit: 30 still flattens, 31 does not. The third uses 10,
// well below it, so that bit 13 of the fitted parts accounts for the whole tyre and not the
// damage.
const TyreShotCase kTyreShotCases[] = {
    {"Damage30FlattensIt", 30.0f, 0, true},
    {"Damage31PassesItBy", 31.0f, 0, false},
    {"ShotProofTyresStayWhole", 10.0f, 1u << 13, false},
};

TEST_P(TyreShotTable, AShotAtATyre)
{
    const TyreShotCase& c = GetParam();
    VehicleSetup setup;
    setup.SetFittedParts(c.m_fittedParts);
    m_vehicle.SetSetup(&setup, nullptr, {});
    constexpr int32_t kWheel = 1;
    ASSERT_TRUE(m_definition->IsWheelPresent(kWheel));
    Vector4 centre = m_definition->GetWheelCentre(kWheel, m_vehicle.GetHandling());
    centre.w = 1.0f;
    const bool through = Shoot(centre, c.m_damage);
    EXPECT_EQ(m_vehicle.IsTyreFlat(kWheel), c.m_flat);
    // Only a flattening shot is checked for stopping. One that passes the tyre by may go on to
    // something else, so its result is left open.
    if (c.m_flat)
    {
        EXPECT_FALSE(through);
    }
    for (int32_t other = 0; other < StandardVehicle::kWheelCount; ++other)
    {
        if (other != kWheel)
        {
            EXPECT_FALSE(m_vehicle.IsTyreFlat(other)) << other;
        }
    }
    // The vehicle was given a pointer to a local setup, so it is taken back before the local goes
    // out of scope.
    m_vehicle.SetSetup(nullptr, nullptr, {});
}

INSTANTIATE_TEST_SUITE_P(StandardVehicleWeaponHit, TyreShotTable, testing::ValuesIn(kTyreShotCases),
                         WeaponHitCaseName<TyreShotCase>);

TEST_F(WeaponHitFixture, TwoShotsAtOneWindow)
{
    EXPECT_TRUE(Shoot(kShotWindowPoint));
    EXPECT_TRUE(IsCracked(kShotWindowPane));
    EXPECT_EQ(m_effects.m_puffs, 1);
    EXPECT_EQ(m_effects.m_sparks, 0);
    // Read after the first shot, so the second is checked as one rise from here, capped at
    // kMaxGlassStage.
    const uint8_t stage = Part(PartsTest::kLeftDoorPart).m_glassStage;
    const float weaponDamage = Part(PartsTest::kLeftDoorPart).m_weaponDamage;
    EXPECT_NEAR(weaponDamage, kWeaponDamageStep, 1e-6f);

    // The second finds the pane cracked: the glass stage rises and a puff without sparks starts.
    EXPECT_TRUE(Shoot(kShotWindowPoint));
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_glassStage, std::min<int32_t>(stage + 1, VehiclePartRecord::kMaxGlassStage));
    EXPECT_NEAR(Part(PartsTest::kLeftDoorPart).m_weaponDamage, 2.0f * kWeaponDamageStep, 1e-6f);
    EXPECT_EQ(m_effects.m_puffs, 2);
    EXPECT_EQ(m_effects.m_sparks, 0);
}

TEST_F(WeaponHitFixture, AShotAtAShatteredWindowStartsNothingAndGoesThrough)
{
    EXPECT_TRUE(Shoot(kShotWindowPoint));
    m_vehicle.SetPartGlassLevel(PartsTest::kLeftDoorPart, 2, true);
    // Counted after the glass level is set, so a puff started by that call would not be mistaken
    // for one from the shot.
    const int32_t puffs = m_effects.m_puffs;
    EXPECT_TRUE(Shoot(kShotWindowPoint));
    EXPECT_EQ(m_effects.m_puffs, puffs);
    EXPECT_EQ(m_effects.m_sparks, 0);
}

// The glass can be made bulletproof in two ways, by bit 14 of the fitted parts and by message 39,
// which message 40 undoes. The setup is removed first, so the second half tests the message alone.
TEST_F(WeaponHitFixture, BulletproofGlassStopsEveryShotButStillCracks)
{
    VehicleSetup setup;
    setup.SetFittedParts(1u << 14);
    m_vehicle.SetSetup(&setup, nullptr, {});
    EXPECT_TRUE(m_vehicle.HasBulletproofGlass());
    EXPECT_FALSE(Shoot(kShotWindowPoint));
    EXPECT_TRUE(IsCracked(kShotWindowPane));
    m_vehicle.SetSetup(nullptr, nullptr, {});
    EXPECT_FALSE(m_vehicle.HasBulletproofGlass());

    VehicleMessage message{};
    message.m_kind = 39;
    m_vehicle.HandleMessage(message);
    EXPECT_TRUE(m_vehicle.HasBulletproofGlass());
    EXPECT_FALSE(Shoot(PartsTest::kHalfwayFirst));
    message.m_kind = 40;
    m_vehicle.HandleMessage(message);
    EXPECT_TRUE(Shoot(kShotWindowPoint));
}

// Cover 52 sits at -2.56 + 52 * 0.04 = -0.48, 0.12 m from the lamp at -0.6; cover 53 at -0.44 is
// 0.16 m away. The far cover goes first, because the lamp must still be whole when it is checked.
TEST_F(WeaponHitFixture, ALampCoverCrackBreaksALampWithinPoint15Metres)
{
    EXPECT_FALSE(Shoot(PanePoint(kShotFarLampPane)));
    EXPECT_TRUE(IsCracked(kShotFarLampPane));
    EXPECT_EQ(m_vehicle.GetSwitchedNode(kShotFrontLeftLamp).m_broken, 0);
    EXPECT_EQ(m_effects.m_sparks, 1);

    EXPECT_FALSE(Shoot(PanePoint(kShotNearLampPane)));
    EXPECT_TRUE(IsCracked(kShotNearLampPane));
    EXPECT_NE(m_vehicle.GetSwitchedNode(kShotFrontLeftLamp).m_broken, 0);
}

TEST_F(WeaponHitFixture, AShotThatReachesNoPaneOnlyRaisesTheDamage)
{
    const float before = m_vehicle.GetDamage();
    EXPECT_FALSE(Shoot(Vector4{0.0f, 8.0f, 0.0f, 1.0f}));
    EXPECT_EQ(m_effects.m_puffs, 0);
    EXPECT_EQ(Part(kShotLidPart).m_weaponDamage, 0.0f);
    // The car takes the full amount here, without the 0.35 share of levels 1 and 2, as the fixture
    // sets no physics level.
    EXPECT_NEAR(m_vehicle.GetDamage() - before, HandlingValue(208) * m_vehicle.GetLimit(4) / 30.0f, 1e-6f);
}

struct ShotDamageCase
{
    const char* m_name;
    int32_t m_level;
    float m_share;
};

class ShotDamageTable : public WeaponHitFixture, public testing::WithParamInterface<ShotDamageCase>
{
};

const ShotDamageCase kShotDamageCases[] = {
    {"ThePlayersCarTakes0_35", 1, 0.35f},
    {"Level2Takes0_35", 2, 0.35f},
    {"Level3TakesTheFullAmount", 3, 1.0f},
};

// The first shot meets a whole pane and the second a cracked one, yet both must add the same. At
// level 1 the two together add 2 * 0.35 = 0.7 of one full step.
TEST_P(ShotDamageTable, EachShotAddsItsShare)
{
    const ShotDamageCase& c = GetParam();
    m_vehicle.SetPhysicsLevel(c.m_level);
    const float before = m_vehicle.GetDamage();
    Shoot(kShotWindowPoint);
    Shoot(kShotWindowPoint);
    const float step = c.m_share * HandlingValue(208) * m_vehicle.GetLimit(4) / 30.0f;
    EXPECT_NEAR(m_vehicle.GetDamage() - before, 2.0f * step, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(StandardVehicleWeaponHit, ShotDamageTable, testing::ValuesIn(kShotDamageCases),
                         WeaponHitCaseName<ShotDamageCase>);

TEST_F(WeaponHitFixture, EveryShotAtTheLidCountsTowardsItsWeaponDamage)
{
    for (int32_t shot = 1; shot <= 3; ++shot)
    {
        Shoot(kShotLidPanePoint);
        EXPECT_NEAR(Part(kShotLidPart).m_weaponDamage, float(shot) * kWeaponDamageStep, 1e-6f) << shot;
        EXPECT_EQ(Part(kShotLidPart).m_state, EPartState_Intact) << shot;
    }
}

struct LidShotsCase
{
    const char* m_name;
    /// Across the lid from its middle: the shots come from this side.
    float m_shotX;
    bool m_hangsOnSideB;
};

class LidShotsTable : public WeaponHitFixture, public testing::WithParamInterface<LidShotsCase>
{
};

// Shots at +0.2 leave the lid hanging on side A, shots at -0.2 damage side A more and leave it on
// side B.
const LidShotsCase kLidShotsCases[] = {
    {"FromTheRight", 0.2f, false},
    {"FromTheLeft", -0.2f, true},
};

// Follows the lid through its states: intact for shots 1 to 3, swinging from shot 4 to 8, detached
// at shot 9.
TEST_P(LidShotsTable, TheLidSwingsOnTheFourthShotAndComesOffOnTheNinth)
{
    const LidShotsCase& c = GetParam();
    const Vector4 aim{kShotLidPanePoint.x + c.m_shotX, kShotLidPanePoint.y, kShotLidPanePoint.z, 1.0f};
    for (int32_t shot = 1; shot <= 3; ++shot)
    {
        Shoot(aim);
        ASSERT_EQ(Part(kShotLidPart).m_state, EPartState_Intact) << shot;
    }
    Shoot(aim);
    const VehiclePartRecord& lid = Part(kShotLidPart);
    ASSERT_EQ(lid.m_state, EPartState_Swinging);
    // A swinging lid has a body of its own, held to the car by a link.
    ASSERT_NE(lid.m_piece, nullptr);
    EXPECT_NE(lid.m_piece->m_link, nullptr);
    // The shot side took the more damage, so the lid hangs from the other edge.
    EXPECT_EQ((lid.m_flags & VehiclePartRecord::kFlagHingedOnSideB) != 0, c.m_hangsOnSideB);
    EXPECT_EQ(lid.m_sideDamageA > lid.m_sideDamageB, c.m_shotX < 0.0f);

    // The hanging lid keeps its place between shots while the world runs.
    for (int32_t shot = 5; shot <= 8; ++shot)
    {
        m_world->Step(1.0f / 120.0f);
        RunStep();
        Shoot(aim);
        ASSERT_EQ(Part(kShotLidPart).m_state, EPartState_Swinging) << shot;
    }
    // While the lid hangs, its body belongs to the part record. On coming off, the record's
    // pointer is cleared and the lender holds one piece.
    EXPECT_TRUE(m_lender.m_pieces.empty());
    Shoot(aim);
    EXPECT_EQ(Part(kShotLidPart).m_state, EPartState_Detached);
    EXPECT_EQ(Part(kShotLidPart).m_piece, nullptr);
    ASSERT_EQ(m_lender.m_pieces.size(), 1u);
    EXPECT_NEAR(Part(kShotLidPart).m_weaponDamage, 9.0f * kWeaponDamageStep, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(StandardVehicleWeaponHit, LidShotsTable, testing::ValuesIn(kLidShotsCases),
                         WeaponHitCaseName<LidShotsCase>);
} // namespace
