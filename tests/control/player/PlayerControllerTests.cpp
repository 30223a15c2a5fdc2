// The player's controller over a test character and vehicle: speed smoothing, the slowed exit,
// recovery from a fall through the ground, facing, the mode switches on the character's events,
// and the player object that owns the controller.
#include "control/player/HumanPlayer.h"
#include "control/player/PlayerController.h"
#include "control/player/PlayerObjectTypes.h"
#include "control/player/PlayerSeams.h"
#include "control/player/PlayerVehicleController.h"
#include "control/player/WeaponInventory.h"
#include "core/input/InputActions.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/control/player/PlayerTestDoubles.h"
#include "world/WorldServiceIds.h"
#include "world/static/Litter.h"
#include "tests/support/world/QuietHazardRegistry.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/// The world around the player with ground at a set height and recovery places the test lists.
class PlayerControllerTestWorld final : public PlayerWorldAccess
{
public:
    // GroundHeightAt returns this height for whatever position it is asked about, so a test
    // creates a fall by moving the character and leaving the ground alone.
    float m_groundHeight = 0.0f;
    std::vector<Vector4> m_places;
    // Recorded.
    std::vector<float> m_fades;
    int32_t m_cameraResets = 0;
    int32_t m_cues = 0;
    bool m_night = false;
    float m_nightLighting = 3.0f;

    float GroundHeightAt(const Vector4&) override { return m_groundHeight; }
    // Distance is measured in the ground plane (x and z) and compared as squares, so a place's
    // height plays no part. A place exactly on the radius still counts, and of two equally near
    // places the first listed wins because the comparison is strict. With no match, out keeps its
    // old value.
    bool FindNearestEntity(uint32_t entityClass, const Vector4& centre, float radius, Vector4& out) override
    {
        if (entityClass != kRecoveryEntityClass)
            return false;
        bool found = false;
        float best = 0.0f;
        for (const Vector4& place : m_places)
        {
            const float dx = place.x - centre.x;
            const float dz = place.z - centre.z;
            const float distance = dx * dx + dz * dz;
            // The found flag lets the first candidate in while best is still 0; without it no
            // squared distance could ever be less than best.
            if (distance <= radius * radius && (!found || distance < best))
            {
                out = place;
                best = distance;
                found = true;
            }
        }
        return found;
    }
    void StartBlackFade(float seconds) override { m_fades.push_back(seconds); }
    void ResetCamera() override { ++m_cameraResets; }
    void PlayRecoveryCue(CharacterInterface&) override { ++m_cues; }
    bool IsNightTime() override { return m_night; }
    float GetNightTimeLighting() override { return m_nightLighting; }
};

/// A controller over a test character, with the test world installed.
class PlayerControllerFixture : public testing::Test
{
protected:
    PlayerControllerFixture() { PlayerWorldAccess::Install(&m_world); }
    ~PlayerControllerFixture() override
    {
        // The controller must go first, while the character, the vehicle, the pools and the
        // installed world still exist. A destructor's body runs before the members are destroyed,
        // which gives that order. Tests that never call Start leave the pointer null, and deleting
        // null does nothing.
        delete m_controller;
        PlayerWorldAccess::Install(nullptr);
    }

    void Start()
    {
        m_controller = new PlayerController();
        m_controller->Init(&m_character);
    }
    /// Seated at the wheel of the test car.
    void StartSeated()
    {
        // Definition, vehicle and state are all set before Start, because the controller is
        // expected to be in vehicle mode straight after Init, without any character event.
        m_vehicle.m_definition = &m_definitions.OfClass(1);
        m_character.m_vehicle = &m_vehicle;
        m_character.m_state = ECharacterState_Seated;
        Start();
    }

    // Declared first, so the pools are destroyed last and outlive the other members.
    PlayerPoolsScope m_pools;
    PlayerTestActions m_actions;
    PlayerTestDefinitions m_definitions;
    PlayerTestVehicle m_vehicle;
    PlayerTestCharacter m_character;
    PlayerControllerTestWorld m_world;
    PlayerController* m_controller = nullptr;
};
} // namespace

// Each update moves the smoothed speed a fifth of the way towards the character's speed. From 0
// with a speed of 10 that gives 0 + (10 - 0) × 0.2 = 2. A reading of 69 or more is skipped, so the
// old value stays.
TEST_F(PlayerControllerFixture, SpeedIsSmoothedBelowSixtyNineAndKeptAtOrAbove)
{
    Start();
    m_character.m_speed = 10.0f;
    m_controller->Update();
    EXPECT_FLOAT_EQ(m_controller->GetSmoothedSpeed(), 2.0f);
    m_character.m_speed = 69.0f;
    m_controller->Update();
    EXPECT_FLOAT_EQ(m_controller->GetSmoothedSpeed(), 2.0f) << "69 is taken for a glitch";
    // 68 is just under the limit and is taken: 2 + 66 × 0.2 = 15.2, which is still too slow for
    // cached poses.
    m_character.m_speed = 68.0f;
    m_controller->Update();
    EXPECT_FLOAT_EQ(m_controller->GetSmoothedSpeed(), 2.0f + (68.0f - 2.0f) * 0.2f);
    EXPECT_FALSE(PlayerController::UseCachedPoses());
    // Twenty more steps shrink the remaining gap of 52.8 by 0.8 each time, to about 0.6. The
    // smoothed speed is then near 67.4 and the class-wide flag turns on.
    for (int i = 0; i < 20; ++i)
        m_controller->Update();
    EXPECT_TRUE(PlayerController::UseCachedPoses()) << "fast: shared cached poses";
    m_character.m_speed = 0.0f;
    // The flag has to come back off as well. One step at speed 0 would still leave about 54, so
    // thirty are run, which bring the smoothed speed below 0.1.
    for (int i = 0; i < 30; ++i)
        m_controller->Update();
    EXPECT_FALSE(PlayerController::UseCachedPoses());
}

// The pending exit is worked off inside Update, one step at a time. While the car still rolls
// forward it is braked and the request stays; once it is slow enough the handbrake goes on, the
// character is asked to leave and the request is cleared.
TEST_F(PlayerControllerFixture, StopAndExitAboveHalfForwardBrakesInTwoRecordsThenLeavesWhenSlow)
{
    StartSeated();
    m_vehicle.m_velocity = Vector4{0.0f, 0.0f, 3.0f, 0.0f};   // forward along the matrix's row 2
    m_controller->SetExitPending(true);
    // Drops whatever was recorded while the controller was being set up, so that the count below
    // covers a single update.
    m_vehicle.m_controls.clear();
    m_controller->Update();
    ASSERT_EQ(m_vehicle.m_controls.size(), 2u) << "only the exit drives this step";
    // Both records come from the same update, so their order matters: the half-strength reverse is
    // applied first and the full one after it. The handbrake stays off at this speed.
    EXPECT_FLOAT_EQ(m_vehicle.m_controls[0].m_drive, -0.5f);
    EXPECT_EQ(m_vehicle.m_controls[0].m_reversing, 1);
    EXPECT_FLOAT_EQ(m_vehicle.m_controls[1].m_drive, -1.0f);
    EXPECT_EQ(m_vehicle.m_controls[1].m_reversing, 1);
    EXPECT_EQ(m_vehicle.m_controls[1].m_handbrake, 0);
    EXPECT_TRUE(m_controller->IsExitPending());
    EXPECT_EQ(m_character.m_exits, 0);

    // 0.4 is below the one-half limit for forward speed, so this update finishes the exit with one
    // record instead of two.
    m_vehicle.m_velocity = Vector4{0.0f, 0.0f, 0.4f, 0.0f};
    m_vehicle.m_controls.clear();
    m_controller->Update();
    ASSERT_EQ(m_vehicle.m_controls.size(), 1u);
    EXPECT_EQ(m_vehicle.m_controls[0].m_handbrake, 1) << "slow: the handbrake";
    EXPECT_FALSE(m_controller->IsExitPending());
    // The test character counts an exit when it receives vehicle action 0, so this shows that the
    // request reached it exactly once.
    EXPECT_EQ(m_character.m_exits, 1);
}

// Rolling backwards at 4 is countered with full forward drive, in one record. The velocity never
// changes in this test, so the request can end only through the accelerator.
TEST_F(PlayerControllerFixture, StopAndExitBackwardsDrivesForwardAndAccelerateCancels)
{
    StartSeated();
    m_vehicle.m_velocity = Vector4{0.0f, 0.0f, -4.0f, 0.0f};
    m_controller->SetExitPending(true);
    m_vehicle.m_controls.clear();
    m_controller->Update();
    ASSERT_EQ(m_vehicle.m_controls.size(), 1u);
    EXPECT_FLOAT_EQ(m_vehicle.m_controls[0].m_drive, 1.0f);
    EXPECT_TRUE(m_controller->IsExitPending());

    m_actions.Press(EInputAction_Vehicle_Accelerate);
    // The block is put on the controller's own handle while the action's value stays 1. The cancel
    // must therefore look at the action itself; going through the handle would miss the press and
    // keep the exit pending.
    m_controller->GetVehicleHandle(EInputAction_Vehicle_Accelerate).SetBlocked(true);
    m_controller->Update();
    EXPECT_FALSE(m_controller->IsExitPending()) << "pressing on keeps the player in, whatever the handle's block";
    EXPECT_EQ(m_character.m_exits, 0);

    m_actions.Release(EInputAction_Vehicle_Accelerate);
    m_controller->SetExitPending(true);
    // A partial value of 0.3 is enough to cancel, so the accelerator need not be fully pressed.
    // The first accelerator was released above, which leaves this one as the sole cause.
    m_actions.Set(EInputAction_Vehicle_Accelerate_Alt, 0.3f);
    m_controller->Update();
    EXPECT_FALSE(m_controller->IsExitPending()) << "the other accelerator too";
}

// On foot there is nothing to brake and nothing to leave. The request must still be dropped, or it
// would wait and act on the next vehicle the player enters.
TEST_F(PlayerControllerFixture, StopAndExitWithoutAVehicleOnlyClearsTheRequest)
{
    Start();
    m_controller->SetExitPending(true);
    m_controller->Update();
    EXPECT_FALSE(m_controller->IsExitPending());
    EXPECT_EQ(m_character.m_exits, 0);
}

namespace
{
struct FallCase
{
    const char* m_name;
    // How far the character stands under the ground in the second update; a negative value puts it
    // above.
    float m_belowGround;
    bool m_putBack;
};

class FallRecoveryTest : public PlayerControllerFixture, public testing::WithParamInterface<FallCase>
{
};
} // namespace

// The first update runs with the character level with the ground and gives the controller a safe
// position; the second sees it at the case's depth. The search for a recovery place starts from
// that safe position.
TEST_P(FallRecoveryTest, OnlyACharacterWellBelowTheGroundIsPutBackAtTheNearestPlace)
{
    const FallCase& test = GetParam();
    m_character.PlaceAtHeight(5.0f);
    m_world.m_groundHeight = 5.0f;
    // Measured from x = 10, these places are 490, 100 and 290 away. The first is outside the
    // radius of 400 and the second is the nearest, so taking the first or the last entry of the
    // list would fail.
    m_world.m_places = {Vector4{500.0f, 5.0f, 20.0f, 1.0f}, Vector4{110.0f, 6.0f, 20.0f, 1.0f},
                        Vector4{300.0f, 7.0f, 20.0f, 1.0f}};
    Start();
    m_controller->Update();   // the safe position: (10, 5, 20)
    m_character.PlaceAtHeight(5.0f - test.m_belowGround);
    m_controller->Update();
    if (!test.m_putBack)
    {
        // A character that is not put back must cause no side effects either, so the fade is
        // checked along with the placement.
        EXPECT_EQ(m_character.m_placements, 0);
        EXPECT_TRUE(m_world.m_fades.empty());
        return;
    }
    ASSERT_EQ(m_character.m_placements, 1);
    EXPECT_FLOAT_EQ(m_character.m_matrix.m_rows[3].x, 110.0f) << "the nearest within 400 of the safe place";
    // The height comes from the place found (6), not from the ground (5) or the old position.
    EXPECT_FLOAT_EQ(m_character.m_matrix.m_rows[3].y, 6.0f);
    ASSERT_EQ(m_world.m_fades.size(), 1u);
    EXPECT_FLOAT_EQ(m_world.m_fades[0], 3.0f);
    EXPECT_EQ(m_world.m_cameraResets, 1);
    EXPECT_EQ(m_world.m_cues, 1);
}

// Recovery is expected at a depth of 1 but not at 0.5, at 3 or above the ground, so being deeper
// does not by itself mean being put back.
INSTANTIATE_TEST_SUITE_P(PlayerController, FallRecoveryTest,
                         testing::Values(FallCase{"HalfBelow", 0.5f, false}, FallCase{"OneBelow", 1.0f, true},
                                         FallCase{"ThreeBelow", 3.0f, false}, FallCase{"Above", -1.0f, false}),
                         [](const testing::TestParamInfo<FallCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(PlayerControllerFixture, NoRecoveryPlaceWithinFourHundredLeavesTheCharacter)
{
    m_character.PlaceAtHeight(5.0f);
    m_world.m_groundHeight = 5.0f;
    // The place is 420 - 10 = 410 away, just past the radius of 400. The depth of 1 used below is
    // one that does lead to recovery when a place is in reach.
    m_world.m_places = {Vector4{420.0f, 5.0f, 20.0f, 1.0f}};
    Start();
    m_controller->Update();
    m_character.PlaceAtHeight(4.0f);
    m_controller->Update();
    EXPECT_EQ(m_character.m_placements, 0);
    EXPECT_TRUE(m_world.m_fades.empty());
}

// With the ground at -500 the character stands 505 above it, so the height test could never ask
// for recovery here. The placement can come only from the request, which the next update carries
// out.
TEST_F(PlayerControllerFixture, ARequestedRecoverySkipsTheGroundTest)
{
    m_character.PlaceAtHeight(5.0f);
    m_world.m_groundHeight = -500.0f;
    m_world.m_places = {Vector4{12.0f, 5.0f, 20.0f, 1.0f}};
    Start();
    m_controller->RequestRecovery();
    m_controller->Update();
    EXPECT_EQ(m_character.m_placements, 1);
}

// The direction (3, 5, 4) loses its height and becomes (3, 0, 4), of length 5, which gives the
// forward row (0.6, 0, 0.8). The sideways row is at right angles to it: (0.8, 0, -0.6).
TEST_F(PlayerControllerFixture, FaceDirectionFlattensAndNormalisesAndAVerticalDirectionKeepsTheFacing)
{
    Start();
    m_character.PlaceAtHeight(2.0f);
    m_controller->FaceDirection(Vector4{3.0f, 5.0f, 4.0f, 0.0f});
    const Matrix44& facing = m_character.m_matrix;
    EXPECT_NEAR(facing.m_rows[2].x, 0.6f, 1e-6f);
    EXPECT_NEAR(facing.m_rows[2].y, 0.0f, 1e-6f);
    EXPECT_NEAR(facing.m_rows[2].z, 0.8f, 1e-6f);
    EXPECT_NEAR(facing.m_rows[0].x, 0.8f, 1e-6f);
    EXPECT_NEAR(facing.m_rows[0].z, -0.6f, 1e-6f);
    EXPECT_FLOAT_EQ(facing.m_rows[3].y, 2.0f) << "the position stays";
    ASSERT_EQ(m_character.m_turns.size(), 1u);
    // The character is also told its new heading as an angle, taken from x over z: about 0.64
    // radians here. Zero therefore means facing along +z.
    EXPECT_NEAR(m_character.m_turns[0], std::atan2(0.6f, 0.8f), 1e-6f);

    // This is a copy, unlike the reference above, so the rows can be compared after the second
    // call.
    const Matrix44 before = m_character.m_matrix;
    const int32_t writes = m_character.m_matrixWrites;
    // Flattening a vertical direction leaves length 0, and dividing by it would fill the matrix
    // with values that are not finite. The call has to return before it writes the matrix or
    // reports a turn.
    m_controller->FaceDirection(Vector4{0.0f, -1.0f, 0.0f, 0.0f});
    EXPECT_EQ(m_character.m_matrixWrites, writes) << "straight down has no heading";
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_TRUE(std::isfinite(m_character.m_matrix.m_rows[row].x));
        EXPECT_EQ(m_character.m_matrix.m_rows[row].z, before.m_rows[row].z);
    }
    EXPECT_EQ(m_character.m_turns.size(), 1u);
}

// No event is sent: starting with a seated character is enough to create the vehicle controller
// and set the turn limit for vehicles. An ordinary update then yields one controls record, unlike
// the two of a braking exit.
TEST_F(PlayerControllerFixture, SeatedAtTheWheelTheControllerDrivesTheCarFromTheActions)
{
    StartSeated();
    ASSERT_NE(m_controller->GetVehicleController(), nullptr);
    EXPECT_TRUE(m_controller->IsInVehicleMode());
    EXPECT_FLOAT_EQ(m_character.m_turnLimit, PlayerController::kVehicleTurnLimit);
    m_actions.Press(EInputAction_Vehicle_Accelerate);
    m_vehicle.m_controls.clear();
    m_controller->Update();
    ASSERT_EQ(m_vehicle.m_controls.size(), 1u);
    EXPECT_FLOAT_EQ(m_vehicle.m_controls[0].m_drive, 1.0f);
}

// The mode follows both the event and the character's state at that moment, so the test changes
// the state before sending the event that should pick it up.
TEST_F(PlayerControllerFixture, CharacterEventsSwitchBetweenVehicleAndFootModes)
{
    Start();
    EXPECT_EQ(m_character.m_listener, m_controller) << "the controller listens to its character";
    EXPECT_EQ(m_controller->GetVehicleController(), nullptr);
    EXPECT_FLOAT_EQ(m_character.m_turnLimit, PlayerController::kFootTurnLimit);

    m_vehicle.m_definition = &m_definitions.OfClass(11);
    m_character.m_vehicle = &m_vehicle;
    m_character.m_state = ECharacterState_Seated;
    m_controller->OnCharacterEvent(4, 0, 0, &m_character);
    ASSERT_NE(m_controller->GetVehicleController(), nullptr);
    EXPECT_FALSE(m_character.m_weaponsAllowed) << "no weapons in a class-11 vehicle";

    // Event 2 drops the vehicle controller at once, although the character's state still says
    // seated.
    m_controller->OnCharacterEvent(2, 0, 0, &m_character);
    EXPECT_EQ(m_controller->GetVehicleController(), nullptr);
    m_character.m_state = ECharacterState_OnFoot;
    // Event 5 arrives with the character on foot. It must undo what entering the vehicle changed,
    // or the player would stay without weapons and keep the wrong turn limit.
    m_controller->OnCharacterEvent(5, 0, 0, &m_character);
    EXPECT_FALSE(m_controller->IsInVehicleMode());
    EXPECT_TRUE(m_character.m_weaponsAllowed) << "restored on foot";
    EXPECT_FLOAT_EQ(m_character.m_turnLimit, PlayerController::kFootTurnLimit);
}

// The horn is already down when the controller starts, and the handle must ignore that press.
// Releasing sets the action's value to 0, which also lifts the block in the test actions, so the
// next press counts.
TEST_F(PlayerControllerFixture, AButtonHeldThroughTheSwitchToTheCarActsOnlyAfterARelease)
{
    m_actions.Press(EInputAction_Vehicle_Horn);
    StartSeated();
    EXPECT_FALSE(m_controller->GetVehicleHandle(EInputAction_Vehicle_Horn).IsPressed());
    m_actions.Release(EInputAction_Vehicle_Horn);
    m_actions.Press(EInputAction_Vehicle_Horn);
    EXPECT_TRUE(m_controller->GetVehicleHandle(EInputAction_Vehicle_Horn).IsPressed());
}

TEST_F(PlayerControllerFixture, LampsGoOnAtDarkNightOnlyAndOffWhenADoorOpens)
{
    StartSeated();
    m_controller->Update();
    EXPECT_TRUE(m_vehicle.m_lamps.empty()) << "day";
    // Night alone is not the whole condition: the lighting is lowered from its default of 3 to 1
    // as well. One update then switches four lamps, recorded as pairs of lamp id and on or off.
    m_world.m_night = true;
    m_world.m_nightLighting = 1.0f;
    m_controller->Update();
    ASSERT_EQ(m_vehicle.m_lamps.size(), 4u);
    EXPECT_EQ(m_vehicle.m_lamps[0], std::make_pair(50, true));
    EXPECT_EQ(m_vehicle.m_lamps[3], std::make_pair(79, true));
    m_vehicle.m_lamps.clear();
    // Event 3 switches the same number of lamps in the call itself, with no update in between.
    m_controller->OnCharacterEvent(3, 0, 0, &m_character);
    ASSERT_EQ(m_vehicle.m_lamps.size(), 4u);
    EXPECT_FALSE(m_vehicle.m_lamps[1].second);
}

// --- The player object -----------------------------------------------------------------------------

namespace
{
class PlayerObjectTestActor final : public PlayerActor
{
public:
    explicit PlayerObjectTestActor(PlayerTestCharacter& character) : m_character(character) {}
    CharacterInterface* GetCharacter() override { return &m_character; }
    const PositionedObject& GetPlace() const override { return m_place; }

    // A fixed place of (1, 2, 3), separate from the test character's matrix, so a test can tell
    // which of the two a position was read from.
    class Place final : public PositionedObject
    {
    public:
        void GetPosition(Vector4& out) const override { out = Vector4{1.0f, 2.0f, 3.0f, 1.0f}; }
    } m_place;
    PlayerTestCharacter& m_character;
};

/// A human player object with its controller made for the actor; null if the object is not made.
HumanPlayer* MakeControlledPlayer(PlayerObjectTestActor& actor)
{
    // The object is created through its base type. The cast down relies on the type id passed
    // here, and it leaves a null result null.
    auto* const player = static_cast<HumanPlayer*>(CreateObjectOfType<PlayerObject>(EPlayerObjectType_HumanPlayer));
    if (player != nullptr)
        player->CreateController(&actor);
    return player;
}
} // namespace

// The controller here belongs to the player object, and the fixture's own pointer stays null, so
// DeleteObject is what ends it.
TEST_F(PlayerControllerFixture, ThePlayerObjectStepsItsControllerOnlyWhileControlIsEnabled)
{
    PlayerObjectTestActor actor(m_character);
    HumanPlayer* const player = MakeControlledPlayer(actor);
    ASSERT_NE(player, nullptr);
    PlayerObject* const object = player;
    ASSERT_NE(player->GetController(), nullptr);
    EXPECT_EQ(player->GetCharacter(), &m_character);
    // 3 is the z of the actor's place; the character's matrix is still the identity, with 0 there.
    EXPECT_EQ(player->GetPositionValue().z, 3.0f);

    m_character.m_speed = 10.0f;
    player->Update();
    EXPECT_FLOAT_EQ(player->GetController()->GetSmoothedSpeed(), 2.0f);
    // A step taken while control is disabled would move the smoothed speed on to 2 + 8 × 0.2 =
    // 3.6, so an unchanged 2 shows that the controller was not updated.
    player->DisableControl();
    player->Update();
    EXPECT_FLOAT_EQ(player->GetController()->GetSmoothedSpeed(), 2.0f);
    player->EnableControl();
    player->Update();
    EXPECT_GT(player->GetController()->GetSmoothedSpeed(), 2.0f);

    player->PlaceAt(Vector4{7.0f, 8.0f, 9.0f, 1.0f});
    EXPECT_FLOAT_EQ(m_character.m_matrix.m_rows[3].x, 7.0f);
    DeleteObject(object);
    EXPECT_EQ(m_character.m_listener, nullptr) << "the controller stopped listening";
}

namespace
{
class PlayerTestLitter final : public Litter
{
public:
    void ResetAt(const Vector4& position) override { m_resets.push_back(position); }
    std::vector<Vector4> m_resets;
};
} // namespace

TEST_F(PlayerControllerFixture, MakingThePlayersControllerResetsTheLitterAroundThePlayer)
{
    PlayerTestLitter litter;
    // The service must be in place before the player is made, because the reset happens during
    // creation. It is cleared at the end since the litter object is local to this test.
    ServiceTable[EWorldService_Litter] = &litter;
    PlayerObjectTestActor actor(m_character);
    PlayerObject* const object = MakeControlledPlayer(actor);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(litter.m_resets.size(), 1u);
    EXPECT_EQ(litter.m_resets[0].x, 1.0f);
    EXPECT_EQ(litter.m_resets[0].z, 3.0f);
    DeleteObject(object);
    ServiceTable[EWorldService_Litter] = nullptr;
}

namespace
{
class PlayerTestHazards final : public QuietHazardRegistry
{
public:
    void Register(const HazardEntry& entry) override { m_entries.push_back(entry); }
    // Removes every equal entry, so the list is empty at the end of the test even if the same
    // entry had been registered twice.
    void Unregister(const HazardEntry& entry) override { std::erase(m_entries, entry); }
    std::vector<HazardEntry> m_entries;
};
} // namespace

TEST_F(PlayerControllerFixture, ThePlayerIsAHazardOfKindZeroUntilItGoes)
{
    PlayerTestHazards hazards;
    ServiceTable[EWorldService_HazardRegistry] = &hazards;
    PlayerObjectTestActor actor(m_character);
    PlayerObject* const object = MakeControlledPlayer(actor);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(hazards.m_entries.size(), 1u);
    EXPECT_EQ(hazards.m_entries[0], (HazardEntry{EHazardKind_Player, object}));
    // The registry has to stay installed until after this call, because deleting the player is
    // what takes its entry out again.
    DeleteObject(object);
    EXPECT_TRUE(hazards.m_entries.empty());
    ServiceTable[EWorldService_HazardRegistry] = nullptr;
}

namespace
{
/// A profile with every weapon unlocked and ammunition for each, or only the era's weapons reward.
class ArmedProfile final : public PlayerProfileAccess
{
public:
    bool m_eraWeapons = false;
    bool IsWeaponUnlocked(int32_t) const override { return !m_eraWeapons; }
    int32_t GetWeaponAmmo(int32_t) const override { return 40; }
    // The two sources exclude each other: the flag either unlocks each weapon and no reward, or
    // this one reward and no weapon. A test run with both settings therefore proves that each
    // source is enough alone.
    bool IsRewardUnlocked(int32_t reward) const override
    {
        return m_eraWeapons && reward == PlayerController::kEraWeaponsReward;
    }
};

class PlayerWeaponsFixture : public PlayerControllerFixture, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // Clears a class-wide setting so that rewards set elsewhere cannot affect the ammunition
        // checked here. The definitions and the profile are installed before the test calls Start,
        // which builds the inventory from them.
        Weapon::SetRewards(nullptr);
        m_weaponDefinitions.SetDefaults();
        ServiceTable[EWorldService_WeaponDefinitions] = &m_weaponDefinitions;
        m_profile.m_eraWeapons = GetParam();
        PlayerProfileAccess::Install(&m_profile);
    }
    void TearDown() override
    {
        // Deleted here and not left to the base fixture, whose destructor runs after this class's
        // profile and definitions are gone. Setting the pointer to null keeps that destructor from
        // deleting it twice.
        delete m_controller;
        m_controller = nullptr;
        PlayerProfileAccess::Install(nullptr);
        ServiceTable[EWorldService_WeaponDefinitions] = nullptr;
    }
    WeaponDefinitions m_weaponDefinitions;
    ArmedProfile m_profile;
};

TEST_P(PlayerWeaponsFixture, TheErasPistolStaysUnlimitedAndTheOtherWeaponsDoNot)
{
    Start();
    WeaponInventory& inventory = m_controller->GetInventory();
    ASSERT_EQ(inventory.GetCount(), 6) << "the earlier era's six types";
    for (int32_t i = 0; i < inventory.GetCount(); ++i)
    {
        const Weapon& weapon = *inventory.GetAt(i);
        // Compares two truths, so it fails both when type 0 is limited and when another type is
        // unlimited.
        EXPECT_EQ(weapon.IsUnlimited(), weapon.GetWeaponType() == 0) << "type " << weapon.GetWeaponType();
    }
    // The profile reports 40 rounds for any weapon, so 999 shows that the unlimited weapon does
    // not take its count from there.
    EXPECT_EQ(inventory.FindWeapon(0)->GetAmmunition(), 999u);
}

INSTANTIATE_TEST_SUITE_P(FromTheProfileOrTheErasWeaponsReward, PlayerWeaponsFixture, testing::Bool());
} // namespace
