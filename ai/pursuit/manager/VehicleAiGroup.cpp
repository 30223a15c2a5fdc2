/*
 * Directs a group of AI vehicles against one shared target. Each Update samples the target,
 * projects it a little ahead, picks an approach, starts, runs or ends a tactic, and then gives the
 * remaining vehicles their orders. A vehicle waits in m_members or takes part in m_tactic: a
 * preset takes vehicles from the head of the first list, and finished or abandoned ones return to
 * its tail. m_alive counts both lists together. Bind supplies the target, the random seed and the
 * sample history that the updates build on.
 */
#include "ai/pursuit/manager/VehicleAiGroup.h"

#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/driving/VehicleAi.h"
#include "ai/pursuit/manager/VehicleAiGroupPreset.h"
#include "ai/pursuit/navigation/NavGrid.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/VectorDistances.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/WorldServiceIds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Multiplied by the target's velocity to get the point the group aims at: at speed 20 that point
// lies 5 units ahead.
constexpr float kLookAhead = 0.25f;
// A squared distance, so a member counts as arrived within 5 units of its destination.
constexpr float kHeadArrivedSq = 25.0f;
/// Slower than this a vehicle stands (as its dynamics count it).
constexpr float kStoppedSpeed = 0.1f;

bool Has(uint8_t flags, uint8_t bit)
{
    return (flags & bit) != 0;
}

/// A target that is a character at the wheel of a moving vehicle is chased as the vehicle it drives.
bool IsDrivingCharacter(const AiPursuitTargetRef& target)
{
    const auto* const character = dynamic_cast<const CharacterInterface*>(target.m_entity);
    const VehicleBody* const vehicle = character != nullptr ? character->GetCurrentVehicle() : nullptr;
    // The absolute value lets a reversing vehicle count as moving too.
    return vehicle != nullptr && !(std::fabs(vehicle->GetSpeed()) < kStoppedSpeed);
}
} // namespace

void VehicleAiGroup::Bind(AiPursuitTargetRef* target, uint32_t seed, const VehicleAiShared* shared)
{
    m_target = target;
    m_shared = shared;
    // The tactic chance, the preset draw and the side choice share this generator, so one extra
    // draw anywhere changes every later result for the same seed.
    m_random.Seed(seed);
    const Sample now = SampleTarget();
    // The whole history starts as the current sample, so a reader never meets an unset one before
    // the ring has gone round.
    m_samples.fill(now);
    m_trailCountdown = kTrailSpacing;
    m_trailId = NavCell::kNoTrail;
    m_trailSlotHint = -1;
    m_trailCell = NavCell{};
    if (m_shared != nullptr && m_shared->m_avoidGrid != nullptr && m_target != nullptr)
        m_trailCell = m_shared->m_avoidGrid->Locate(now.m_position, NavCell::kAnyClass, now.m_heading, m_trailSlotHint);
}

bool VehicleAiGroup::Join(VehicleAi* ai)
{
    if (ai == nullptr || m_memberCount >= kMaxMembers)
        return false;
    m_members[m_memberCount++] = ai;
    ai->SetGroup(this);
    ai->SetTarget(m_target);
    ++m_alive;
    return true;
}

void VehicleAiGroup::Leave(VehicleAi* ai)
{
    // The tactic list is searched first, then the waiting list. A vehicle found in neither leaves
    // the group as it was, including m_alive. The vehicle itself is not touched here; LeaveGroup
    // clears its side of the link.
    bool found = false;
    for (uint32_t i = 0; i < m_tacticMemberCount; ++i)
        if (m_tactic[i].m_ai == ai)
        {
            std::copy(m_tactic.begin() + i + 1, m_tactic.begin() + m_tacticMemberCount, m_tactic.begin() + i);
            m_tactic[--m_tacticMemberCount] = TacticMember{};
            found = true;
            break;
        }
    if (!found)
    {
        const auto end = m_members.begin() + m_memberCount;
        const auto at = std::find(m_members.begin(), end, ai);
        if (at == end)
            return;
        std::copy(at + 1, end, at);
        m_members[--m_memberCount] = nullptr;
    }
    if (m_alive > 0)
        --m_alive;
    if (m_tacticMemberCount == 0)
        m_tacticCount = 0;
}

// Undoes the link on both sides and works for a vehicle without a group. Without reset the vehicle
// keeps its plans, route and target.
void VehicleAiGroup::LeaveGroup(VehicleAi& ai, bool reset)
{
    if (VehicleAiGroup* const group = ai.GetGroup())
        group->Leave(&ai);
    ai.SetGroup(nullptr);
    if (!reset)
        return;
    ai.ClearPlans();
    ai.ClearRoute();
    ai.SetTarget(nullptr);
}

void VehicleAiGroup::Release()
{
    // The lists are walked directly instead of through Leave, which would shift entries under the
    // loop.
    for (uint32_t i = 0; i < m_tacticMemberCount; ++i)
    {
        VehicleAi& ai = *m_tactic[i].m_ai;
        ai.ClearPlans();
        ai.SetTarget(nullptr);
        ai.SetGroup(nullptr);
        m_tactic[i] = TacticMember{};
    }
    m_tacticMemberCount = 0;
    m_tacticCount = 0;
    for (uint32_t i = 0; i < m_memberCount; ++i)
        m_members[i]->SetGroup(nullptr);
    m_members.fill(nullptr);
    m_memberCount = 0;
    m_alive = 0;
}

void VehicleAiGroup::SetIntensities(float a, float b, float c)
{
    m_intensityA = a;
    m_intensityB = b;
    m_intensityC = c;
}

VehicleAiGroup::Sample VehicleAiGroup::SampleTarget() const
{
    Sample sample;
    if (m_target == nullptr)
        return sample;
    sample.m_position = m_target->GetPosition();
    sample.m_velocity = m_target->GetVelocity();
    sample.m_forward = m_target->GetForward();
    sample.m_heading = m_target->GetHeading();
    sample.m_speed = m_target->GetSpeed();
    return sample;
}

VehicleAiGroup::Approach VehicleAiGroup::ChooseApproach(const AiPursuitTargetRef& target, float speed)
{
    Approach approach;
    const uint8_t flags = target.m_flags;
    int32_t kind = target.m_kind;
    // This must come before the switch, so that a character driving a moving vehicle gets the
    // speed rules of an object.
    if (kind == EAiTargetKind_Entity && IsDrivingCharacter(target))
        kind = EAiTargetKind_Object;
    switch (kind)
    {
    case EAiTargetKind_Entity:
        approach.m_mode = Has(flags, EPursuitTargetFlag_CloseInEntity) ? EApproachMode_CloseIn : EApproachMode_Follow;
        break;
    case EAiTargetKind_Object:
        // Without RamAtRest a target at speed 3 is followed and one at speed 5 is closed in on.
        // Above 10 the mode keeps its default, and the flag decides whether a tactic may start
        // without a chance draw.
        if (speed <= 10.0f)
            approach.m_mode =
                Has(flags, EPursuitTargetFlag_RamAtRest) || speed > 4.0f ? EApproachMode_CloseIn : EApproachMode_Follow;
        else
            approach.m_tacticAllowed = Has(flags, EPursuitTargetFlag_TacticWhenFast);
        break;
    case EAiTargetKind_Point:
        if (Has(flags, EPursuitTargetFlag_Chase))
            approach.m_mode = Has(flags, EPursuitTargetFlag_CloseIn) ? EApproachMode_CloseIn : EApproachMode_Follow;
        else
            approach.m_mode = EApproachMode_CloseIn;
        break;
    default:
        break;
    }
    // Checked last, so it overrides whatever mode the target's kind led to.
    if (Has(flags, EPursuitTargetFlag_ForceCloseIn))
        approach.m_mode = EApproachMode_CloseIn;
    return approach;
}

float VehicleAiGroup::UniformRandom()
{
    // With a 32-bit draw, dropping the low 8 bits leaves 24, which a float holds exactly. The
    // result therefore runs from 0 up to, but never reaching, 1.
    return static_cast<float>(m_random.Next() >> 8) * (1.0f / 16777216.0f);
}

int32_t VehicleAiGroup::DrawPreset(uint32_t freeMembers)
{
    // A weighted draw: pick falls somewhere in the sum of the weights and each weight passed is
    // taken off it. With weights 2, 0, 3 and a pick of 2.5, the first leaves 0.5, the zero is
    // skipped and the third is chosen.
    const auto& presets = GetGroupPresets();
    std::array<float, kPresetCount> weights{};
    float total = 0.0f;
    for (uint32_t i = 0; i < kPresetCount; ++i)
    {
        weights[i] = PresetWeight(presets[i], freeMembers, m_felony, m_intensityA, m_intensityB);
        total += weights[i];
    }
    // No preset fits; the caller takes the negative index as no tactic.
    if (total <= 0.0f)
        return -1;
    float pick = UniformRandom() * total;
    for (uint32_t i = 0; i < kPresetCount; ++i)
    {
        if (weights[i] <= 0.0f)
            continue;
        if (pick < weights[i])
            return static_cast<int32_t>(i);
        pick -= weights[i];
    }
    // Rounding in the subtractions can leave pick just past the last weight, so the last preset
    // with a positive weight is taken then.
    for (uint32_t i = kPresetCount; i-- > 0;)
        if (weights[i] > 0.0f)
            return static_cast<int32_t>(i);
    return -1;
}

void VehicleAiGroup::ConsiderTactic(const Approach& approach, const Sample& state)
{
    // Counts only the unbroken run of arrived members at the head. GiveGoals moved arrived members
    // there in the previous update, which is what makes this count useful.
    uint32_t arrived = 0;
    while (arrived < m_memberCount && m_members[arrived]->GetArrivalState() == 1)
        ++arrived;
    float nearestOtherSq = 1.0e30f;
    for (uint32_t i = arrived; i < m_memberCount; ++i)
        nearestOtherSq = std::min(nearestOtherSq, DistanceSquared3(m_members[i]->GetPosition(), state.m_position));
    // With some vehicles still on their way and fewer than three arrived, a tactic waits while one
    // of the others is within 50 units. With 2 of 4 arrived, another at 40 units (1600) blocks it
    // and one at 60 (3600) does not. At least one must have arrived in every case.
    const bool ruledOut = (arrived < m_alive && arrived < 3 && nearestOtherSq < 2500.0f) || arrived < 1 ||
                          !Has(m_target->m_flags, EPursuitTargetFlag_Tactics) ||
                          approach.m_mode != EApproachMode_Formation;
    // This path skips both the tests above and the chance draw, and uses the preset at index 1
    // directly.
    if (approach.m_tacticAllowed && arrived > 0)
    {
        ApplyPreset(1, state);
        return;
    }
    // When ruled out, the short circuit leaves the random sequence untouched.
    if (ruledOut || UniformRandom() >= TacticProbability(m_felony))
        return;
    const int32_t preset = DrawPreset(arrived);
    if (preset >= 0)
        ApplyPreset(preset, state);
}

void VehicleAiGroup::ApplyPreset(int32_t preset, const Sample& state)
{
    const VehicleAiGroupPreset& chosen = GetGroupPresets()[static_cast<uint32_t>(preset)];
    StepChoice choice;
    // One random bit sets the side once, and the same choice object goes to every step of the
    // preset.
    choice.m_side = (m_random.Next() & 1u) != 0 ? 2 : 0;
    m_lastPreset = preset;
    m_tacticCount = 0;
    // Vehicles are taken from the head of the list, so arrived ones go first. Steps left over when
    // the waiting vehicles run out are not filled.
    for (uint32_t step = 0; step < chosen.m_stepCount && m_memberCount > 0; ++step)
    {
        VehicleAi* const ai = m_members[0];
        std::copy(m_members.begin() + 1, m_members.begin() + m_memberCount, m_members.begin());
        m_members[--m_memberCount] = nullptr;
        TacticMember& member = m_tactic[m_tacticMemberCount++];
        member = TacticMember{};
        member.m_ai = ai;
        const PresetStep resolved = ResolveStep(chosen.m_steps[step], choice);
        // The orders are built from the slot nearest to where the vehicle is now, not from one it
        // was given before.
        const uint32_t from = NearestFormationSlot(ai->GetPosition(), state.m_position, state.m_heading, state.m_speed);
        member.m_orderCount = StepOrders(from, resolved, member.m_orders.data(), kMaxTimedOrders);
        member.m_kind = StepOrderKind(resolved);
        // Counts the vehicles the tactic began with. It stays as it is while single ones finish,
        // unlike m_tacticMemberCount, and drops to zero once none are left.
        ++m_tacticCount;
    }
}

void VehicleAiGroup::ReturnToMembers(uint32_t tacticIndex)
{
    // The vehicle joins the tail of the waiting list, and the next tactic entry slides into the
    // freed index. A caller looping over the tactic list must therefore not advance after this
    // call.
    m_members[m_memberCount++] = m_tactic[tacticIndex].m_ai;
    std::copy(m_tactic.begin() + tacticIndex + 1, m_tactic.begin() + m_tacticMemberCount,
              m_tactic.begin() + tacticIndex);
    m_tactic[--m_tacticMemberCount] = TacticMember{};
}

void VehicleAiGroup::EndTactic()
{
    while (m_tacticMemberCount > 0)
    {
        m_tactic[0].m_ai->ClearPlans();
        ReturnToMembers(0);
    }
    m_tacticCount = 0;
}

void VehicleAiGroup::RunTactic(const Sample& state)
{
    for (uint32_t i = 0; i < m_tacticMemberCount;)
    {
        TacticMember& member = m_tactic[i];
        // Before the first order is sent, the arrival state would still speak of an earlier goal,
        // so -1 is used and neither counter moves.
        const int32_t arrival = member.m_sent ? member.m_ai->GetArrivalState() : -1;
        if (arrival == 0)
        {
            ++member.m_away;
            member.m_atSlot = 0;
        }
        else if (arrival == 1)
        {
            ++member.m_atSlot;
            member.m_away = 0;
        }
        const TimedOrder& current = member.m_orders[member.m_current];
        // The counters run in updates and the limit itself is still allowed: with a limit of 30,
        // the 31st update away gives up.
        if (member.m_away > current.m_timeLimit)
        {
            // Given up before its orders were done: the whole tactic ends.
            EndTactic();
            // EndTactic has emptied the list, so member no longer names a vehicle in the tactic.
            // GiveGoals serves the returned vehicles later in the same update.
            return;
        }
        if (member.m_atSlot > current.m_duration)
        {
            member.m_away = 0;
            member.m_atSlot = 0;
            member.m_sent = false;
            if (++member.m_current >= member.m_orderCount)
            {
                ReturnToMembers(i);
                // The index stays, because the next vehicle now sits at i.
                continue;
            }
        }
        // Read again, since m_current may just have moved on. The order is sent afresh each update
        // because its slot moves with the target.
        const TimedOrder& order = member.m_orders[member.m_current];
        PursuitOrder goal;
        goal.m_destination = FormationSlotPosition(order.m_slot, state.m_position, state.m_heading, state.m_speed);
        goal.m_targetPoint = state.m_position;
        goal.m_heading = state.m_heading;
        goal.m_speed = state.m_speed;
        goal.m_driveScale = order.m_driveScale;
        goal.m_steerScale = order.m_steerScale;
        goal.m_kind = member.m_kind;
        member.m_ai->SetOrder(goal);
        member.m_sent = true;
        ++i;
    }
    if (m_tacticMemberCount == 0)
        m_tacticCount = 0;
}

PursuitOrder VehicleAiGroup::FormationOrder(const VehicleAi& member, const Sample& state,
                                            const Vector4& reference) const
{
    PursuitOrder order;
    // The usual goal is slot 1 seen from the reference, which is the target itself or an arrived
    // member ahead in the list.
    const Vector4 base = FormationSlotPosition(1, reference, state.m_heading, state.m_speed);
    const Vector4 memberPosition = member.GetPosition();
    // Blocking and heading off look at where the target is, whatever member the column forms on.
    const float dx = memberPosition.x - state.m_position.x;
    const float dz = memberPosition.z - state.m_position.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // The cosine of the angle between the target's forward direction and the line to the member:
    // near 1 straight ahead, -1 behind. A member exactly on the target gets 0, which avoids a
    // division by zero and leads to the usual goal.
    const float along = length > 0.0f ? (dx * state.m_forward.x + dz * state.m_forward.z) / length : 0.0f;
    const Vector4 far{1000.0f, 1000.0f, 1000.0f, 1.0f};
    // Blocking: the member is almost straight ahead and closer than half the target's speed, for
    // example within 10 units at speed 20. It is told to stay where it is.
    if (along > 0.98f && length * length < 0.25f * state.m_speed * state.m_speed)
    {
        order.m_destination = memberPosition;
        order.m_targetPoint = far;
        return order;
    }
    float headingGap = std::fabs(member.GetHeading() - state.m_heading);
    // Takes the short way round the circle: headings of 3.0 and -3.0 differ by 6.0, which becomes
    // about 0.28. This holds as long as the raw gap is at most one full turn.
    if (headingGap > std::numbers::pi_v<float>)
        headingGap = 2.0f * std::numbers::pi_v<float> - headingGap;
    // Heading off: the member is within about 45 degrees of the target's forward direction but
    // faces more than a quarter turn away from its heading. It makes for a point twice the
    // target's speed ahead, 40 units at speed 20.
    if (along > 0.7f && headingGap > 0.5f * std::numbers::pi_v<float>)
    {
        const float ahead = 2.0f * state.m_speed;
        order.m_destination = Vector4{state.m_position.x + std::sin(state.m_heading) * ahead, state.m_position.y,
                                      state.m_position.z + std::cos(state.m_heading) * ahead, 1.0f};
        order.m_targetPoint = far;
        order.m_speed = state.m_speed;
        return order;
    }
    order.m_destination = base;
    order.m_targetPoint = reference;
    order.m_heading = state.m_heading;
    order.m_speed = state.m_speed;
    return order;
}

void VehicleAiGroup::GiveGoals(const Approach& approach, const Sample& state)
{
    // Members at their goal move ahead of the others, keeping their order.
    std::stable_partition(m_members.begin(), m_members.begin() + m_memberCount,
                          [](const VehicleAi* ai) { return ai->GetArrivalState() == 1; });
    // Only the formation branch uses the reference; the other two modes aim each member by the
    // target or by its own position.
    Vector4 reference = state.m_position;
    bool headArrived = true;
    for (uint32_t i = 0; i < m_memberCount; ++i)
    {
        VehicleAi& member = *m_members[i];
        const Vector4 position = member.GetPosition();
        const float distanceSq = DistanceSquared3(position, state.m_position);
        PursuitOrder order;
        if (approach.m_mode == EApproachMode_CloseIn)
        {
            order.m_destination = state.m_position;
            order.m_targetPoint = state.m_position;
            order.m_speed = state.m_speed;
            order.m_driveScale =
                Has(m_target->m_flags, EPursuitTargetFlag_ForceCloseIn) && distanceSq < 100.0f ? 3.0f : 1.0f;
        }
        else if (approach.m_mode == EApproachMode_Follow)
        {
            const float speed = member.GetSpeed();
            const bool placed = member.GetRecord() != nullptr && member.GetRecord()->m_kind == EAiControlKind_Object;
            // The speed band widens with distance. At 20 units (400 squared) it runs from 3.125 to
            // 18.125, and at 10 units or less it is empty, so a vehicle that is not placed halts
            // there. Beyond 30 units the lower bound is negative, which lets a standing vehicle
            // set off.
            if (placed || (speed > 5.625f - 0.00625f * distanceSq && speed < 0.04375f * distanceSq + 0.625f))
            {
                order.m_destination = state.m_position;
                order.m_targetPoint = state.m_position;
                order.m_heading = state.m_heading;
                order.m_speed = state.m_speed;
                order.m_driveScale = 0.5f;
            }
            else
            {
                // Its own position as the goal holds the vehicle where it is.
                order.m_destination = position;
                order.m_targetPoint = position;
            }
        }
        else
        {
            order = FormationOrder(member, state, reference);
        }
        member.SetOrder(order);
        // While the head of the list has arrived, the next member forms up on the last arrived one.
        headArrived = headArrived && member.GetArrivalState() == 1 &&
                      DistanceSquared3(position, order.m_destination) <= kHeadArrivedSq;
        // The first member that has not arrived ends the chain, and all after it share the last
        // reference. If the first two of three have arrived, the third forms on the second.
        if (headArrived)
            reference = position;
    }
}

void VehicleAiGroup::Update()
{
    // The counter stops at its maximum instead of wrapping. Both timers run even while there is no
    // target.
    if (m_pursuitTicks < kMaxTicks)
        ++m_pursuitTicks;
    if (m_pursuitTimer > 0)
        --m_pursuitTimer;
    if (m_target == nullptr)
        return;

    Sample state = SampleTarget();
    // The trail and the sample history take the target's real position, so both come before the
    // projection below changes the local copy.
    LayTrail(state);
    m_newestSample = (m_newestSample + 1) % kSampleCount;
    m_samples[m_newestSample] = state;
    state.m_position.x += state.m_velocity.x * kLookAhead;
    state.m_position.y += state.m_velocity.y * kLookAhead;
    state.m_position.z += state.m_velocity.z * kLookAhead;
    state.m_speed = std::fabs(state.m_speed);
    // For a target moving backwards the forward direction is turned round, so that ahead in
    // FormationOrder means the way it travels.
    if (state.m_forward.x * state.m_velocity.x + state.m_forward.z * state.m_velocity.z < 0.0f)
        state.m_forward = Vector4{-state.m_forward.x, -state.m_forward.y, -state.m_forward.z, 0.0f};

    const Approach approach = ChooseApproach(*m_target, state.m_speed);
    const bool tacticsWanted = Has(m_target->m_flags, EPursuitTargetFlag_Tactics) || approach.m_tacticAllowed;
    // A running tactic ends as soon as the target stops asking for one or the approach leaves
    // formation.
    if (IsTacticRunning() && (!tacticsWanted || approach.m_mode != EApproachMode_Formation))
        EndTactic();
    if (!IsTacticRunning())
        ConsiderTactic(approach, state);
    // Tested again rather than joined with an else, so a tactic begun just above sends its first
    // orders in this same update.
    if (IsTacticRunning())
        RunTactic(state);
    // Comes last, so vehicles that RunTactic or EndTactic put back in the waiting list get a goal
    // without missing an update.
    GiveGoals(approach, state);
}

static const StaticRegistration s_registration{[] {
    // Declares the pool that the creator registered next takes its objects from.
    DeclarePooledType<VehicleAiGroup>(EWorldPool_VehicleAiGroup);
    RegisterObjectType(&CreateInPool<VehicleAiGroup, EWorldPool_VehicleAiGroup>, EObjectType_VehicleAiGroup);
}};
