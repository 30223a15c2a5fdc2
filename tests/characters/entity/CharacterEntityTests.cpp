// The character entity: spawns clamp health, velocity on foot and in a car, draw modes by list,
// a vehicle going away, the head's bind rotation, the shared listener nodes and the events of a
// placement into a seat.
#include "tests/characters/entity/CharacterWorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A health given at the spawn, with the health and the dead flag the character must then report.
struct HealthCase
{
    float m_given;
    float m_expected;
    bool m_dead;
};

class SpawnHealthTest : public CharacterWorldTest, public ::testing::WithParamInterface<HealthCase>
{
};
} // namespace

TEST_P(SpawnHealthTest, HealthIsClampedAndAlmostNoneIsDead)
{
    Character* const character = OnFoot(5, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, GetParam().m_given);
    ASSERT_NE(character, nullptr);
    EXPECT_FLOAT_EQ(character->GetHealth(), GetParam().m_expected);
    EXPECT_EQ(character->IsDead(), GetParam().m_dead);
}

// Health above 1.5 is cut to 1.5 and a negative one becomes 0. The tiny values test the lower end:
// 0.00001 is still taken as 0 and dead, though it is above zero. 0.75 passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Character, SpawnHealthTest,
                         ::testing::Values(HealthCase{2.0f, 1.5f, false}, HealthCase{0.000001f, 0.0f, true},
                                           HealthCase{0.00001f, 0.0f, true}, HealthCase{0.75f, 0.75f, false},
                                           HealthCase{-3.0f, 0.0f, true}));

TEST_F(CharacterWorldTest, OnFootTheVelocityIsThirtyTimesTheStepsDisplacement)
{
    Character* const character = OnFoot(5, Vector4{1.0f, 0.0f, 2.0f, 1.0f});
    ASSERT_NE(character, nullptr);
    Matrix44 moved;
    character->GetMatrix(moved);
    moved.m_rows[3] = Vector4{1.1f, 0.0f, 1.95f, 1.0f};
    // The previous matrix stays at the spawn place, so the two matrices differ by one step's
    // displacement: 0.1 in x and -0.05 in z, times 30, give 3 and -1.5. Were the previous matrix
    // moved as well, the velocity would come out as zero.
    character->SetMatrixKeepPrevious(moved);
    Vector4 velocity;
    character->GetVelocity(velocity);
    EXPECT_NEAR(velocity.x, 3.0f, 1e-4f);
    EXPECT_NEAR(velocity.z, -1.5f, 1e-4f);
    EXPECT_NEAR(character->GetSpeed(), std::sqrt(9.0f + 2.25f), 1e-4f);
}

TEST_F(CharacterWorldTest, ThePlayersListDrawsInModeOneEveryOtherListInModeZero)
{
    // The player differs from the others in both list and character type; the loop then goes
    // through every remaining list up to kLists.
    Character* const player = OnFoot(0, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, kPlayerType);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetDrawMode(), 1);
    for (int32_t list = 1; list < CharacterManager::kLists; ++list)
    {
        Character* const other = OnFoot(list, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->GetDrawMode(), 0) << "list " << list;
    }
}

TEST_F(CharacterWorldTest, TheVehicleGoingAwayLeavesTheCharacterOnFootWhereItSatWithItsHealth)
{
    VehicleBody* car = Spawn(Vector4{10.0f, 0.0f, 20.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    // Health 0.8 instead of a full 1, so that a reset to full health on leaving the car would be
    // noticed.
    Character* const driver = AtWheel(car, 3, 0.8f);
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(driver->GetCurrentVehicle(), car);
    ASSERT_EQ(driver->GetState(), ECharacterState_Seated);
    EXPECT_EQ(driver->GetRideMode(), ERideMode_Car);
    // The seated position has to be taken before the release, since the car is gone afterwards.
    // Only x and z are compared later; the height may change.
    Vector4 seated;
    driver->GetPosition(seated);

    m_system->Release(car);

    EXPECT_EQ(driver->GetCurrentVehicle(), nullptr);
    EXPECT_EQ(driver->GetState(), ECharacterState_OnFoot);
    EXPECT_EQ(driver->GetRideMode(), ERideMode_OnFoot);
    EXPECT_FLOAT_EQ(driver->GetHealth(), 0.8f);
    Vector4 standing;
    driver->GetPosition(standing);
    EXPECT_FLOAT_EQ(standing.x, seated.x);
    EXPECT_FLOAT_EQ(standing.z, seated.z);
}

TEST_F(CharacterWorldTest, TheHundredFirstListenerNodeIsIgnoredAndARemovedOneIsFreeAgain)
{
    Character* const first = OnFoot(5, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    Character* const second = OnFoot(5, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The nodes are one pool for all characters, so the test needs the whole pool free at the
    // start; a node held elsewhere would upset each count below.
    const int32_t free = CharacterListenerNodes::CountFree();
    ASSERT_EQ(free, CharacterListenerNodes::kNodeCount) << "no other character holds a node";
    // One listener more than there are nodes. Those with an even index go to the first character
    // and those with an odd index to the second, so that together they use up the pool.
    std::vector<RecordingCharacterListener> listeners(CharacterListenerNodes::kNodeCount + 1);
    for (int32_t i = 0; i < CharacterListenerNodes::kNodeCount; ++i)
        (i % 2 == 0 ? first : second)->AddListener(&listeners[size_t(i)]);
    // With no node left the call adds nothing and reports nothing; the combined count stays at
    // kNodeCount.
    first->AddListener(&listeners.back());
    EXPECT_EQ(first->CountListeners() + second->CountListeners(), CharacterListenerNodes::kNodeCount);

    first->NotifyListeners(9, 0, 0);
    EXPECT_TRUE(listeners.back().m_events.empty()) << "the listener past the nodes hears nothing";
    EXPECT_EQ(listeners[0].m_events, std::vector<int32_t>{9});

    // Listener 1 has an odd index, so it is the second character that gives up a node, and the
    // first that takes it. This shows that a freed node can pass from one character to another.
    second->RemoveListener(&listeners[1]);
    first->AddListener(&listeners.back());
    first->NotifyListeners(10, 0, 0);
    // The list holds 10 alone: the earlier event 9 is not delivered late to a listener added
    // afterwards.
    EXPECT_EQ(listeners.back().m_events, std::vector<int32_t>{10});
    // Removing a character returns all its nodes without a RemoveListener for each. It happens
    // while the listeners still exist, as they are locals of this test.
    m_manager->RemoveCharacter(first);
    m_manager->RemoveCharacter(second);
    EXPECT_EQ(CharacterListenerNodes::CountFree(), CharacterListenerNodes::kNodeCount) << "release gives them back";
}

TEST_F(CharacterWorldTest, PlacingIntoTheWheelSeatPostsZeroOneAndFour)
{
    VehicleBody* const car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    Character* const character = OnFoot(5, Vector4{3.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    ASSERT_NE(character, nullptr);
    RecordingCharacterListener listener;
    // Added before the placement, so that the listener hears its events from the first one on.
    character->AddListener(&listener);
    CharacterSeatSpawn spawn;
    spawn.m_vehicle = car;
    spawn.m_characterType = kPersonType;
    spawn.m_list = 5;
    spawn.m_seatType = 0;
    spawn.m_seatState = 4;
    spawn.m_health = 1.0f;
    character->PlaceInVehicle(spawn);

    // The whole list is compared, so an extra event, a missing one or another order fails the
    // test.
    EXPECT_EQ(listener.m_events, (std::vector<int32_t>{0, 1, 4}));
    EXPECT_EQ(listener.m_values.back(), 0) << "the wheel's seat position is 1";
    EXPECT_EQ(listener.m_character, character);
    EXPECT_EQ(character->GetState(), ECharacterState_Seated);
    EXPECT_EQ(character->GetSeatType(), 0);
    EXPECT_EQ(character->GetCurrentVehicle(), car);
    EXPECT_EQ(character->GetLinkedVehicle(), nullptr) << "the spawn in the seat unlinks it again";
    EXPECT_EQ(m_manager->CountOccupiedVehicles(), 0);
}

TEST_F(CharacterWorldTest, ATypeOutsideTheTableIsRefused)
{
    CharacterFootSpawn spawn;
    // One type above the table and one below it; in both cases the spawn answers null instead of a
    // character.
    spawn.m_characterType = 206;
    spawn.m_list = 5;
    EXPECT_EQ(m_manager->SpawnCharacterAt(spawn), nullptr);
    spawn.m_characterType = -1;
    EXPECT_EQ(m_manager->SpawnCharacterAt(spawn), nullptr);
    Character* const character = OnFoot(5, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(character, nullptr);
    // A refused change answers false and leaves the character with the type it had.
    EXPECT_FALSE(character->ChangeCharacterType(300, 0));
    EXPECT_EQ(character->GetCharacterType(), kPersonType);
    EXPECT_TRUE(character->ChangeCharacterType(56, 7));
    EXPECT_EQ(character->GetCharacterType(), 56);
    // A change moves the use from the old type's record to the new one's. This character was the
    // only user of kPersonType, so that count falls to 0 while type 56 rises to 1.
    EXPECT_EQ(m_roster->GetTypeRecord(56)->m_useCount, 1);
    EXPECT_EQ(m_roster->GetTypeRecord(kPersonType)->m_useCount, 0);
}

namespace
{
/// The demo skeleton with its head's bind turned a quarter about y, or its head renamed.
class HeadBindTest : public CharacterWorldTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The parameter chooses the skeleton: true keeps the head's name, false replaces it with
    // "skull". The bind is turned in both, so the name alone decides whether the turn is found.
    AnimationDataWriter::SkeletonSource TestSkeleton() const override
    {
        AnimationDataWriter::SkeletonSource skeleton = DemoAnimationData::Skeleton();
        for (AnimationDataWriter::BoneSource& bone : skeleton.m_bones)
        {
            // A name holding the word counts: without a head, no bone holds "head".
            if (!GetParam() && bone.m_name.find("head") != std::string::npos)
                bone.m_name.replace(bone.m_name.find("head"), 4, "skull");
            // Only a bone with exactly one of these names is turned. Others that merely contain
            // the word are renamed in the false case but keep their bind.
            if (bone.m_name != "head" && bone.m_name != "skull")
                continue;
            // Saved before m_local is overwritten, so the bone turns in place and keeps its
            // offset.
            const Vector4 place = bone.m_local.m_rows[3];
            bone.m_local = Matrix44::FromQuaternionAndPosition(
                Quaternion::FromAxisAngle(Vector4{0.0f, 1.0f, 0.0f, 0.0f}, 1.5707964f), place);
        }
        return skeleton;
    }
};
} // namespace

TEST_P(HeadBindTest, TheHeadBindRotationComesFromAHeadBoneOnly)
{
    Character* const character = OnFoot(5, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(character, nullptr);
    const Quaternion bind = character->GetHeadBindRotation();
    const Quaternion snap = character->GetSnapHeadRotation();
    if (GetParam())
    {
        // A quarter turn about y has a y part of sin(45 degrees) = 0.707 in size, while no turn
        // has 0; the bound of 0.5 separates the two whatever the sign.
        EXPECT_GT(std::fabs(bind.y), 0.5f) << "the head's quarter turn";
        EXPECT_FLOAT_EQ(snap.y, -bind.y) << "its conjugate";
        EXPECT_FLOAT_EQ(snap.w, bind.w);
        EXPECT_GE(character->GetBoneIndex(2), 0);
    }
    else
    {
        // Without a head bone the rotation falls back to the identity, although the renamed bone
        // carries the same quarter turn, and the head's index is -1.
        EXPECT_FLOAT_EQ(bind.x, 0.0f);
        EXPECT_FLOAT_EQ(bind.y, 0.0f);
        EXPECT_FLOAT_EQ(bind.z, 0.0f);
        EXPECT_FLOAT_EQ(bind.w, 1.0f);
        EXPECT_EQ(character->GetBoneIndex(2), -1);
    }
    // The renaming affects the head only: these bones must be found with either skeleton.
    EXPECT_GE(character->GetBoneIndex(0), 0) << "skeleton";
    EXPECT_GE(character->GetBoneIndex(1), 0) << "pelvis";
    EXPECT_GE(character->GetBoneIndex(3), 0) << "left_foot";
}

INSTANTIATE_TEST_SUITE_P(Character, HeadBindTest, ::testing::Bool());
