// When the driver of a stopped traffic car gets out, and to which side it flees: marked or off its
// route once its patience has run out, told to swerve (unhurt only with a pavement in reach), or
// with the player on foot in front of the car; never while the car moves.
#include "ai/population/traffic/TrafficOccupant.h"
#include "ai/population/traffic/TrafficOccupantExit.h"
#include "tests/ai/population/traffic/TrafficFixture.h"

#include <cmath>
#include <memory>

namespace
{
constexpr uint32_t kSouthEast = 1;
constexpr uint8_t kReacts = 1;

/// The pedestrians' answer to whether a pavement lies within reach.
class PavementAnswer final : public PedestrianManager
{
public:
    explicit PavementAnswer(bool near) : m_near(near) {}
    bool IsNearPedestrianPath(const Vector4& /*position*/) const override { return m_near; }

private:
    bool m_near;
};

class TrafficOccupantExitTest : public TrafficPopulationTest
{
protected:
    /// An eastbound car on the south-east section's lane at the speed, its driver of the kind with
    /// the patience given.
    TrafficAgent& Car(float speed, uint8_t kind, float patience)
    {
        MakePopulation();
        EXPECT_TRUE(AddRoadAgent(kSouthEast, 0, 0, 0.5f, speed, 3));
        TrafficAgent& agent = *m_population->GetAgentInCategory(0, 0);
        m_occupant = std::make_unique<TrafficOccupant>();
        EXPECT_TRUE(m_occupant->Initialise(&agent, nullptr, kind, patience, 0));
        return agent;
    }
    OccupantExit Decide(const TrafficAgent& agent, const OccupantExitScene& scene = {})
    {
        return DecideOccupantExit(*m_occupant, agent, scene);
    }

    std::unique_ptr<TrafficOccupant> m_occupant;
};
} // namespace

TEST_F(TrafficOccupantExitTest, AMarkedOrStrayingCarIsLeftOnceThePatienceHasRunOut)
{
    // Marked: any driver; off its route: only one who reacts, and below 0.3 m/s.
    TrafficAgent& marked = Car(0.0f, 0, 0.5f);
    marked.SetMark(1);
    EXPECT_FALSE(Decide(marked).m_leave);
    EXPECT_NEAR(m_occupant->GetCountdown(), 0.5f - 0.33333334f, 1e-6f) << "a third less each time";
    EXPECT_FALSE(Decide(marked).m_leave);
    const OccupantExit out = Decide(marked);
    EXPECT_TRUE(out.m_leave) << "run out";
    EXPECT_EQ(out.m_side, OccupantExit::kNoSide) << "it gets out normally";

    TrafficAgent& strayed = Car(0.0f, 0, 0.0f);
    strayed.SetOffRoute();
    EXPECT_FALSE(Decide(strayed).m_leave) << "a driver who does not react stays";
    TrafficAgent& reacting = Car(0.0f, kReacts, 0.0f);
    reacting.SetOffRoute();
    EXPECT_TRUE(Decide(reacting).m_leave);
    TrafficAgent& crawling = Car(0.5f, kReacts, 0.0f);
    crawling.SetOffRoute();
    EXPECT_FALSE(Decide(crawling).m_leave) << "still crawling along";
}

TEST_F(TrafficOccupantExitTest, ASwervedCarsDriverFleesToItsSideHurtOrWithAPavementInReach)
{
    const PavementAnswer pavement(true);
    const PavementAnswer none(false);
    struct Case
    {
        float m_health;
        const PedestrianManager* m_pedestrians;
        bool m_leaves;
    };
    for (const Case c : {Case{0.5f, nullptr, true}, Case{1.0f, nullptr, false}, Case{1.0f, &none, false},
                         Case{1.0f, &pavement, true}})
    {
        SCOPED_TRACE(c.m_health);
        TrafficAgent& agent = Car(0.0f, 0, 100.0f);
        agent.Swerve(1);
        OccupantExitScene scene;
        scene.m_health = c.m_health;
        scene.m_pedestrians = c.m_pedestrians;
        const OccupantExit out = Decide(agent, scene);
        EXPECT_EQ(out.m_leave, c.m_leaves);
        EXPECT_EQ(out.m_side, c.m_leaves ? 1 : OccupantExit::kNoSide) << "the swerve's side";
    }
}

TEST_F(TrafficOccupantExitTest, ADriverWhoReactsGetsOutWithThePlayerOnFootAheadTakingThePlayersSide)
{
    struct Case
    {
        float m_ahead;
        float m_left;
        uint8_t m_kind;
        float m_speed;
        bool m_leaves;
        int32_t m_side;
    };
    // The car faces east; north (+z) is its left.
    for (const Case c : {Case{20.0f, 5.0f, kReacts, 0.0f, true, OccupantExit::kLeftSide},
                         Case{20.0f, -5.0f, kReacts, 0.0f, true, OccupantExit::kRightSide},
                         Case{-20.0f, 5.0f, kReacts, 0.0f, false, OccupantExit::kNoSide},
                         Case{2.0f, 1.0f, kReacts, 0.0f, false, OccupantExit::kNoSide},
                         Case{40.0f, 1.0f, kReacts, 0.0f, false, OccupantExit::kNoSide},
                         Case{20.0f, 5.0f, 0, 0.0f, false, OccupantExit::kNoSide},
                         Case{20.0f, 5.0f, kReacts, 2.0f, false, OccupantExit::kNoSide}})
    {
        SCOPED_TRACE(testing::Message() << c.m_ahead << " ahead, " << c.m_left << " left, kind " << int(c.m_kind)
                                        << ", " << c.m_speed << " m/s");
        TrafficAgent& agent = Car(c.m_speed, c.m_kind, 100.0f);
        const Vector4 at = agent.GetPosition();
        const Vector4 player{at.x + c.m_ahead, at.y, at.z + c.m_left, 1.0f};
        OccupantExitScene scene;
        scene.m_player = &player;
        const OccupantExit out = Decide(agent, scene);
        EXPECT_EQ(out.m_leave, c.m_leaves);
        EXPECT_EQ(out.m_side, c.m_side);
    }
    TrafficAgent& alone = Car(0.0f, kReacts, 100.0f);
    EXPECT_FALSE(Decide(alone).m_leave) << "no player near";
}
