/*
 * Drives OnFootOfficerAi through its public calls and checks tracking, grouping, firing, stepping
 * aside and the speech turn. Officers and suspects are doubles that stay where the test puts them
 * and count the commands they receive. The fixture swaps the time source for a fixed one before
 * the AI is built, and tests advance it by calling Update with phase 0. The AI is given raw
 * pointers to doubles, so a double has to outlive its use there or be dropped by a reset first.
 */
#include "ai/population/onfoot/OnFootOfficerAi.h"

#include "ai/population/onfoot/OnFootOfficerChecks.h"
#include "core/app/seams/TargetableObject.h"
#include "tests/support/characters/IdleCharacter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
/// An officer or a target standing where the test puts it, counting the commands it is given.
class FootDouble final : public IdleCharacter
{
public:
    explicit FootDouble(float x = 0.0f, float z = 0.0f) : m_position{x, 0.0f, z, 1.0f} {}

    void GetPosition(Vector4& out) const override { out = m_position; }
    float GetSpeed() const override { return m_speed; }
    float GetHealth() const override { return m_health; }
    bool IsSeated() const override { return m_seated; }
    bool IsFiring() const override { return m_firing; }
    bool IsCrouching() const override { return m_crouching; }
    bool HasHeldWeapon() const override { return m_armed; }
    // Sight never holds back a shot in these tests, so a missing shot has another cause, such as
    // the era or a colleague in the line of fire.
    bool CanAimAt(const Vector4& /*point*/) const override { return true; }
    float GetSpeedThresholdA() const override { return 1.5f; }
    float GetSpeedThresholdB() const override { return 3.0f; }
    float GetSpeedThresholdC() const override { return 5.0f; }
    // Counts without moving m_position, so distances stay the same however many updates run. Moves
    // and turns share one counter: above zero means that the officer got some behaviour.
    void SetMoveDirection(const Vector4& /*direction*/, bool /*flag*/, bool /*flag2*/) override { ++m_commands; }
    void SetFacing(const Vector4& /*direction*/) override { ++m_commands; }
    void RequestFireAt(int32_t /*kind*/, float /*value*/, float /*distance*/) override { ++m_shots; }

    Vector4 m_position;
    float m_speed = 0.0f;
    float m_health = 1.0f;
    bool m_seated = false;
    bool m_firing = false;
    bool m_crouching = false;
    // Armed from the start, because a shot is not requested until the weapon is held and this
    // double never completes a draw.
    bool m_armed = true;
    int m_commands = 0;
    int m_shots = 0;
};

// Refers to the character and does not copy it, so moving the suspect moves the target at once.
// The character must outlive this object.
class TargetDouble final : public TargetableObject
{
public:
    explicit TargetDouble(FootDouble& character) : m_character(character) {}
    Vector4 GetTargetPosition() const override { return m_character.m_position; }
    CharacterInterface* GetTargetCharacter() const override { return &m_character; }

    FootDouble& m_character;
};

// Gives the same count on each call, so nothing the AI takes from its counter differs between
// runs.
int64_t FixedCounter()
{
    return 0;
}

float UnitFrequency()
{
    return 1.0f;
}

class OnFootOfficerAiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the constructor and Initialise run, so that neither reads another counter.
        OnFootOfficerAi::SetCounterSource(&FixedCounter, &UnitFrequency);
        m_ai = std::make_unique<OnFootOfficerAi>();
        m_ai->Initialise(0);
    }
    // The source is static and would outlast this fixture, so it is cleared for the tests that
    // follow.
    void TearDown() override { OnFootOfficerAi::SetCounterSource(nullptr, nullptr); }

    void Updates(int count, bool eraNow = true)
    {
        for (int i = 0; i < count; ++i)
            m_ai->Update(0, eraNow);
    }

    std::unique_ptr<OnFootOfficerAi> m_ai;
};

TEST_F(OnFootOfficerAiTest, WorksOnlyOnPhaseZero)
{
    FootDouble officer(3.0f, 0.0f);
    ASSERT_NE(m_ai->Track(&officer), nullptr);
    const int32_t speech = m_ai->GetSpeechCountdown();
    // A copy of the generator's state, taken to compare with the state after the idle phases.
    const RandomGenerator before = m_ai->GetRandom();
    for (uint32_t phase = 1; phase < 4; ++phase)
        m_ai->Update(phase, true);
    EXPECT_EQ(officer.m_commands, 0);
    EXPECT_EQ(m_ai->GetSpeechCountdown(), speech);
    // Drawing from copies leaves the AI's own generator where it was. Equal next values mean that
    // phases 1 to 3 used up no random number.
    RandomGenerator after = m_ai->GetRandom();
    RandomGenerator expected = before;
    EXPECT_EQ(after.Next(), expected.Next()) << "no draw was made";
    m_ai->Update(0, true);
    EXPECT_GT(officer.m_commands, 0);
    EXPECT_EQ(m_ai->GetSpeechCountdown(), speech - 1);
}

TEST_F(OnFootOfficerAiTest, SeatedOfficerFiresInNowButNotInThen)
{
    for (const bool eraNow : {true, false})
    {
        // The doubles live for one pass of the loop, so the AI must let go of the previous pass's
        // officer and target before new ones are made.
        m_ai->Reset();
        FootDouble suspect(0.0f, 8.0f);
        suspect.m_speed = 2.0f;
        suspect.m_firing = true; // the group stops waiting at once
        TargetDouble target(suspect);
        FootDouble officer;
        officer.m_seated = true;
        ASSERT_TRUE(m_ai->AssignToGroup(&officer, &target));
        // Firing waits on countdowns, and 90 updates give them time to run out. The Then pass gets
        // the same number, so its zero is not for lack of time.
        Updates(90, eraNow);
        if (eraNow)
            EXPECT_GT(officer.m_shots, 0) << "the seated officer's shots stand in Now";
        else
            EXPECT_EQ(officer.m_shots, 0) << "withdrawn in Then";
    }
}

TEST_F(OnFootOfficerAiTest, OfficersCarryTheEraWeaponUntilGivenAnother)
{
    FootDouble now(1.0f, 0.0f);
    FootDouble then(2.0f, 0.0f);
    // The era reaches the AI only through Update, so one has to run before Track for the new
    // record to get that era's weapon: 7 for Now, 0 for Then.
    m_ai->Update(0, true);
    EXPECT_EQ(m_ai->Track(&now)->m_weapon.GetWeaponType(), 7);
    m_ai->Update(0, false);
    EXPECT_EQ(m_ai->Track(&then)->m_weapon.GetWeaponType(), 0);
    m_ai->GiveWeapon(&then, 5);
    // Tracking a lone officer again returns the existing record with weapon 5, not a new one with
    // the era's weapon.
    EXPECT_EQ(m_ai->Track(&then)->m_weapon.GetWeaponType(), 5);
    EXPECT_TRUE(m_ai->Track(&then)->m_weapon.IsUnlimited());
}

TEST_F(OnFootOfficerAiTest, FortyNinthCharacterIsNotTracked)
{
    std::vector<std::unique_ptr<FootDouble>> officers;
    for (int i = 0; i < 49; ++i)
        officers.push_back(std::make_unique<FootDouble>(static_cast<float>(i) * 3.0f, 0.0f));
    for (int i = 0; i < 48; ++i)
        ASSERT_NE(m_ai->Track(officers[static_cast<size_t>(i)].get()), nullptr) << i;
    FootDouble& last = *officers.back();
    // All 48 places are taken, so every way in must refuse: the two tracking calls with null, the
    // group call with false.
    EXPECT_EQ(m_ai->Track(&last), nullptr);
    EXPECT_EQ(m_ai->TrackAndActivate(&last), nullptr);
    EXPECT_FALSE(m_ai->AssignToPositionGroup(&last, Vector4{0.0f, 0.0f, 0.0f, 1.0f}));
    // The three refusals left no partly made record behind.
    EXPECT_EQ(m_ai->GetRecordCount(), 48u);
    Updates(3);
    EXPECT_EQ(last.m_commands, 0) << "no behaviour for the one refused";
    EXPECT_GT(officers.front()->m_commands, 0);
}

TEST_F(OnFootOfficerAiTest, GroupsGoWithTheirLastMemberAndLimitsRefuse)
{
    FootDouble suspect(0.0f, 20.0f);
    TargetDouble target(suspect);
    FootDouble a(1.0f, 0.0f);
    FootDouble b(2.0f, 0.0f);
    ASSERT_TRUE(m_ai->AssignToGroup(&a, &target));
    ASSERT_TRUE(m_ai->AssignToGroup(&b, &target));
    EXPECT_EQ(m_ai->GetTargetGroupCount(), 1u);
    EXPECT_EQ(m_ai->FindTargetGroup(&target)->m_count, 2u);
    m_ai->RemoveCharacter(&a);
    EXPECT_EQ(m_ai->GetTargetGroupCount(), 1u);
    // Track on a grouped officer takes it out and returns null; only the next call makes a lone
    // record. As b was the last member, the group goes too.
    EXPECT_EQ(m_ai->Track(&b), nullptr) << "tracking one in a group releases it";
    EXPECT_EQ(m_ai->GetTargetGroupCount(), 0u);
    EXPECT_EQ(m_ai->FindTargetGroup(&target), nullptr);
    const FootCharacterRecord* const alone = m_ai->Track(&b);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->m_state, EFootRecordState_Alone);

    // Moving to a gathering point leaves the target group; the point's group goes with its last.
    const Vector4 point{5.0f, 0.0f, 5.0f, 1.0f};
    ASSERT_TRUE(m_ai->AssignToGroup(&b, &target));
    ASSERT_TRUE(m_ai->AssignToPositionGroup(&b, point));
    EXPECT_EQ(m_ai->GetTargetGroupCount(), 0u);
    EXPECT_EQ(m_ai->GetPositionGroupCount(), 1u);
    m_ai->RemoveCharacter(&b);
    EXPECT_EQ(m_ai->GetPositionGroupCount(), 0u);
    EXPECT_EQ(m_ai->GetRecordCount(), 0u) << "both records were erased";

    // A group takes ten; five target groups at most.
    std::vector<std::unique_ptr<FootDouble>> crowd;
    for (int i = 0; i < 11; ++i)
        crowd.push_back(std::make_unique<FootDouble>(static_cast<float>(i), 3.0f));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(m_ai->AssignToGroup(crowd[static_cast<size_t>(i)].get(), &target));
    // The group already holds ten, so the eleventh officer is turned away although free records
    // remain.
    EXPECT_FALSE(m_ai->AssignToGroup(crowd.back().get(), &target));
    std::vector<std::unique_ptr<FootDouble>> suspects;
    std::vector<std::unique_ptr<TargetDouble>> targets;
    for (int i = 0; i < 5; ++i)
    {
        suspects.push_back(std::make_unique<FootDouble>(50.0f, static_cast<float>(i)));
        targets.push_back(std::make_unique<TargetDouble>(*suspects.back()));
    }
    // These four leave the first group for new ones of their own: with the first that makes five
    // groups, the limit.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(m_ai->AssignToGroup(crowd[static_cast<size_t>(i)].get(), targets[static_cast<size_t>(i)].get()));
    EXPECT_FALSE(m_ai->AssignToGroup(crowd[5].get(), targets[4].get())) << "a sixth group is refused";
    // Ten less the four that moved is six; the refused officer is still among them, so a refusal
    // must come before it is released.
    EXPECT_EQ(m_ai->FindTargetGroup(&target)->m_count, 6u) << "the refused one stays where it was";
    m_ai->DisbandTargetGroup(&target);
    EXPECT_EQ(m_ai->FindTargetGroup(&target), nullptr);
}

// The walker's goal is straight ahead on z, with the other officer standing 0.72 along that line.
TEST_F(OnFootOfficerAiTest, WalkingIntoAnotherOfficerStepsAsideForTenUpdates)
{
    FootDouble walker(0.0f, 0.0f);
    FootDouble inTheWay(0.0f, 0.72f);
    ASSERT_TRUE(m_ai->AssignToPositionGroup(&walker, Vector4{0.0f, 0.0f, 10.0f, 1.0f}));
    ASSERT_NE(m_ai->Track(&inTheWay), nullptr);
    m_ai->Update(0, true);
    // FindRecord only looks up. Track would pull the walker out of its group and return null.
    const FootCharacterRecord* const record = m_ai->FindRecord(&walker);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_escapeCountdown, 10) << "the step toward the point was cut at the other officer";
    // The block lies along z, so stepping aside means x; the absolute value accepts either side.
    EXPECT_NEAR(std::fabs(record->m_escapeDirection.x), 1.0f, 1e-5f) << "aside, square to the blocking direction";
    EXPECT_NEAR(record->m_escapeDirection.z, 0.0f, 1e-5f);
    m_ai->Update(0, true);
    // The walker's position has not changed, so another blocked step would have set the count back
    // to 10.
    EXPECT_EQ(record->m_escapeCountdown, 9) << "the escape runs on; stepping aside hits nobody";
}

TEST_F(OnFootOfficerAiTest, RearOfficerInLineHoldsFire)
{
    FootDouble suspect(0.0f, 20.0f);
    TargetDouble target(suspect);
    FootDouble rear(0.0f, 0.0f);
    FootDouble front(0.0f, 6.0f);
    FootDouble aside(8.0f, 6.0f);
    // Built by hand to call the check directly, without the AI. The list includes the shooter
    // itself, as rear is blocked by front and not by its own entry.
    FootCharacterRecord records[3];
    records[0].m_character = &rear;
    records[1].m_character = &front;
    records[2].m_character = &aside;
    FootCharacterRecord* list[3] = {&records[0], &records[1], &records[2]};
    FootTargetGroup group;
    group.m_target = &target;
    using OnFootOfficerChecks::IsLineOfFireBlocked;
    EXPECT_TRUE(IsLineOfFireBlocked(records[0], group, list, 3));
    EXPECT_FALSE(IsLineOfFireBlocked(records[1], group, list, 3)) << "nobody between the front one and the target";
    // The line from (8, 6) to the target at (0, 20) passes front at about 6.9, and rear lies
    // behind the shooter.
    EXPECT_FALSE(IsLineOfFireBlocked(records[2], group, list, 3));
    front.m_crouching = true;
    EXPECT_FALSE(IsLineOfFireBlocked(records[0], group, list, 3)) << "shot over one crouching within 10";
    rear.m_crouching = true;
    EXPECT_TRUE(IsLineOfFireBlocked(records[0], group, list, 3)) << "not when the shooter crouches too";
    rear.m_crouching = false;
    // Front still crouches and rear stands again, so only the distance has changed: 12 is beyond
    // the 10 within which one shoots over a crouching officer.
    front.m_position.z = 12.0f;
    EXPECT_TRUE(IsLineOfFireBlocked(records[0], group, list, 3)) << "crouching but 12 away";

    // Through the update: two officers in a line, only the front one fires.
    suspect.m_position.z = 12.0f;
    // The suspect now stands at z = 12, with the front shooter halfway at 6, squarely on the rear
    // one's line.
    FootDouble shooterRear(0.0f, 0.0f);
    FootDouble shooterFront(0.0f, 6.0f);
    suspect.m_speed = 2.0f;
    suspect.m_firing = true;
    shooterRear.m_seated = true; // seated officers stand still and fire from the seat
    shooterFront.m_seated = true;
    ASSERT_TRUE(m_ai->AssignToGroup(&shooterRear, &target));
    ASSERT_TRUE(m_ai->AssignToGroup(&shooterFront, &target));
    Updates(90);
    EXPECT_GT(shooterFront.m_shots, 0);
    EXPECT_EQ(shooterRear.m_shots, 0);
}

TEST_F(OnFootOfficerAiTest, SpeechCountdownRunsWithNobodyTracked)
{
    Updates(400);
    // After 400 updates the countdown rests at 0 and does not go negative; the turn stays open
    // until there is an officer to take it.
    EXPECT_EQ(m_ai->GetSpeechCountdown(), 0);
    EXPECT_EQ(m_ai->GetSpeechTurn(), nullptr);
    FootDouble officer(4.0f, 0.0f);
    const FootCharacterRecord* const record = m_ai->Track(&officer);
    Updates(1);
    EXPECT_EQ(m_ai->GetSpeechTurn(), record) << "the first officer gets the waiting turn";
    // Handing out the turn starts a new countdown of at least 15.
    EXPECT_GE(m_ai->GetSpeechCountdown(), 15);
}
} // namespace
