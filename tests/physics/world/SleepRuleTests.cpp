/*
 * Exercises the rule that puts a slow, well-supported body to sleep and the one that wakes it when
 * a partner moves. The tests build motion states by hand and feed contacts to TrackSupport one at
 * a time. Each call is judged against the resting record left by the earlier ones, so their order
 * matters: the first support gives one direction, the second makes two that bound a wedge, and a
 * support inside that wedge leads to sleep or to slowing. WakeIfPartnerMoves works from the
 * partners kept in that same record.
 */
#include "physics/world/SleepRule.h"

#include "tests/physics/world/IntegratorTestState.h"

#include <gtest/gtest.h>

namespace
{
MotionState StateIn(int32_t state)
{
    return MakeRestingMotionState(state);
}

// Contact point relative to the body's centre. The height is fixed at 0.5 below, as the tests vary
// supports in x and z alone.
Vector4 Offset(float x, float z)
{
    return {x, -0.5f, z, 0.0f};
}

/// Supports at +x and at (-1, 0.5) in x-z leave the centre enclosed only from the -z side.
void TwoOppositeSupports(MotionState& motion, MotionState* partner = nullptr)
{
    TrackSupport(motion, partner, Offset(1.0f, 0.0f));
    TrackSupport(motion, partner, Offset(-1.0f, 0.5f));
}
} // namespace

TEST(SleepRule, ContactsStraightBelowOrFromMovingBodiesSayNothing)
{
    MotionState motion = StateIn(EMotionState_Awake);
    MotionState movingPartner = StateIn(EMotionState_Awake);
    MotionState kinematicBody = StateIn(EMotionState_Kinematic);
    // 0.02 in both x and z puts the contact about 0.028 from the vertical through the centre, too
    // close to give a direction.
    TrackSupport(motion, nullptr, Offset(0.02f, 0.02f));     // under the centre
    TrackSupport(motion, &movingPartner, Offset(1.0f, 0.0f)); // an awake body is no support
    // The same offset would count for an awake body; here the body itself is kinematic, so nothing
    // is recorded.
    TrackSupport(kinematicBody, nullptr, Offset(1.0f, 0.0f));
    EXPECT_EQ(motion.m_restingRecord.m_directionCount, 0);
    EXPECT_EQ(motion.m_restingRecord.m_unsupportedCount, 0);
    EXPECT_EQ(kinematicBody.m_restingRecord.m_directionCount, 0);
}

TEST(SleepRule, OppositeSupportsBecomeTwoDirectionsFacingEachOther)
{
    MotionState motion = StateIn(EMotionState_Awake);
    TrackSupport(motion, nullptr, Offset(1.0f, 0.0f));
    EXPECT_EQ(motion.m_restingRecord.m_directionCount, 1);
    EXPECT_FLOAT_EQ(motion.m_restingRecord.m_firstDirection.x, 1.0f);

    TrackSupport(motion, nullptr, Offset(-1.0f, 0.5f));
    const RestingContactRecord& record = motion.m_restingRecord;
    ASSERT_EQ(record.m_directionCount, 2);
    // (0, 0, -1) turned to face the second support; (0.5, 0, 1) already faces the first.
    EXPECT_FLOAT_EQ(record.m_firstDirection.z, 1.0f);
    EXPECT_FLOAT_EQ(record.m_firstDirection.x, 0.0f);
    // (0.5, 0, 1) is perpendicular to the second offset in x-z: -1 * 0.5 + 0.5 * 1 = 0. Its
    // product with the first offset is 0.5, positive, so it keeps its sign. It is not scaled to
    // unit length.
    EXPECT_FLOAT_EQ(record.m_secondDirection.x, 0.5f);
    EXPECT_FLOAT_EQ(record.m_secondDirection.z, 1.0f);
    EXPECT_EQ(motion.m_state, EMotionState_Awake);
}

TEST(SleepRule, ASlowBodyEnclosedBySupportsFallsAsleep)
{
    MotionState motion = StateIn(EMotionState_Awake);
    motion.m_linearVelocity = Vector4(0.3f, 0.0f, 0.0f, 0.0f);
    TwoOppositeSupports(motion);
    // The product of (0, -1) with both directions, (0, 1) and (0.5, 1) in x-z, is -1. Negative for
    // both means inside the wedge, so the three supports surround the centre.
    TrackSupport(motion, nullptr, Offset(0.0f, -1.0f)); // in the remaining wedge
    EXPECT_EQ(motion.m_state, EMotionState_Asleep);
    EXPECT_EQ(motion.m_linearVelocity.x, 0.0f);
    EXPECT_EQ(motion.m_angularVelocity.Dot3(motion.m_angularVelocity), 0.0f);
}

TEST(SleepRule, AFastBodyIsSlowedAndForgetsItsSupports)
{
    struct Case
    {
        Vector4 m_velocity;
        Vector4 m_momentum;
    };
    // One case is too fast only in linear velocity, the other only in angular momentum, so either
    // alone is enough to prevent sleep.
    const Case cases[] = {{Vector4(0.6f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f)},
                          {Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.2f, 0.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        MotionState motion = StateIn(EMotionState_Awake);
        motion.m_linearVelocity = c.m_velocity;
        motion.m_angularMomentum = c.m_momentum;
        // Angular velocity is derived from the momentum, so it has to be refreshed after the
        // momentum is set by hand.
        motion.RecomputeAngularVelocity();
        TwoOppositeSupports(motion);
        TrackSupport(motion, nullptr, Offset(0.0f, -1.0f));
        EXPECT_EQ(motion.m_state, EMotionState_Awake);
        // 0.6 becomes 0.3, a speed at which the test above falls asleep, but with the record
        // emptied the body must gather its supports anew first.
        EXPECT_FLOAT_EQ(motion.m_linearVelocity.x, c.m_velocity.x * 0.5f);
        EXPECT_FLOAT_EQ(motion.m_angularMomentum.y, c.m_momentum.y * 0.5f);
        EXPECT_FLOAT_EQ(motion.m_angularVelocity.y, c.m_momentum.y * 0.5f);
        EXPECT_EQ(motion.m_restingRecord.m_directionCount, 0);
    }
}

TEST(SleepRule, SupportsOutsideTheWedgeCountUntilTheRecordIsForgotten)
{
    MotionState motion = StateIn(EMotionState_Awake);
    TwoOppositeSupports(motion);
    for (int contact = 1; contact <= 51; ++contact)
    {
        // (0, 1) gives +1 against both directions, so it lies outside the wedge and just raises
        // the counter.
        TrackSupport(motion, nullptr, Offset(0.0f, 1.0f));
        ASSERT_EQ(motion.m_restingRecord.m_unsupportedCount, contact);
    }
    // The 52nd finds the counter above 50: the record starts again.
    TrackSupport(motion, nullptr, Offset(0.0f, 1.0f));
    EXPECT_EQ(motion.m_restingRecord.m_unsupportedCount, 0);
    EXPECT_EQ(motion.m_restingRecord.m_directionCount, 0);
    // Old values stay behind after a reset, so m_directionCount decides whether a direction may be
    // used.
    EXPECT_FLOAT_EQ(motion.m_restingRecord.m_secondDirection.x, 0.5f); // directions keep their values
}

TEST(SleepRule, OnlyAsleepPartnersAreRememberedOnceEachAndAtMostThree)
{
    MotionState asleep[4] = {StateIn(EMotionState_Asleep), StateIn(EMotionState_Asleep), StateIn(EMotionState_Asleep),
                             StateIn(EMotionState_Asleep)};
    MotionState frozen = StateIn(EMotionState_Frozen);

    MotionState motion = StateIn(EMotionState_Awake);
    TrackSupport(motion, &frozen, Offset(1.0f, 0.0f));     // a support, but not a partner
    TrackSupport(motion, &asleep[0], Offset(-1.0f, 0.5f)); // second direction
    TrackSupport(motion, &asleep[1], Offset(0.0f, 1.0f));  // outside the wedge: not recorded
    // The frozen support took no slot, so the first asleep partner lands in slot 0.
    EXPECT_EQ(motion.m_restingRecord.m_partners[0], &asleep[0]);
    EXPECT_EQ(motion.m_restingRecord.m_partners[1], nullptr);

    // The same partner again, then a full record.
    MotionState again = StateIn(EMotionState_Awake);
    TrackSupport(again, &asleep[0], Offset(1.0f, 0.0f));
    TrackSupport(again, &asleep[0], Offset(-1.0f, 0.5f));
    EXPECT_EQ(again.m_restingRecord.m_partners[0], &asleep[0]);
    EXPECT_EQ(again.m_restingRecord.m_partners[1], nullptr);

    MotionState full = StateIn(EMotionState_Awake);
    // The slots are filled by hand so that a fourth asleep partner meets a full list. It still
    // counts as a support but replaces nobody.
    for (int i = 0; i < 3; ++i)
        full.m_restingRecord.m_partners[i] = &asleep[i];
    TrackSupport(full, &asleep[3], Offset(1.0f, 0.0f));
    EXPECT_EQ(full.m_restingRecord.m_directionCount, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(full.m_restingRecord.m_partners[i], &asleep[i]);
}

TEST(SleepRule, AnAsleepBodyWakesWhenAPartnerMoves)
{
    MotionState motion = StateIn(EMotionState_Asleep);
    MotionState partnerA = StateIn(EMotionState_Asleep);
    MotionState partnerB = StateIn(EMotionState_Asleep);
    motion.m_restingRecord.m_partners[0] = &partnerA;
    motion.m_restingRecord.m_partners[1] = &partnerB;
    motion.m_restingRecord.m_directionCount = 2;

    WakeIfPartnerMoves(motion);
    EXPECT_EQ(motion.m_state, EMotionState_Asleep);

    // One moving partner out of two is enough. Waking also drops the partner that still sleeps, as
    // the whole record starts again.
    partnerB.m_state = EMotionState_Awake;
    WakeIfPartnerMoves(motion);
    EXPECT_EQ(motion.m_state, EMotionState_Awake);
    EXPECT_EQ(motion.m_restingRecord.m_partners[0], nullptr);
    EXPECT_EQ(motion.m_restingRecord.m_directionCount, 0);

    // With no partners recorded, nothing can wake this body here.
    MotionState alone = StateIn(EMotionState_Asleep);
    WakeIfPartnerMoves(alone);
    EXPECT_EQ(alone.m_state, EMotionState_Asleep);
}
