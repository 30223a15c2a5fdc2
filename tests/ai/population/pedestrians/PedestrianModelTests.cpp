// The pedestrians in model streaming, on the game's real characters and roster: the demand the
// roster ranks models by when it gives one up, what a pedestrian or a handed-over character does
// when its model leaves memory, and the far pedestrian drawn in its simple pose that is put where it
// walks to rather than stepped.
#include "tests/ai/population/pedestrians/PedestrianCharacterFixture.h"

#include <cmath>

namespace
{
constexpr int32_t kLookAlike = CharacterTypeTable::kSecondThen;

class PedestrianModelTest : public PedestrianCharacterTest
{
protected:
    /// The character's model left memory, as its own step finds it: 1 when the roster let the model
    /// go but it is still in memory, 2 when the spooler released it.
    void ModelLeaves(Character& character, int32_t availability)
    {
        if (availability == 2)
            m_roster->OnReleased(character.GetCharacterType());
        else
            m_roster->GetTypeRecord(character.GetCharacterType())->m_flags &= ~CharacterModelRoster::EFlag_Wanted;
        character.GetBody().m_modelAvailability = availability;
    }
};
} // namespace

TEST_F(PedestrianModelTest, TheRosterGivesUpTheResidentModelTheCameraSeesLeastInUse)
{
    // Two unlocked models of class 1 besides the locked ones the fixture loads.
    constexpr int32_t kWorn = 33;
    constexpr int32_t kHeld = 31;
    for (const int32_t type : {kWorn, kHeld})
        m_roster->OnLoaded(type, 2);
    ASSERT_NE(WalkerAt(Vector4{0.0f, 0.0f, -5.0f, 1.0f}, kWorn), nullptr);   // ahead: 400 - 25
    ASSERT_NE(WalkerAt(Vector4{0.0f, 0.0f, 5.0f, 1.0f}, kWorn), nullptr);    // behind: 100 - 25
    Character* const held = OnFoot(3, Vector4{0.0f, 0.0f, -10.0f, 1.0f}, 1.0f, kHeld);
    ASSERT_TRUE(m_pedestrians->HandOverCharacter(held));                      // halved: (400 - 100) / 2
    Character* const officer = OnFoot(2, Vector4{0.0f, 0.0f, -15.0f, 1.0f}, 1.0f, kHeld);
    ASSERT_NE(OnFootOfficerAi::Global().Track(officer), nullptr);            // doubled: 2 x (400 - 225)

    CharacterTypeDemand demand;
    m_pedestrians->AccumulateTypeDemand(demand);
    EXPECT_FLOAT_EQ(demand.GetScore(kWorn), 450.0f);
    EXPECT_FLOAT_EQ(demand.GetScore(kHeld), 500.0f);
    EXPECT_FLOAT_EQ(demand.GetScore(kPasserBy), 0.0f) << "nobody wears it";

    // Without the pedestrians every model scores alike and the first in id order goes; with them
    // the one seen least.
    EXPECT_EQ(m_roster->ChooseSwapOut(35), kHeld);
    m_roster->OnRequested(kHeld);
    ServiceTable[EWorldService_PedestrianManager] = static_cast<PedestrianManager*>(m_pedestrians.get());
    EXPECT_EQ(m_roster->ChooseSwapOut(35), kWorn);

    DestroyCamera();
    CharacterTypeDemand unseen;
    m_pedestrians->AccumulateTypeDemand(unseen);
    EXPECT_FLOAT_EQ(unseen.GetScore(kWorn), 0.0f) << "no camera sees anyone";
}

TEST_F(PedestrianModelTest, APedestrianWhoseModelLeavesGoesOutOfViewAndInViewTakesALookAlikeOrWaits)
{
    // The look-alike of the passer-by is the other era's: colour cost 9² + 2² = 85.
    struct Case
    {
        const char* m_what;
        float m_z;
        int32_t m_availability;
        bool m_kept;
        int32_t m_type;
        float m_health;
    };
    const Case cases[] = {
        {"behind the camera it goes", 5.0f, 1, false, 0, 0.0f},
        {"close ahead, 85 x 375 is too unlike: it waits marked", -5.0f, 1, true, kPasserBy, 0.5f},
        {"far ahead, 85 x 10 is alike enough", -60.0f, 1, true, kLookAlike, 1.0f},
        {"close ahead with its model gone it takes the look-alike", -5.0f, 2, true, kLookAlike, 1.0f},
    };
    for (const Case& c : cases)
    {
        m_roster->OnLoaded(kPasserBy, 1);
        Pedestrian* const pedestrian = WalkerAt(Vector4{0.0f, 0.0f, c.m_z, 1.0f}, kPasserBy);
        ASSERT_NE(pedestrian, nullptr) << c.m_what;
        Character* const character = dynamic_cast<Character*>(pedestrian->GetCharacter());
        ModelLeaves(*character, c.m_availability);
        m_pedestrians->Update();
        ASSERT_EQ(m_pedestrians->GetCount(), c.m_kept ? 1u : 0u) << c.m_what;
        if (c.m_kept)
        {
            EXPECT_EQ(character->GetCharacterType(), c.m_type) << c.m_what;
            EXPECT_FLOAT_EQ(character->GetHealth(), c.m_health) << c.m_what;
        }
        m_pedestrians->ReleaseAll();
        EXPECT_EQ(m_manager->GetList(PedestrianManagerService::kCharacterList).m_count, 0) << c.m_what;
    }
}

TEST_F(PedestrianModelTest, AHandedOverCharacterWhoseModelIsGoneTakesTheLookAlike)
{
    Character* const driver = OnFoot(3, Vector4{0.0f, 0.0f, -5.0f, 1.0f}, 1.0f, kPasserBy);
    ASSERT_TRUE(m_pedestrians->HandOverCharacter(driver));
    ModelLeaves(*driver, 2);
    m_pedestrians->Update();
    EXPECT_EQ(driver->GetCharacterType(), kLookAlike);
    EXPECT_EQ(driver->GetBody().m_randomPhase % 2, 0) << "the look-alike's first colours are the nearer";
}

TEST_F(PedestrianModelTest, AHandedOverRiderKeepsAModelOnItsWayUnlessTheLookAlikeIsCheapWhereTheCameraSeesIt)
{
    struct Case
    {
        const char* m_what;
        float m_z;
        int32_t m_availability;
        int32_t m_type;
    };
    const Case cases[] = {
        {"close ahead, 85 x 375: it keeps its own", -5.0f, 1, kPasserBy},
        {"far ahead, 85 x 10: it changes", -60.0f, 1, kLookAlike},
        {"its model gone: it changes", -5.0f, 2, kLookAlike},
    };
    for (const Case& c : cases)
    {
        m_roster->OnLoaded(kPasserBy, 1);
        VehicleBody* const bike = SpawnBike(Vector4{0.0f, 0.0f, c.m_z, 1.0f});
        ASSERT_NE(bike, nullptr) << c.m_what;
        Character* const rider = AtWheel(bike, 3);
        ASSERT_NE(rider, nullptr) << c.m_what;
        ASSERT_TRUE(rider->ChangeCharacterType(kPasserBy, 0));
        ASSERT_TRUE(m_pedestrians->HandOverCharacter(rider)) << c.m_what;
        ModelLeaves(*rider, c.m_availability);
        m_pedestrians->Update();
        EXPECT_EQ(rider->GetCharacterType(), c.m_type) << c.m_what;
        EXPECT_TRUE(m_pedestrians->IsHandedOver(rider)) << "still riding: " << c.m_what;
        m_pedestrians->RemoveCharacter(rider);
        m_manager->RemoveCharacter(rider);
    }
}

TEST_F(PedestrianModelTest, AFarPedestrianInItsSimplePoseIsPutAtItsGoalWhileNearOnesAreStepped)
{
    // New pedestrians start in the far group; a character not yet drawn near holds the simple pose.
    Pedestrian* const far = WalkerAt(Vector4{0.0f, 0.0f, -60.0f, 1.0f}, kPasserBy);
    Pedestrian* const near = WalkerAt(Vector4{4.0f, 0.0f, -60.0f, 1.0f}, kPasserBy);
    Pedestrian* const drawnNear = WalkerAt(Vector4{8.0f, 0.0f, -60.0f, 1.0f}, kPasserBy);
    ASSERT_TRUE(far != nullptr && near != nullptr && drawnNear != nullptr);
    near->SetGroup(Pedestrian::kFirstGroup);
    auto* const drawnCharacter = dynamic_cast<Character*>(drawnNear->GetCharacter());
    drawnCharacter->GetBody().m_levelOfDetail = 40;
    auto* const farCharacter = dynamic_cast<Character*>(far->GetCharacter());
    ASSERT_EQ(farCharacter->GetLevelOfDetail(), 4);
    // The walking speeds the clips of a loaded level give (the fixture loads no clips).
    farCharacter->GetBody().m_onFoot.SetClipSpeeds(1.5f, 3.0f, 5.0f, 1.0f);
    ASSERT_EQ(far->GetGroup(), Pedestrian::kFarGroup);

    const float nearStepTime = dynamic_cast<Character*>(near->GetCharacter())->GetBody().m_lastStepTime;
    Tick(240);
    for (int step = 0; step < 8; ++step)
        m_pedestrians->Update();
    ASSERT_GT(far->GaitSpeed(), 0.0f) << "strolling";
    // Put a character step ahead at walking speed, along its heading, and turned to it.
    const Vector4 before = farCharacter->GetPositionValue();
    m_pedestrians->Update();
    const Vector4 after = farCharacter->GetPositionValue();
    const float dx = after.x - before.x;
    const float dz = after.z - before.z;
    EXPECT_NEAR(std::hypot(dx, dz), 1.5f / 30.0f, 0.0005f) << "one character step at walking speed";
    EXPECT_NEAR(farCharacter->GetHeading(), std::atan2(dx, dz), 0.01f) << "facing the way it was put";
    EXPECT_EQ(farCharacter->GetBody().m_lastStepTime, 0.0f) << "placed, not stepped";
    EXPECT_GT(dynamic_cast<Character*>(near->GetCharacter())->GetBody().m_lastStepTime, nearStepTime)
        << "the nearest group is stepped";
    EXPECT_GT(drawnCharacter->GetBody().m_lastStepTime, 0.0f) << "one drawn near is stepped";
}
