// Actor sets over a mission's actor list, and the position, velocity and alive queries of single
// instances, on stand-in characters, vehicles and props.
#include "missions/entities/ActorQueries.h"
#include "missions/entities/PathInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
/// A character, vehicle or prop instance as the queries see it.
class StandInActor final : public EntityInstance, public ActorStateQuery
{
public:
    StandInActor(uint32_t typeId, const Vector4& position) : m_typeId(typeId), m_position(position) {}
    uint32_t GetTypeId() const override { return m_typeId; }
    Vector4 GetActorPosition() const override { return m_position; }
    // The components differ from each other, so a query that mixed them up would show.
    Vector4 GetActorVelocity() const override { return Vector4{1.0f, 2.0f, 3.0f, 0.0f}; }
    float GetActorHealth() const override { return m_health; }
    // The condition is written even when the result is false; the return value alone tells whether
    // there is a body.
    bool GetBodyCondition(int32_t& condition) const override
    {
        condition = m_condition;
        return m_hasBody;
    }
    int32_t GetLastPropEvent() const override { return m_propEvent; }

    uint32_t m_typeId;
    Vector4 m_position;
    // The defaults describe an actor that is up: full health, a body, condition 0 and no prop
    // event. Tests change single fields to bring it down, even after a set has been built over it.
    float m_health = 1.0f;
    bool m_hasBody = true;
    int32_t m_condition = 0;
    int32_t m_propEvent = 0;
};

/// "LEAS" data of the sets of member indices.
std::vector<uint8_t> SetsData(const std::vector<std::vector<uint32_t>>& sets)
{
    // The layout is the number of sets, then for each set its member count followed by its
    // indices. {{}, {0, 1}} becomes the words 2, 0, 2, 0, 1, which is 20 bytes.
    std::vector<uint32_t> words{uint32_t(sets.size())};
    for (const std::vector<uint32_t>& set : sets)
    {
        words.push_back(uint32_t(set.size()));
        words.insert(words.end(), set.begin(), set.end());
    }
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// Holds the actor list, the set table and the bytes that the table is attached to. Use has to run
// before Set, and the position of an actor in the list passed to Use is the index by which sets
// name it.
class ActorQueryTest : public ::testing::Test
{
protected:
    /// The actors, in list order, and the sets over them.
    void Use(const std::vector<EntityInstance*>& actors, const std::vector<std::vector<uint32_t>>& sets)
    {
        for (EntityInstance* actor : actors)
            m_actors.AddInstance(actor);
        m_data = SetsData(sets);
        m_sets.Attach(m_data.data(), m_data.size());
    }
    ActorSet Set(int32_t index)
    {
        ActorSetView view;
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void.
        EXPECT_TRUE(m_sets.GetSet(index, view)) << index;
        return ActorSet(view, &m_actors);
    }

    MissionActorTable m_actors;
    ActorSetTable m_sets;
    std::vector<uint8_t> m_data;
};
} // namespace

TEST_F(ActorQueryTest, GetSetRefusesIndicesOutsideTheTableAndSetsRunningPastTheData)
{
    // The actor list is empty, yet set 1 with members 0 and 1 is accepted below: GetSet checks the
    // data, not whether the actors exist.
    Use({}, {{}, {0, 1}});
    ActorSetView view;
    EXPECT_FALSE(m_sets.GetSet(-1, view));
    EXPECT_FALSE(m_sets.GetSet(2, view));
    EXPECT_TRUE(m_sets.GetSet(1, view));
    EXPECT_EQ(view.m_count, 2u);
    // The second set claims 200 members.
    m_data[8] = 200;
    // Byte 8 is the low byte of the third word, the count of set 1. Two hundred members would need
    // 800 bytes where 8 are left.
    m_sets.Attach(m_data.data(), m_data.size());
    // Set 0 lies before the changed count and stays readable, so a bad set does not spoil the ones
    // in front of it.
    EXPECT_TRUE(m_sets.GetSet(0, view));
    EXPECT_FALSE(m_sets.GetSet(1, view));
}

TEST_F(ActorQueryTest, EvaluatingSets)
{
    StandInActor living(EEntityTypeId_Character, {0, 0, 0, 1});
    StandInActor dead(EEntityTypeId_Character, {0, 0, 0, 1});
    dead.m_health = 0.0f;
    StandInActor carWithoutBody(EEntityTypeId_Vehicle, {0, 0, 0, 1});
    carWithoutBody.m_hasBody = false;
    StandInActor wreck(EEntityTypeId_Vehicle, {0, 0, 0, 1});
    wreck.m_condition = 3;
    StandInActor intactCar(EEntityTypeId_Vehicle, {0, 0, 0, 1});
    StandInActor fallenProp(EEntityTypeId_AnimatedProp, {0, 0, 0, 1});
    fallenProp.m_propEvent = 1;
    Use({&living, &dead, &carWithoutBody, &wreck, &intactCar, &fallenProp}, {{}, {1, 2}, {0, 2}, {3, 5}, {4}, {2}});
    // State 1 is expected where no member is left standing, which includes the empty set 0 and a
    // vehicle without a body (set 5). In set 2 the living character alone is enough for 0.
    const std::pair<int32_t, int32_t> expected[] = {{0, 1}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}};
    for (const auto& [index, state] : expected)
        EXPECT_EQ(Set(index).Evaluate(0), state) << "set " << index;
    // Without a view there is nothing to evaluate, unlike set 0 above, which has a view with no
    // members and counts as down.
    EXPECT_EQ(ActorSet().GetState(0), ActorSet::EState_NotEvaluated) << "an empty view";
    EXPECT_EQ(ActorSet().GetCount(), 0u);
}

TEST_F(ActorQueryTest, TheStateIsKept30TicksAndEvaluatedAgainAfter)
{
    StandInActor character(EEntityTypeId_Character, {0, 0, 0, 1});
    Use({&character}, {{0}});
    ActorSet set = Set(0);
    EXPECT_EQ(set.GetState(100), ActorSet::EState_NotAllDown);
    // The set is not told of the change; it notices at its next evaluation.
    character.m_health = 0.0f;
    // Evaluated at tick 100, the state still holds at an age of exactly 30 ticks and expires at
    // 31.
    EXPECT_EQ(set.GetState(130), ActorSet::EState_NotAllDown) << "kept";
    EXPECT_EQ(set.GetState(131), ActorSet::EState_AllDown) << "evaluated again";
    const ActorSet copy = set;
    EXPECT_EQ(ActorSet(copy).GetState(131), ActorSet::EState_AllDown) << "a copy starts afresh";
}

TEST_F(ActorQueryTest, SetAndInstanceAliveTestsDiffer)
{
    StandInActor faint(EEntityTypeId_Character, {0, 0, 0, 1});
    // Just above zero: enough for the set's test, but too little for IsInstanceAlive, which wants
    // more health than this.
    faint.m_health = 0.000005f;
    StandInActor prop(EEntityTypeId_Gadget, {0, 0, 0, 1});
    prop.m_propEvent = 2;
    Use({&faint, &prop}, {{0, 1}});
    const ActorSet set = Set(0);
    EXPECT_TRUE(set.IsMemberAlive(0));
    EXPECT_FALSE(IsInstanceAlive(&faint));
    EXPECT_TRUE(set.IsMemberAlive(1)) << "a prop is down for a set on event 1";
    EXPECT_FALSE(IsInstanceAlive(&prop)) << "and for the instance query on event 2";
    EXPECT_FALSE(IsInstanceAlive(nullptr));
}

TEST_F(ActorQueryTest, TheNearestLivingMemberIsTheEarlierOneOnATie)
{
    // The distances from the origin are 10, 5, 5 and 0. The farther actor comes first so that the
    // search has to replace a candidate, and the tie at 5 shows that an equal distance does not
    // replace one. The dead actor at 0 is passed over.
    StandInActor farther(EEntityTypeId_Character, {10, 0, 0, 1});
    StandInActor first(EEntityTypeId_Character, {0, 0, 5, 1});
    StandInActor second(EEntityTypeId_Character, {5, 0, 0, 1});
    StandInActor deadNearest(EEntityTypeId_Character, {0, 0, 0, 1});
    deadNearest.m_health = 0.0f;
    Use({&farther, &first, &second, &deadNearest}, {{0, 1, 2, 3}, {3}});
    EXPECT_EQ(FindNearestLivingMember(Set(0), Vector4{0, 0, 0, 1}), &first);
    EXPECT_EQ(FindNearestLivingMember(Set(1), Vector4{0, 0, 0, 1}), nullptr);
}

TEST(ActorQueries, PositionsAndVelocitiesByClass)
{
    StandInActor character(EEntityTypeId_Character, {1, 2, 3, 1});
    EXPECT_FLOAT_EQ(GetInstancePosition(&character).z, 3.0f);
    EXPECT_FLOAT_EQ(GetInstanceVelocity(&character).y, 2.0f);
    PathInstance path;
    const Vector4 points[] = {{7, 0, 8, 1}, {7, 0, 18, 1}};
    path.SetPoints(points, 2);
    EXPECT_FLOAT_EQ(GetInstancePosition(&path).x, 7.0f) << "a path's start";
    // A path yields w = 0 like a real velocity, while the null instance below yields w = 1, which
    // tells the two apart.
    EXPECT_EQ(GetInstanceVelocity(&path).w, 0.0f);
    const Vector4 none = GetInstanceVelocity(nullptr);
    EXPECT_EQ(none.w, 1.0f);
    EXPECT_EQ(GetInstancePosition(nullptr).w, 1.0f);
    Vector4 aim;
    Vector4 velocity;
    GetCharacterAimPoint(character, aim, velocity);
    // The aim point lies 1.44 above the character's position: 2 + 1.44 = 3.44.
    EXPECT_FLOAT_EQ(aim.y, 3.44f);
    EXPECT_FLOAT_EQ(velocity.x, 1.0f);
}

TEST(ActorQueries, PathRangesClampToTheNearerEnd)
{
    PathInstance path;
    const Vector4 points[] = {{0, 0, 0, 1}, {0, 0, 10, 1}, {0, 0, 20, 1}};
    path.SetPoints(points, 3);
    // The bounds are given in reverse and put in order. On this path of length 20 the range from
    // 0.25 to 0.75 covers z from 5 to 15.
    const PathRange range = MakeRange(0.75f, 0.25f);
    EXPECT_FLOAT_EQ(range.m_lower, 0.25f);
    EXPECT_FLOAT_EQ(range.m_length, 0.5f);
    EXPECT_FLOAT_EQ(NearestOnPathInRange(path, range, Vector4{3, 0, 10, 1}).m_parameter, 0.5f);
    // The nearest point of the whole path is its start, outside the range, so the result moves to
    // 0.25 at z = 5. The distance is measured to that point: from -5 to 5 is 10.
    const PathRangePoint before = NearestOnPathInRange(path, range, Vector4{0, 0, -5, 1});
    EXPECT_FLOAT_EQ(before.m_parameter, 0.25f);
    EXPECT_NEAR(before.m_distance, 10.0f, 1e-4f);
    EXPECT_NEAR(before.m_direction.z, 1.0f, 1e-5f);
    // The farthest vertex from a point near the end is the start, outside the range: the range's
    // end nearer the point.
    EXPECT_FLOAT_EQ(FarthestOnPathInRange(path, range, Vector4{0, 0, 19, 1}).m_parameter, 0.75f);
    // From z = 1 the farthest vertex is the path's end at z = 20, again outside the range. The
    // result is 0.25 at z = 5, not the more distant 0.75 at z = 15.
    EXPECT_FLOAT_EQ(FarthestOnPathInRange(path, range, Vector4{0, 0, 1, 1}).m_parameter, 0.25f);
}
