// The pedestrian's timed steps: the reactions that replace them, the sequencer that runs them and
// the handlers of the states they name.
#include "ai/population/pedestrians/Pedestrian.h"
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/pedestrians/PedestrianPlanner.h"
#include "ai/population/pedestrians/PedestrianShared.h"
#include "ai/population/pedestrians/PedestrianTypeTables.h"
#include "ai/population/roads/RoadNetworkFormat.h"
#include "characters/Character.h"
#include "core/maths/FastTrig.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/GameWorld.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
using PedestrianShared::NowSeconds;

// The steps are stored in running order. Only the first m_count of the eight slots hold real
// steps, and the brace initialiser leaves the rest zeroed.
struct Reaction
{
    PedestrianStep m_steps[8];
    // Written by hand beside each list, so it has to be changed with the list. The flee has two
    // opening steps plus the five of the cycle, which gives 7; a smaller number would silently cut
    // off the last steps.
    uint32_t m_count;
    int32_t m_speech; ///< 0 none
};

constexpr PedestrianStep Step(int32_t state, float duration, int32_t kind, uint8_t count)
{
    return PedestrianStep{state, duration, kind, count};
}

// The flee cycle: turn away and run, cross away and run, 50 times each, then run on.
#define FLEE_CYCLE Step(6, 0.5f, 1, 50), Step(4, 2.0f, 1, 50), Step(11, 0.5f, 1, 50), Step(4, 2.0f, 1, 50), \
                   Step(4, 0.0f, 2, 1)

// One round of the cycle takes 0.5 + 2 + 0.5 + 2 = 5 seconds, so its 50 rounds last at least 250
// seconds before the closing run takes over.
const Reaction kFlee{{Step(12, 0.1f, 1, 1), Step(4, 0.1f, 1, 1), FLEE_CYCLE}, 7, 4};
const Reaction kStandOff{{Step(16, 0.5f, 0, 1), Step(1, 0.0f, 1, 3), Step(19, 1.0f, 1, 3), Step(23, 0.1f, 1, 3),
                          Step(17, 0.5f, 1, 3), Step(3, 0.0f, 1, 3), Step(4, 0.0f, 2, 1)},
                         7, 0};
const Reaction kStroll{{Step(0, 0.0f, 2, 1)}, 1, 0};

/// The steps of reaction kind 1-36 (any other kind strolls on).
Reaction ReactionOf(int32_t kind)
{
    // Kind 13 has no case, so it strolls on just as 0 and out-of-range kinds do.
    switch (kind)
    {
    case 1:
        return {{Step(1, 0.0f, 2, 1)}, 1, 0};
    case 2:
    case 3:
    case 22:
    case 25:
    case 28:
    case 32:
        return kFlee;
    case 4:
        return kStandOff;
    case 19:
    case 21:
    {
        Reaction r = kStandOff;
        r.m_speech = kind == 19 ? 4 : 2;
        return r;
    }
    case 5:
        return {{Step(7, 0.5f, 0, 1)}, 1, 0};
    case 6:
        return {{Step(8, 0.1f, 0, 1)}, 1, 0};
    case 7:
        return {{Step(12, 0.1f, 1, 1), Step(9, 0.1f, 0, 1)}, 2, 0};
    case 8:
        return {{Step(7, 0.1f, 0, 1), Step(4, 10.0f, 0, 1)}, 2, 4};
    case 9:
        return {{Step(22, 0.1f, 0, 1), Step(4, 10.0f, 0, 1)}, 2, 4};
    case 10:
        return {{Step(12, 0.1f, 1, 1), Step(4, 0.1f, 0, 1), Step(23, 0.1f, 1, 2), Step(4, 0.25f, 0, 1),
                 Step(2, 0.0f, 2, 1)},
                5, 3};
    case 11:
        return {{Step(13, 0.1f, 0, 1)}, 1, 0};
    case 12:
        return {{Step(12, 0.1f, 0, 1)}, 1, 0};
    case 14:
        return {{Step(1, 1.5f, 0, 1), Step(0, 0.0f, 2, 1)}, 2, 0};
    case 15:
        return {{Step(21, 3.0f, 0, 1)}, 1, 0};
    case 16:
    case 24:
        return {{Step(1, 0.1f, 0, 1), Step(18, 0.2f, 0, 1), Step(20, 0.5f, 0, 1)}, 3, 2};
    case 17:
        return {{Step(14, 0.1f, 0, 1)}, 1, 0};
    case 18:
        return {{Step(4, 0.1f, 1, 1), Step(13, 1.0f, 0, 1), FLEE_CYCLE}, 7, 4};
    case 20:
        return {{Step(4, 1.0f, 1, 50), Step(6, 0.1f, 1, 50), Step(4, 0.0f, 2, 1)}, 3, 2};
    case 23:
    case 34:
        return {{Step(18, 0.2f, 0, 1), Step(16, 0.5f, 0, 1), Step(17, 0.5f, 0, 1)}, 3, 2};
    case 26:
    case 29:
        return {{Step(16, 0.5f, 0, 1), Step(1, 0.1f, 1, 3), Step(19, 1.0f, 1, 3), Step(17, 0.5f, 1, 3),
                 Step(3, 2.0f, 1, 3)},
                5, 2};
    case 27:
    case 30:
        return {{Step(3, 0.1f, 1, 8), Step(20, 0.5f, 1, 8), Step(4, 0.0f, 2, 1)}, 3, 2};
    case 31:
        return {{Step(12, 0.1f, 1, 1), Step(5, 5.0f, 0, 1)}, 2, 0};
    case 33:
        return {{Step(18, 0.2f, 0, 1), Step(16, 0.5f, 0, 1)}, 2, 2};
    case 35:
        return {{Step(24, 0.1f, 0, 1)}, 1, 0};
    case 36:
        return {{Step(4, 1.75f, 0, 1), Step(5, 0.1f, 2, 1)}, 2, 0};
    default:
        return kStroll;
    }
}
#undef FLEE_CYCLE

bool IsObjectTarget(const TargetRef* target)
{
    // A target that is only a point counts as no object, so nobody walks up to it. The null test
    // comes first, which lets callers dereference the target once this returns true.
    return target != nullptr && target->IsSet() && target->GetKind() != ETargetKind_Point;
}
} // namespace

// --- The step list ----------------------------------------------------------------------------

void Pedestrian::PushSteps(const PedestrianStep* steps, uint32_t count)
{
    // New steps go in front of the old ones. Clamping the count first keeps kMaxSteps - count from
    // wrapping below zero; old steps that no longer fit are dropped from the back, where a base
    // step sits.
    count = std::min(count, kMaxSteps);
    const uint32_t kept = std::min(m_stepCount, kMaxSteps - count);
    // The old and new ranges overlap and the steps move up, so the copy has to run from the back.
    // The source must not point into m_steps, because this shift would overwrite it before it is
    // read.
    std::copy_backward(m_steps, m_steps + kept, m_steps + kept + count);
    std::copy(steps, steps + count, m_steps);
    m_stepCount = kept + count;
}

void Pedestrian::PopFront()
{
    if (m_stepCount == 0)
        return;
    // Moving down by one is safe with a forward copy, since each slot is read before it is
    // overwritten.
    std::copy(m_steps + 1, m_steps + m_stepCount, m_steps);
    --m_stepCount;
}

void Pedestrian::EraseBehindFront()
{
    // An empty list stays empty; otherwise only the front step remains.
    m_stepCount = std::min(m_stepCount, 1u);
}

// --- Reactions ----------------------------------------------------------------------------------

int32_t Pedestrian::React(int32_t kind, uint16_t events)
{
    // A locked pedestrian keeps its steps and state, and the caller gets the current state back.
    if ((m_events & EPedestrianEvent_Locked) != 0)
        return m_state;
    // The old state's exit has to run while m_state still names it, so that things like the hold
    // flag or a look are ended before the steps are replaced.
    DispatchState(2);
    // Only a base step outlives a reaction.
    if (m_stepCount > 0)
    {
        // A base step sits at the back, so only the last entry is tested: a list of A, B, base
        // shrinks to base, while A, B shrinks to nothing.
        m_steps[0] = m_steps[m_stepCount - 1];
        m_stepCount = m_steps[0].m_kind == EPedestrianStepKind_Base ? 1 : 0;
    }
    // Makes the next RunSteps enter the new front step instead of updating the old state.
    m_state = EPedestrianState_Enter;

    PedestrianManagerService* const manager = PedestrianManagerService::Current();
    GameWorld* const world = GameWorld::Get();
    CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    TargetRef* const target = GetTarget();
    // Only an unset target is filled with the player; one that is already set is kept.
    if ((m_class & 0x2) != 0 && manager != nullptr && manager->IsBoldClassTargetingPlayer() && player != nullptr &&
        target != nullptr && !target->IsSet())
        target->SetObject(player);

    // Kind 0 asks the type tables to choose, from the given events or, if those are 0, from the
    // pedestrian's own. Without tables the kind stays 0 and the pedestrian strolls on.
    if (kind == 0)
    {
        if (events == 0)
            events = m_events;
        PedestrianTypeTables* const tables = manager != nullptr ? manager->GetTypeTables() : nullptr;
        kind = tables != nullptr ? tables->PickReaction(m_class, events, manager->IsBoldClassEnabled(),
                                                        manager->GetRandom())
                                 : 0;
    }
    const Reaction reaction = ReactionOf(kind);
    PushSteps(reaction.m_steps, reaction.m_count);
    if (reaction.m_speech != 0)
        SayLine(reaction.m_speech);
    // A reaction with a base of its own replaces the old one.
    bool ownBase = false;
    // The last entry is left out because it may be the old base. With seven flee steps ahead of a
    // kept base there are 8 entries, of which the first 7 are searched; finding a base among them
    // drops the eighth.
    for (uint32_t n = 0; n + 1 < m_stepCount && n < reaction.m_count; ++n)
        ownBase = ownBase || m_steps[n].m_kind == EPedestrianStepKind_Base;
    if (ownBase && m_stepCount > reaction.m_count)
        --m_stepCount;
    // m_state is only the enter marker by now, so the state about to be entered is returned
    // instead.
    return m_stepCount > 0 ? m_steps[0].m_state : m_state;
}

// --- The sequencer ------------------------------------------------------------------------------

void Pedestrian::RunSteps()
{
    // Cleared on every run, so an attack started by a step's entry lasts only until the next run.
    m_attack = 0;
    if (m_stepCount == 0)
    {
        // Crossing at the lights: on at the walk while they show green, jogging once they change.
        if (m_state == EPedestrianState_Stroll && m_crossingSignal != nullptr)
        {
            // A missing node counts as still being on the crossing, just like a node that is not
            // in path mode.
            const PedestrianRouteNode* const node = m_route.Current();
            if (node == nullptr || node->GetMode() != PedestrianRouteNode::EMode_Path)
            {
                // The jog is not taken back here if the lights turn green again during the same
                // crossing.
                if (*m_crossingSignal != ESignalState_Green)
                    m_gait = EPedestrianGait_Jog;
                return;
            }
            // Over: the far pavement is reached.
            m_crossingSignal = nullptr;
        }
        m_state = EPedestrianState_None;
        SetGait(EPedestrianGait_Walk, 1);
        return;
    }
    // This reference stays valid through the entry code, since erasing behind the front only
    // lowers the count.
    PedestrianStep& front = m_steps[0];
    if (m_state == EPedestrianState_Enter)
    {
        m_state = front.m_state;
        // A base step does not time out below, so steps behind it would never get their turn.
        if (front.m_kind == EPedestrianStepKind_Base)
            EraseBehindFront();
        // A duration of 0 gives an end time of 0, so a timed step with no duration ends after its
        // first update, once the clock is above zero.
        m_stepEndTime = front.m_duration != 0.0f ? NowSeconds() + front.m_duration : 0.0f;
        DispatchState(0);
        return;
    }
    DispatchState(1);
    if (m_stepCount == 0 || m_steps[0].m_kind == EPedestrianStepKind_Base || !(NowSeconds() > m_stepEndTime))
        return;
    PedestrianStep& current = m_steps[0];
    // The count is unsigned; the test stops a 0 from wrapping to a huge number of runs, and such a
    // step simply ends.
    if (current.m_count > 0)
        --current.m_count;
    // A repeating step uses up its runs in place. With a count of 3 it is entered three times, but
    // its exit runs once, after the last.
    if (current.m_kind == EPedestrianStepKind_Repeat)
    {
        if (current.m_count == 0)
        {
            DispatchState(2);
            PopFront();
        }
    }
    else
    {
        // A copy is needed because PopFront shifts the array, after which current would refer to
        // the following step.
        const PedestrianStep again = current;
        DispatchState(2);
        PopFront();
        // Remaining runs are given up when no other step is left: a lone step with a count of 3
        // runs once.
        if (again.m_count > 0 && m_stepCount > 0 && m_stepCount < kMaxSteps)
        {
            // Behind the others, but ahead of a base step.
            const uint32_t at = m_steps[m_stepCount - 1].m_kind == EPedestrianStepKind_Base ? m_stepCount - 1
                                                                                            : m_stepCount;
            // Opens a gap at the insertion point. After A is popped from A, B, C, base, the list
            // is B, C, base and the gap is slot 2, giving B, C, A, base.
            std::copy_backward(m_steps + at, m_steps + m_stepCount, m_steps + m_stepCount + 1);
            m_steps[at] = again;
            ++m_stepCount;
        }
    }
    // The next run enters whatever is now in front, which is the same step again if a repeat has
    // runs left.
    m_state = EPedestrianState_Enter;
}

// --- The state handlers -----------------------------------------------------------------------

void Pedestrian::DispatchState(int32_t phase)
{
    // The phase is 0 on entry, 1 on update and 2 on exit. The handler is chosen by m_state, so
    // callers must set it before dispatching.
    CharacterInterface* const character = m_character;
    TargetRef* const target = GetTarget();
    const bool enter = phase == 0;
    const bool update = phase == 1;
    const bool exit = phase == 2;
    switch (m_state)
    {
    case EPedestrianState_Stand:
        SetGait(EPedestrianGait_Stand, phase);
        break;
    case EPedestrianState_Walk:
    case EPedestrianState_Run:
        if (enter || exit)
            m_hold = 0;
        if (!exit)
            SetGait(m_state == EPedestrianState_Walk ? EPedestrianGait_Walk : EPedestrianGait_Run, phase);
        break;
    case EPedestrianState_Hurry:
        SetGait(EPedestrianGait_Run, phase);
        break;
    case EPedestrianState_Wait:
        SetGait(EPedestrianGait_Stand, phase);
        if (enter)
            m_hold = 1;
        if (exit)
            m_hold = 0;
        break;
    case EPedestrianState_TurnAway:
    case EPedestrianState_Reroute:
        if (enter)
            TurnAwayOrReroute(target);
        break;
    case EPedestrianState_TurnAround:
        if (enter)
            m_route.TurnAroundRoute(m_routeParam);
        break;
    case EPedestrianState_SwitchSide:
        // Shifts by one whole unit towards the other side: 0.4 becomes -0.6 and -0.4 becomes 0.6.
        // An offset of exactly 0 goes to 1.
        if (enter)
            m_lateralOffset = m_lateralOffset > 0.0f ? m_lateralOffset - 1.0f : m_lateralOffset + 1.0f;
        break;
    case EPedestrianState_CrossRoad:
    case EPedestrianState_CrossAwayFromTarget:
        if (enter)
            CrossRoad(m_state == EPedestrianState_CrossAwayFromTarget);
        break;
    case EPedestrianState_ReturnToPavement:
    case EPedestrianState_JoinPavement:
    case EPedestrianState_JoinPavementAgain:
        if (enter)
            JoinPath(m_state == EPedestrianState_ReturnToPavement);
        break;
    case EPedestrianState_ReadyWeapon:
        if (enter)
            ReadyWeapon();
        break;
    case EPedestrianState_Attack:
        // The kind test relies on the order of the enum, so inserting or moving target kinds
        // changes who can be attacked.
        if (enter && target != nullptr && target->IsSet() && target->GetKind() <= ETargetKind_BlipTarget2)
            StartAttack(character);
        break;
    case EPedestrianState_FaceNearest:
        if (enter)
            FaceNearestCharacter(phase);
        break;
    case EPedestrianState_Confront:
        if (enter || update)
            ConfrontTarget(target, phase);
        break;
    case EPedestrianState_Approach:
        if (enter && IsObjectTarget(target))
            ApproachTarget(*target);
        break;
    case EPedestrianState_Stop:
        if (enter)
            SetGait(EPedestrianGait_Stand, phase);
        break;
    case EPedestrianState_Dodge:
        if (enter && character != nullptr)
            character->RequestSide(m_lateralOffset >= 0.0f);
        break;
    case EPedestrianState_LookAtTarget:
        if (character != nullptr)
            LookAtTarget(*character, target, exit);
        break;
    case EPedestrianState_CrossAtBlockEnd:
        if (enter)
            CrossAtBlockEnd();
        break;
    // The enter marker lands here too, so a reaction that arrives before the front step was
    // entered still clears the hold.
    default:
        // Strolling, and any state without a handler of its own.
        if (enter || exit)
            m_hold = 0;
        if (!exit)
            SetGait(EPedestrianGait_Walk, phase);
        break;
    }
}

// Only the turn-away looks at the target; a reroute plans anew whatever the target is.
void Pedestrian::TurnAwayOrReroute(TargetRef* target)
{
    const PedestrianRouteNode* const node = m_route.Current();
    if (node == nullptr)
        return;
    if (m_state == EPedestrianState_TurnAway)
    {
        if (target == nullptr || !target->IsSet())
            return;
        const Vector4 toward = target->GetSmoothedPosition().Subtract(GetTargetPosition());
        // A positive dot product means the pedestrian is walking towards the target. Walking along
        // (1, 0, 0) with the target at an offset of (5, 0, 2) gives 5 and turns; an offset of (-5,
        // 0, 2) gives -5 and keeps the route. Exactly sideways also keeps it.
        if (!(node->GetWalkingDirection(m_routeParam).Dot3(toward) > 0.0f))
            return;
    }
    // Set only around the two planner calls, which receive this pedestrian, and cleared afterwards
    // so that it does not carry over into later planning.
    m_routeRequest = EPedestrianRouteRequest_TurnOnSpot;
    const RoadLinkRecord* next = nullptr;
    bool forward = true;
    PedestrianPlanner::ChooseNextPiece(*this, next, forward, nullptr, 2);
    PedestrianPlanner::PlanRoute(*this, next, forward);
    m_routeRequest = EPedestrianRouteRequest_None;
}

void Pedestrian::ReadyWeapon()
{
    m_armed = 1;
    m_attack = 0;
    SayLine(1);
}

void Pedestrian::StartAttack(CharacterInterface* character)
{
    m_armed = 1;
    if (character != nullptr)
        character->UpdateAim(false);
    m_attack = 1;
    SayLine(2);
}

// Faces a character found within 3 units. If none is found, or the offset has no horizontal length
// to take a heading from, a new reaction is picked, which replaces the steps during this state's
// own entry unless the pedestrian is locked.
void Pedestrian::FaceNearestCharacter(int32_t phase)
{
    SetGait(EPedestrianGait_Stand, phase);
    Vector4 offset;
    PedestrianManagerService* const manager = PedestrianManagerService::Current();
    if (manager != nullptr && manager->FindNearestCharacter(GetTargetPosition(), 3.0f, this, &offset, false, true) &&
        offset.x * offset.x + offset.z * offset.z > 0.0f)
        m_heading = ApproxAtan2(offset.x, offset.z);
    else
        React(0, 0);
}

void Pedestrian::ConfrontTarget(const TargetRef* target, int32_t phase)
{
    const bool enter = phase == 0;
    FaceTarget();
    // Stops here if turning to the target has changed the state, so the approach below cannot
    // overwrite the new one.
    if (m_state != EPedestrianState_Confront)
        return;
    // An object target is walked up to, as the approach's entry does.
    if (IsObjectTarget(target) && enter)
    {
        // The dispatcher goes by m_state, so the approach is borrowed for one call and the state
        // put back. Left in place, it would stop the facing on later updates, as the approach acts
        // only on entry.
        const int32_t saved = m_state;
        m_state = EPedestrianState_Approach;
        DispatchState(phase);
        m_state = saved;
    }
}

// Replaces the route with one straight segment from the pedestrian to where the target is now. It
// is built once on entry, so it does not follow a target that moves.
void Pedestrian::ApproachTarget(TargetRef& target)
{
    PathShapeStraight* const segment = PathShapeStraight::Create();
    PedestrianRouteNode* const node = segment != nullptr ? PedestrianRouteNode::Create() : nullptr;
    // A node exists only if the segment does, so testing the node first also protects the call on
    // the segment.
    if (node != nullptr && segment->Initialise(GetTargetPosition(), target.GetPosition()))
    {
        node->Initialise(PedestrianRouteNode::EMode_Shape, segment, nullptr, true, 0.0f);
        m_route.Reset(node);
        // The new segment starts at the pedestrian's own position, so progress along it restarts
        // at zero.
        m_routeParam = 0.0f;
    }
    else
    {
        // Neither object has been handed to the route on this path, so both are released here.
        PathShape::Release(segment);
        PedestrianRouteNode::Release(node);
    }
}

void Pedestrian::LookAtTarget(CharacterInterface& character, TargetRef* target, bool exit)
{
    if (exit)
    {
        character.StopLooking(false);
        return;
    }
    if (target != nullptr && target->IsSet())
    {
        // A point is looked at afresh on each call, while an object is only given a new look when
        // none is running.
        if (target->GetKind() == ETargetKind_Point)
            character.LookAt(target, 1.5f);
        else if (!character.IsLooking())
            character.LookAt(target, 0.0f);
    }
    if (!character.IsLooking())
        character.StopLooking(false);
}
