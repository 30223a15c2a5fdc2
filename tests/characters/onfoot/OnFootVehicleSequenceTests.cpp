// The clip sequences of getting into a car or onto a motorbike and out of a car, by door, occupant,
// seat, side and speed.
#include "characters/onfoot/OnFootAnimController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Sequence = OnFootAnimController::VehicleSequence;
// Ends a step list. Steps stops at it and leaves it out, so the expected lists below don't show
// it.
constexpr int32_t kEnd = OnFootAnimController::kNoAnimationNumber;
constexpr int32_t kNone = OnFootAnimController::EOccupant_None;
constexpr int32_t kAlive = OnFootAnimController::EOccupant_Alive;
constexpr int32_t kDead = OnFootAnimController::EOccupant_Dead;

/// The steps up to the end mark, which must follow them.
std::vector<int32_t> Steps(const Sequence& sequence)
{
    std::vector<int32_t> steps;
    // Takes the leading entries in order; a list whose first entry is the end mark gives an empty
    // result, which the bail-out cases of the car exit expect.
    for (const int32_t step : sequence.m_steps)
    {
        if (step == kEnd)
            break;
        steps.push_back(step);
    }
    // The longest list expected below, {154, 155, 156, 128}, has four steps, so five or more means
    // that the mark came too late or not at all. It is an EXPECT because an ASSERT returns without
    // a value, which this function can't do.
    EXPECT_LT(steps.size(), 5u) << "the sequence ends with its mark";
    return steps;
}
} // namespace

TEST(CarEntrySequence, ByDoorOccupantSeatAndShuffle)
{
    const struct
    {
        const char* m_what;
        int32_t m_seat;
        // A closed door puts 133 in front, which moves the commit from 0 to 1 for an empty seat.
        bool m_doorOpen;
        int32_t m_occupant;
        // Matters for seat 1 here: 132 follows the climb in and the commit stays where it was.
        // Seats 0 and 3 get the same list as without the flag.
        bool m_shuffle;
        std::vector<int32_t> m_steps;
        // An index into the steps, not a clip number: in {133, 136, 135} a commit of 2 means 135.
        int32_t m_commit;
        // 0 for an empty seat, 2 for a living occupant and 3 for a dead one.
        int32_t m_reaction;
        // Not simply the seat plus one: seats 0 to 3 give 1 to 4, but seat 7 gives 6.
        int32_t m_seatPosition;
    } cases[] = {
        {"open door, empty seat", 0, true, kNone, false, {135}, 0, 0, 1},
        {"closed door, empty seat", 0, false, kNone, false, {133, 135}, 1, 0, 1},
        {"closed door, living occupant", 0, false, kAlive, false, {133, 136, 135}, 2, 2, 1},
        {"open door, dead occupant", 0, true, kDead, false, {136, 135}, 1, 3, 1},
        {"passenger with the shuffle flag", 1, false, kNone, true, {133, 135, 132}, 1, 0, 2},
        {"passenger without it", 1, true, kNone, false, {135}, 0, 0, 2},
        {"the wheel ignores the shuffle flag", 0, true, kNone, true, {135}, 0, 0, 1},
        // The rear seats take their own seat positions (and with them their own clips and points).
        {"rear seat 2", 2, true, kNone, false, {135}, 0, 0, 3},
        {"rear seat 3", 3, true, kNone, true, {135}, 0, 0, 4},
        {"seat 7", 7, true, kNone, false, {135}, 0, 0, 6},
    };
    for (const auto& c : cases)
    {
        // The fourth argument is derived from the occupant, so the two agree in every case.
        const Sequence s = OnFootAnimController::PlanCarEntrySequence(c.m_seat, c.m_doorOpen, c.m_occupant,
                                                                       c.m_occupant != kNone, c.m_shuffle);
        EXPECT_EQ(Steps(s), c.m_steps) << c.m_what;
        EXPECT_EQ(s.m_commitStep, c.m_commit) << c.m_what;
        // Ties the index to the list itself: a step put in before the climb in has to move the
        // commit along with it.
        EXPECT_EQ(s.m_steps[s.m_commitStep], 135) << c.m_what << ": the commit is the climb in";
        EXPECT_EQ(s.m_occupantReaction, c.m_reaction) << c.m_what;
        EXPECT_EQ(s.m_seatPosition, c.m_seatPosition) << c.m_what;
    }
}

TEST(BikeEntrySequence, LyingBikesAreLiftedFromTheSideTheyLieOn)
{
    const struct
    {
        const char* m_what;
        int32_t m_seat;
        bool m_lying;
        // The sign picks the side. For a lying bike the rider gets 141 below zero and 142 above
        // it, the pillion 146 and 145.
        float m_rightHeight;
        // Swaps the sides: at -0.9 the rider gets 142, the step of a bike lying with its right
        // axis up, and at 0.9 the pillion gets 146.
        bool m_forced;
        int32_t m_occupant;
        // The last step is 137 for the rider and 138 for the pillion, and the commit points at it
        // in each case. An occupant adds 173 or 174 at the front.
        std::vector<int32_t> m_steps;
        int32_t m_commit;
    } cases[] = {
        {"rider, lying with its right axis down", 0, true, -0.9f, false, kNone, {141, 137}, 1},
        {"rider, lying with its right axis up", 0, true, 0.9f, false, kNone, {142, 137}, 1},
        {"pillion, right axis down", 1, true, -0.9f, false, kNone, {146, 138}, 1},
        {"pillion, right axis up", 1, true, 0.9f, false, kNone, {145, 138}, 1},
        {"rider, upside down", 0, false, -0.9f, true, kNone, {142, 137}, 1},
        {"pillion, upside down", 1, false, 0.9f, true, kNone, {146, 138}, 1},
        {"rider, upright", 0, false, 0.1f, false, kNone, {140, 137}, 1},
        {"rider, upright, leaning right", 0, false, -0.1f, false, kNone, {137}, 0},
        {"rider, someone on it", 0, false, 0.1f, false, kAlive, {173, 140, 137}, 2},
        {"pillion, leaning right", 1, false, -0.1f, false, kDead, {174, 144, 138}, 2},
    };
    for (const auto& c : cases)
    {
        const Sequence s =
            OnFootAnimController::PlanBikeEntrySequence(c.m_seat, c.m_lying, c.m_rightHeight, c.m_forced, c.m_occupant);
        EXPECT_EQ(Steps(s), c.m_steps) << c.m_what;
        EXPECT_EQ(s.m_commitStep, c.m_commit) << c.m_what;
        // Both seats expect 1, unlike the car, where seat 1 gives 2.
        EXPECT_EQ(s.m_seatPosition, 1) << c.m_what;
    }
}

TEST(CarExitSequence, ByExitKindSeatDoorAndSpeed)
{
    const struct
    {
        const char* m_what;
        int32_t m_exitKind;
        bool m_seatChanged;
        bool m_doorWasOpen;
        // Class 4 leaves the steps as they are and moves only the commit, from 0 to 1.
        int32_t m_seatClass;
        bool m_dead;
        // The limit belongs to the bail-out: 5.0 gives no steps and 4.99 the usual {147, 148}.
        float m_speed;
        std::vector<int32_t> m_steps;
        // -1 goes with an empty list, so it must not be used as an index.
        int32_t m_commit;
        int32_t m_exitKindAfter;
    } cases[] = {
        {"at 5.0 a bail-out", 0, false, false, 10, false, 5.0f, {}, -1, 5},
        {"faster, pulled out", 1, false, false, 10, false, 9.0f, {}, -1, 5},
        {"just below", 0, false, false, 10, false, 4.99f, {147, 148}, 0, 0},
        {"door open already", 0, false, true, 10, false, 0.0f, {147, 149}, 0, 0},
        {"seat changed: shuffle back first", 0, true, true, 10, false, 0.0f, {132, 147, 149}, 1, 0},
        {"seat class 4 commits a step later", 0, false, false, 4, false, 0.0f, {147, 148}, 1, 0},
        {"climbing out dead", 1, false, false, 10, true, 0.0f, {152}, 0, 1},
        {"climbing out alive", 1, false, false, 10, false, 0.0f, {154, 155, 156, 128}, 2, 1},
    };
    for (const auto& c : cases)
    {
        // The plan may change the kind through this argument (0 becomes 5 at speed 5.0), so it
        // gets a copy of the const case's value.
        int32_t exitKind = c.m_exitKind;
        const Sequence s = OnFootAnimController::PlanCarExitSequence(exitKind, c.m_seatChanged, c.m_doorWasOpen,
                                                                      c.m_seatClass, c.m_dead, c.m_speed);
        EXPECT_EQ(Steps(s), c.m_steps) << c.m_what;
        EXPECT_EQ(s.m_commitStep, c.m_commit) << c.m_what;
        EXPECT_EQ(exitKind, c.m_exitKindAfter) << c.m_what;
    }
}
