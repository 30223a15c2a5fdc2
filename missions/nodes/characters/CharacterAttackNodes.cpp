/*
 * Two nodes that make a character attack, each writing the aim point, step and flags for the
 * aspects it attaches. The path attack picks a point within a range of a path by its distance to
 * the target, walks there and waits until a better point is far enough away. The free attack
 * leaves movement, crouching and firing to a steering object and copies its request on each
 * update. Both anchor first, then choose a living target, then compute aim and step, because the
 * later stages read what the earlier ones stored.
 */
#include "missions/nodes/characters/CharacterAttackNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/entities/PathInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/characters/CharacterMotion.h"
#include "missions/nodes/characters/CharacterPoseNodes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Unlike the free attack, the path attack takes the move target, heading and turn rate, and leaves
// crouching, firing and drawing the weapon alone.
constexpr uint32_t kPathAttackAspects = CharacterControlNode::AspectBit(ECharacterAspect_MoveTarget) |
                                        CharacterControlNode::AspectBit(ECharacterAspect_MoveStep) |
                                        CharacterControlNode::AspectBit(ECharacterAspect_ScriptedMove) |
                                        CharacterControlNode::AspectBit(ECharacterAspect_Strafe) |
                                        CharacterControlNode::AspectBit(ECharacterAspect_AimTarget) |
                                        CharacterControlNode::AspectBit(ECharacterAspect_AimAccuracy) |
                                        CharacterControlNode::AspectBit(ECharacterAspect_Heading) |
                                        CharacterControlNode::AspectBit(ECharacterAspect_TurnRate) |
                                        CharacterControlNode::AspectBit(ECharacterAspect_MovementMode);
constexpr uint32_t kAttackAspects = CharacterControlNode::AspectBit(ECharacterAspect_MoveStep) |
                                    CharacterControlNode::AspectBit(ECharacterAspect_ScriptedMove) |
                                    CharacterControlNode::AspectBit(ECharacterAspect_MovementMode) |
                                    CharacterControlNode::AspectBit(ECharacterAspect_Crouch) |
                                    CharacterControlNode::AspectBit(ECharacterAspect_Strafe) |
                                    CharacterControlNode::AspectBit(ECharacterAspect_Fire) |
                                    CharacterControlNode::AspectBit(ECharacterAspect_SteeringFlag) |
                                    CharacterControlNode::AspectBit(ECharacterAspect_DrawWeapon) |
                                    CharacterControlNode::AspectBit(ECharacterAspect_AimTarget) |
                                    CharacterControlNode::AspectBit(ECharacterAspect_AimAccuracy);
// The square of 0.05, compared with squared distances to spare a root.
constexpr float kInPositionSquared = 0.0025f;
constexpr float kAimHeightWithoutTarget = 2.0f;
const FootFireTiming kAttackTiming{15, 150, 4, 6, 4, 4};

const MissionActorTable* ActorsOf(MissionInstance* mission)
{
    return mission != nullptr ? &mission->Actors() : nullptr;
}

float GroundAndHeightDistanceSquared(const Vector4& a, const Vector4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The w components count too, so two points are in position only when these also nearly agree.
float DistanceSquared4(const Vector4& a, const Vector4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const float dw = a.w - b.w;
    return dx * dx + dy * dy + dz * dz + dw * dw;
}
} // namespace

// Path attack.

void CharacterPathAttackNode::ReadProperties(PropertyReader& reader, MissionInstance* mission)
{
    EntityInstance* path = nullptr;
    float start = 0.0f;
    float end = 0.0f;
    // Reading stops at the first required property that is missing; the node then stays
    // unconfigured and OnStart passes that on to BeginStart.
    m_configured = ReadCharacter(reader) && reader.BindActor("Path", path) &&
                   reader.BindScalar("Start Path Parameter", start) && reader.BindScalar("End Path Parameter", end);
    if (!m_configured)
        return;
    // The type is checked before the cast. An actor of another type leaves the path null, which
    // OnStart treats like a missing configuration.
    m_path = path != nullptr && path->GetTypeId() == EEntityTypeId_Path ? static_cast<PathInstance*>(path) : nullptr;
    m_range = MakeRange(start, end);
    if (!reader.BindActor("Attack", m_attack))
        m_attack = nullptr;
    ActorSetView view;
    if (reader.BindActorSet("Attack Set Index", view))
        m_set = ActorSet(view, ActorsOf(mission));
    // The defaults matter here: 0 selects the nearest point, and for "Path Lock" and "Loop" 0 is
    // the setting that keeps to the path and allows wrapping round a closed one.
    if (!reader.BindEnum("Distance Mode", m_distanceMode))
        m_distanceMode = 0;
    if (!reader.BindEnum("Path Lock", m_pathLock))
        m_pathLock = 0;
    if (!reader.BindEnum("Loop", m_loop))
        m_loop = 0;
    float accuracy = 0.0f;
    if (!reader.BindScalar("Accuracy", accuracy))
        accuracy = 0.0f;
    m_accuracy = AccuracySine(accuracy);
    uint32_t flags = 0;
    const bool mode = reader.BindFlags("Flags", flags) && (flags & kModeFlag) != 0;
    m_mode[0] = mode ? 0 : 4;
    m_mode[1] = mode ? 3 : 2;
    m_scripted = true;
    m_strafe = true;
    m_random.Seed(PlayClockSeed());
}

EntityInstance* CharacterPathAttackNode::ChooseTarget() const
{
    // The named actor has priority while it lives; after that the set member nearest to the
    // character is taken, judged anew on every call. Callers must expect null.
    if (m_attack != nullptr && IsInstanceAlive(m_attack))
        return m_attack;
    return m_character != nullptr ? FindNearestLivingMember(m_set, m_character->GetPosition()) : nullptr;
}

PathRangePoint CharacterPathAttackNode::Desired(const Vector4& target) const
{
    // Needs a path: callers check m_path first. Mode 1 keeps the character as far from the target
    // as the range allows; any other value brings it as near as possible.
    return m_distanceMode == 1 ? FarthestOnPathInRange(*m_path, m_range, target)
                               : NearestOnPathInRange(*m_path, m_range, target);
}

void CharacterPathAttackNode::DrawThreshold()
{
    const float f = m_random.NextUnitFloat();
    // Squared, as it is compared with a squared distance: f = 0 gives 1, f = 0.5 gives 2.5
    // squared, 6.25, and f near 1 almost 16. The character thus tolerates a drift of 1 to 4 units,
    // different each time.
    m_threshold = (3.0f * f + 1.0f) * (3.0f * f + 1.0f);
}

void CharacterPathAttackNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!BeginStart(proceed, outcome, m_configured && m_character != nullptr && m_path != nullptr))
        return;
    Anchor();
    m_inPosition = false;
    if (EntityInstance* const target = ChooseTarget())
        m_desired = Desired(GetInstancePosition(target));
    DrawThreshold();
    Attach(kPathAttackAspects);
    // With proceed left non-zero, this outcome makes the base register the node without firing a
    // wire.
    outcome = EMissionNodeOutcome_None;
}

int32_t CharacterPathAttackNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // Answering 1 keeps the node due on the next step; aim, goal and step stay as they were.
    if (IsMissionCharacterWorldHalted() || m_character == nullptr || m_path == nullptr)
        return 1;
    // The heading is put back after Anchor, so the one taken at the start lasts for the whole run
    // while the anchor point is renewed.
    const float heading = m_anchorHeading;
    Anchor();
    m_anchorHeading = heading;
    EntityInstance* const target = ChooseTarget();
    if (target != nullptr)
    {
        m_aimPoint = GetInstancePosition(target);
        // Scaled from units per second to units per tick.
        m_aimVelocity = GetInstanceVelocity(target).Scale3(1.0f / kTicksPerSecond);
    }
    else
    {
        m_aimPoint = m_anchorPoint;
        m_aimPoint.y += kAimHeightWithoutTarget;
        m_aimVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    if (Health() < kAliveHealth)
    {
        // Failure with proceed 0 makes the base fire the failure wires and then stop the node.
        outcome = EMissionNodeOutcome_Failure;
        proceed = 0;
        return 1;
    }
    const Vector4 at = m_anchorPoint;
    if (target != nullptr)
    {
        const PathRangePoint fresh = Desired(GetInstancePosition(target));
        // On the way, the goal follows the target at every update. Once in position, the character
        // holds until the fresh point is beyond the threshold: with 6.25, a point 2 units away (4)
        // is ignored and one 3 units away (9) sets it moving.
        if (!m_inPosition)
            m_desired = fresh;
        else if (GroundAndHeightDistanceSquared(fresh.m_point, at) > m_threshold)
        {
            m_inPosition = false;
            m_desired = fresh;
        }
    }
    if (!m_inPosition && DistanceSquared4(m_desired.m_point, at) <= kInPositionSquared)
    {
        m_inPosition = true;
        // A new tolerance is drawn for each arrival.
        DrawThreshold();
    }
    if (m_inPosition)
        return 1;
    const float speed = m_character->GetSpeedOfType(1);
    Vector4 goal = m_desired.m_point;
    // Any other lock value skips this block and heads straight for the desired point, leaving the
    // path if need be.
    if (m_pathLock == 0)
    {
        const PathNearest nearest = m_path->FindNearestPoint(at);
        // Off the path, the first goal is to get back onto it at the nearest point.
        if (nearest.m_distanceSquared > kOnPath * kOnPath)
            goal = nearest.m_point;
        else
        {
            // Four ticks of travel as a share of the path: at speed 6 a tick covers 0.05 units,
            // four cover 0.2, and on a path 50 units long that is 0.004.
            const float lookAhead = 4.0f * speed * 0.008333334f * m_path->GetInverseLength();
            const float length = m_range.m_higher - m_range.m_lower;
            float way = m_desired.m_parameter - nearest.m_parameter;
            // Wrapping needs both the setting and a path whose two ends meet within kOnPath.
            const bool loop =
                m_loop == 0 && GroundAndHeightDistanceSquared(m_path->GetPositionAt(0.0f),
                                                              m_path->GetPositionAt(1.0f)) <= kOnPath * kOnPath;
            // Takes the shorter way round. With a range of 0 to 1, going from 0.9 to 0.1 is a way
            // of -0.8; being over half the length it becomes 0.2, forward across the seam.
            if (loop && std::fabs(way) > length * 0.5f)
                way = way > 0.0f ? way - length : way + length;
            float t = nearest.m_parameter + std::clamp(way, -lookAhead, lookAhead);
            if (loop)
            {
                // Carries the parameter over the seam: 1.002 in a range of 0 to 1 becomes 0.002.
                if (t > m_range.m_higher)
                    t -= length;
                else if (t < m_range.m_lower)
                    t += length;
            }
            // The nearest point may lie outside the range. Without wrapping, a range of 0.2 to 0.6
            // and a parameter of 0.104 give a goal at 0.2.
            t = std::clamp(t, m_range.m_lower, m_range.m_higher);
            goal = m_path->GetPositionAt(t);
        }
    }
    m_step = StepTowards(Vector4{goal.x - at.x, goal.y - at.y, goal.z - at.z, 0.0f}, speed);
    return 1;
}

// Free attack.

void CharacterAttackNode::ReadProperties(PropertyReader& reader, MissionInstance* mission)
{
    EntityInstance* attacker = nullptr;
    if (reader.BindActor("Attacker Character", attacker))
        m_character = AsCharacter(attacker);
    if (!reader.BindActor("Attackee Character", m_attackeeCharacter))
        m_attackeeCharacter = nullptr;
    ActorSetView view;
    if (reader.BindActorSet("Attackee Set Index", view))
        m_set = ActorSet(view, ActorsOf(mission));
    float accuracy = 0.0f;
    // Only "Accuracy" is required here; a missing attackee is allowed because the set may supply
    // one, and a missing attacker is caught by the null check in OnStart.
    m_configured = reader.BindScalar("Accuracy", accuracy);
    m_accuracy = AccuracySine(accuracy);
    m_random.Seed(PlayClockSeed());
    m_scripted = false;
    m_mode[0] = 5;
    m_mode[1] = 0;
    m_drawWeapon = true;
}

EntityInstance* CharacterAttackNode::ChooseAttackee() const
{
    if (m_attackeeCharacter != nullptr && IsInstanceAlive(m_attackeeCharacter))
        return m_attackeeCharacter;
    return m_character != nullptr ? FindNearestLivingMember(m_set, m_character->GetPosition()) : nullptr;
}

Vector4 CharacterAttackNode::AimPoint() const
{
    // The choice is kept between countdowns, so an attackee's death is noticed only at the next
    // one. Without an attackee the result depends on m_anchorPoint, so Anchor must have run.
    if (m_attackee != nullptr)
        return GetInstancePosition(m_attackee);
    Vector4 above = m_anchorPoint;
    above.y += kAimHeightWithoutTarget;
    return above;
}

void CharacterAttackNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!BeginStart(proceed, outcome, m_configured && m_character != nullptr))
        return;
    Anchor();
    m_attackee = ChooseAttackee();
    m_countdown = kChooseEvery;
    // Comes after the choice, as AimPoint reads m_attackee. The 15 and 150 also open
    // kAttackTiming, which each update passes to the same steering.
    m_steering.Start(m_anchorPoint, AimPoint(), 15, 150, 4, 4, m_random);
    m_aimPoint = AimPoint();
    Attach(kAttackAspects);
    outcome = EMissionNodeOutcome_None;
}

int32_t CharacterAttackNode::OnUpdate(uint8_t& /*proceed*/, int32_t& outcome)
{
    // Neither the outcome nor proceed ever ends this node from here, not even on low health as in
    // the path attack; it runs until something stops it.
    outcome = EMissionNodeOutcome_None;
    if (IsMissionCharacterWorldHalted() || m_character == nullptr)
        return 1;
    Anchor();
    // Tested before it is decremented, so a value of 10 would give a new choice on the 11th
    // update. Halted steps do not count.
    if (m_countdown-- <= 0)
    {
        m_attackee = ChooseAttackee();
        m_countdown = kChooseEvery;
    }
    m_aimPoint = AimPoint();
    // Zero without an attackee, so the motion of the last one is not carried on.
    m_aimVelocity = m_attackee != nullptr ? GetInstanceVelocity(m_attackee).Scale3(1.0f / kTicksPerSecond)
                                          : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    FootSteerRequest request;
    m_steering.Update(m_anchorPoint, kAttackTiming, m_random, m_aimPoint, request);
    // Facing the goal uses speed type 1 whatever the kind of move, the same type the path attack
    // walks with.
    const int32_t type = request.Has(EFootSteerFlag_FaceGoal) ? 1 : request.m_moveKind;
    const float speed = m_character->GetSpeedOfType(type) / kTicksPerSecond;
    // Standing needs an explicit zero, or the step of the previous update would remain.
    m_step =
        request.m_moveKind == EFootMoveKind_Stand ? Vector4{0.0f, 0.0f, 0.0f, 0.0f} : request.m_direction.Scale3(speed);
    // Each flag is overwritten on every update, false included, so crouching or firing ends as
    // soon as the steering no longer asks for it.
    m_crouch = request.Has(EFootSteerFlag_Hold);
    m_crouchSecond = request.Has(EFootSteerFlag_Variant);
    m_strafe = request.Has(EFootSteerFlag_FaceGoal);
    m_fire = request.Has(EFootSteerFlag_Shoot);
    m_steeringFlag = request.Has(EFootSteerFlag_Engage);
    return 1;
}

// Both classes draw on the same node pool, so they share its room.
static const StaticRegistration s_registration{[] {
    RegisterNodeClass<CharacterPathAttackNode, EObjectPool_MissionNodesB>();
    RegisterNodeClass<CharacterAttackNode, EObjectPool_MissionNodesB>();
}};
