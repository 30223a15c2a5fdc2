// The city's pedestrian spawn points as the manager uses them: the builder's four points on the
// south side's outer pavement, real characters from the roster with the demo's types resident, and
// the demo ring's pavements.
#include "ai/population/pedestrians/Pedestrian.h"
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "characters/animation/CharacterTypeTable.h"
#include "tests/ai/population/roads/RoadFixture.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/support/world/DemoLayoutEntities.h"
#include "world/GameWorld.h"

#include <cmath>
#include <memory>

namespace
{
/// The demo's spawn points: x of each, on one line of z, type id 1501.
constexpr float kSpawnPointXs[] = {-70.0f, -73.0f, -76.0f, -79.0f};
constexpr float kSpawnPointZ = -434.0f;

// Fixture that runs a PedestrianManagerService on the demo's entities and road ring. The service
// table holds bare pointers into this object's members, so SetUp fills the entries before the
// manager exists and TearDown clears them before the members are destroyed.
class PedestrianSpawnPointTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        std::string error;
        // A fatal failure here or at the roads skips the test body, but TearDown still runs. The
        // two unique_ptrs may then be null, which reset() accepts.
        ASSERT_TRUE(m_entities.Build(error)) << error;
        ServiceTable[EWorldService_ActiveEntitySet] = &m_entities.m_set;
        ServiceTable[EWorldService_GameWorld] = &m_world;
        m_roads = std::make_unique<HeldRoadNetwork>(DemoRingTables());
        ASSERT_TRUE(m_roads->IsReady()) << m_roads->GetFault();
        // A fixed seed makes the manager's draws repeat from run to run. It is installed before
        // the manager is constructed, so both the constructor and Initialise run with it in place.
        PedestrianManagerService::SetSeedSource([] { return 53u; });
        m_pedestrians = std::make_unique<PedestrianManagerService>();
        m_pedestrians->Initialise();
    }
    void TearDown() override
    {
        // The manager goes first, while the roads, the world and the entity set it was set up with
        // still exist.
        m_pedestrians.reset();
        // The seed source is static, so without this the constant 53 would carry over into later
        // tests.
        PedestrianManagerService::SetSeedSource(nullptr);
        m_roads.reset();
        ServiceTable[EWorldService_GameWorld] = nullptr;
        ServiceTable[EWorldService_ActiveEntitySet] = nullptr;
        CharacterWorldTest::TearDown();
    }

    /// The pedestrians standing at one of the demo's spawn points.
    uint32_t StandingAtSpawnPoints() const
    {
        // The points are 3 m apart and a match needs 0.1 m, so one pedestrian can match at most
        // one point and is counted at most once. Height is not compared.
        uint32_t standing = 0;
        for (uint32_t n = 0; n < m_pedestrians->GetCount(); ++n)
        {
            const Pedestrian& pedestrian = *m_pedestrians->GetPedestrian(n);
            const Vector4 at = pedestrian.GetCharacter()->GetPositionValue();
            for (const float x : kSpawnPointXs)
                if (std::hypot(at.x - x, at.z - kSpawnPointZ) < 0.1f && pedestrian.GetGait() == EPedestrianGait_Stand)
                    ++standing;
        }
        return standing;
    }

    DemoLayoutEntities m_entities;
    GameWorld m_world;
    std::unique_ptr<HeldRoadNetwork> m_roads;
    std::unique_ptr<PedestrianManagerService> m_pedestrians;
};
} // namespace

TEST(PedestrianSpawnTypes, PlayersAndKeptTypesNeverWalkAndEachPointKindAsksItsOwnRole)
{
    for (const int32_t type : {0, 4, 29, 100, 165})
        EXPECT_TRUE(PedestrianManagerService::IsExcludedSpawnType(type)) << type;
    // 1, 28, 164 and 166 are direct neighbours of the excluded 0, 29 and 165, so a range check in
    // place of exact ids would fail here.
    for (const int32_t type : {1, 28, 56, 88, 164, 166})
        EXPECT_FALSE(PedestrianManagerService::IsExcludedSpawnType(type)) << type;
    struct Case
    {
        uint32_t m_typeId;
        uint32_t m_flags;
    };
    // 1501 and 1511 share the two-bit mask 0x3, while the other kinds ask for a single bit each.
    for (const Case c : {Case{1501, 0x3}, Case{1502, 0x4}, Case{1503, 0x8}, Case{1510, 0x400}, Case{1511, 0x3}})
        EXPECT_EQ(PedestrianManagerService::SpawnPointFlags(c.m_typeId), c.m_flags) << c.m_typeId;
}

TEST_F(PedestrianSpawnPointTest, ThePlainPointsRoleFindsTheDemosPassersByNotThePlayer)
{
    // Era 1: the player 4 and the passer-by 88 resident (with the other era's pair).
    const int32_t picked = m_roster->PickType(0, PedestrianManagerService::SpawnPointFlags(1511), 0, true, false);
    EXPECT_FALSE(PedestrianManagerService::IsExcludedSpawnType(picked)) << picked;
    // Both bits have to be present: a role mask holding just 0x1 gives 1 after the AND and fails.
    // The players below may hold one of the two bits, but not both.
    EXPECT_EQ(m_roster->GetRoleMask(picked) & 0x3u, 0x3u) << picked;
    for (const int32_t player : {CharacterTypeTable::kPlayerNow, CharacterTypeTable::kPlayerThen})
        EXPECT_NE(m_roster->GetRoleMask(player) & 0x3u, 0x3u) << "a point's role never takes the player " << player;
}

TEST_F(PedestrianSpawnPointTest, OnlyPointsBeyondTheSpawnRadiusPlaceSomeoneStandingThere)
{
    // No player and no camera: c = 66; the points lie 70-79 m west of x = 0 and the ring reaches 86 m.
    struct Case
    {
        float m_viewerX;
        uint32_t m_placed;
    };
    // The viewer is on the points' own z, so distance is the difference in x. From 0 the points
    // are 70, 73, 76 and 79 m away, all past 66 and within 86. From -8 they are 62, 65, 68 and 71
    // m away, so two qualify. From -13 they are 57, 60, 63 and 66 m away, and the last, exactly on
    // the radius, does not count as beyond it.
    for (const Case c : {Case{0.0f, 4}, Case{-8.0f, 2}, Case{-13.0f, 0}})
    {
        m_pedestrians->SpawnAtSpawnPoints(Vector4{c.m_viewerX, 0.0f, kSpawnPointZ, 1.0f});
        EXPECT_EQ(m_pedestrians->GetCount(), c.m_placed) << "viewer at x " << c.m_viewerX;
        EXPECT_EQ(StandingAtSpawnPoints(), c.m_placed) << "viewer at x " << c.m_viewerX;
        for (uint32_t n = 0; n < m_pedestrians->GetCount(); ++n)
        {
            const int32_t type = m_pedestrians->GetPedestrian(n)->GetCharacter()->GetCharacterType();
            EXPECT_TRUE(type == CharacterTypeTable::kSecondNow || type == CharacterTypeTable::kSecondThen) << type;
        }
        // Each case has to start empty, or the counts of the next viewer position would include
        // these pedestrians.
        m_pedestrians->ReleaseAll();
        EXPECT_EQ(m_pedestrians->GetCount(), 0u) << "every one released";
        // The characters are listed separately from the pedestrians, so a release that dropped
        // just the pedestrians would show up here.
        EXPECT_EQ(m_manager->GetList(PedestrianManagerService::kCharacterList).m_count, 0);
    }
}

TEST_F(PedestrianSpawnPointTest, WithOnlyThePlayersTypeToPickNobodyIsPlaced)
{
    // Taking both passer-by types out of the roster leaves the point's role with no type that
    // carries both of its bits.
    for (const int32_t type : {CharacterTypeTable::kSecondNow, CharacterTypeTable::kSecondThen})
        m_roster->OnReleased(type);
    m_pedestrians->SpawnAtSpawnPoints(Vector4{0.0f, 0.0f, kSpawnPointZ, 1.0f});
    EXPECT_EQ(m_pedestrians->GetCount(), 0u);
    EXPECT_EQ(m_manager->GetList(PedestrianManagerService::kCharacterList).m_count, 0) << "no character left behind";
}
