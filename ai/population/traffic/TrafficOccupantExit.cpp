/*
 * Decides from the car's state, the driver's kind and the scene whether the driver gets out and to
 * which side. The tests run in a fixed order and each may only add a reason to leave; where two
 * choose a side, the later one, the player ahead, wins over the swerve. The occupant is changed by
 * the call, because asking for its patience also uses some of it up.
 */
#include "ai/population/traffic/TrafficOccupantExit.h"

#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficOccupant.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>

namespace
{
/// An impact that upsets a driver who reacts.
constexpr float kUpsettingImpact = 2.5e7f;
constexpr float kUnhurtHealth = 0.999f;
constexpr float kStoppedSpeed = 1.0f;
constexpr float kCrawlSpeed = 0.3f;
constexpr float kPatienceStep = 0.33333334f;
/// The player counts between 3 m and 40 m away.
constexpr float kPlayerNearSq = 9.0f;
constexpr float kPlayerFarSq = 1600.0f;
constexpr uint8_t kReactingKind = 1;

/// True once the patience has run out; until then it runs down a step.
bool PatienceOut(TrafficOccupant& occupant)
{
    if (occupant.GetCountdown() <= 0.0f)
        return true;
    occupant.LowerCountdown(kPatienceStep);
    return false;
}
} // namespace

OccupantExit DecideOccupantExit(TrafficOccupant& occupant, const TrafficAgent& agent, const OccupantExitScene& scene)
{
    OccupantExit exit;
    const float speed = std::fabs(agent.GetSpeed());
    const bool reacts = occupant.GetKind() == kReactingKind;
    // Patience stands last in the condition so that it runs down only while the car is both marked
    // and stopped.
    if (agent.GetMark() != 0 && speed < kStoppedSpeed && PatienceOut(occupant))
        exit.m_leave = true;
    if (agent.IsSwerving() && speed < kStoppedSpeed &&
        (scene.m_health < kUnhurtHealth ||
         (scene.m_pedestrians != nullptr && scene.m_pedestrians->IsNearPedestrianPath(scene.m_position))))
    {
        exit.m_leave = true;
        exit.m_side = agent.GetSwerveSide();
    }
    if (scene.m_player != nullptr && reacts && speed < kStoppedSpeed)
    {
        const float heading = agent.GetHeading();
        // At heading 0 ahead is +z and left is -x.
        const Vector4 ahead{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
        const Vector4 left{-std::cos(heading), 0.0f, std::sin(heading), 0.0f};
        const Vector4 offset = scene.m_player->Subtract(agent.GetPosition());
        const float distanceSq = offset.Dot3(offset);
        // Distances are compared squared: a player 5 m ahead and 2 m to the left gives 29, which
        // lies between 9 and 1600, and the driver flees left. A player level with the car or
        // behind it does not count.
        if (distanceSq >= kPlayerNearSq && distanceSq < kPlayerFarSq && offset.Dot3(ahead) > 0.0f)
        {
            exit.m_leave = true;
            exit.m_side = offset.Dot3(left) > 0.0f ? OccupantExit::kLeftSide : OccupantExit::kRightSide;
        }
    }
    // Asks for patience a second time, so a car that is marked as well as off its route uses up
    // two steps in one decision.
    if ((agent.IsOffRoute() || agent.GetImpact() > kUpsettingImpact) && reacts && speed < kCrawlSpeed &&
        PatienceOut(occupant))
        exit.m_leave = true;
    return exit;
}
