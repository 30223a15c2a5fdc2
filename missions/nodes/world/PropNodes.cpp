/*
 * Pushes, hides, moves and animates props and gadgets, and drives trains along their track. The
 * impulse and hide nodes finish within OnStart. The move, animation and train nodes set up their
 * work in OnStart, report no outcome yet, and let OnUpdate report success once the goal is
 * reached. Their OnStart returns early if the node is already registered, so a repeated start does
 * not disturb a run in progress. Actors are checked by type id while properties are read, and one
 * of the wrong type is treated as missing.
 */
#include "missions/nodes/world/PropNodes.h"

#include "core/maths/Matrix44.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/entities/AnimatedPropInstance.h"
#include "missions/entities/GadgetInstance.h"
#include "missions/entities/PathInstance.h"
#include "missions/entities/TrackInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/world/WorldNodeSupport.h"
#include "physics/world/PhysicsBody.h"

namespace
{
// Reads an actor and casts it down only when its type id matches, since static_cast would accept
// the wrong type without a check. Each call must pass the id that belongs to Instance.
template <typename Instance>
Instance* ReadAs(const PropertyReader& reader, const char* key, uint32_t typeId)
{
    EntityInstance* const actor = ReadActor(reader, key);
    return actor != nullptr && actor->GetTypeId() == typeId ? static_cast<Instance*>(actor) : nullptr;
}

// PropMoveNode counts updates instead of measuring time, so its speed holds when OnUpdate runs 120
// times a second.
constexpr double kStepsPerSecond = 120.0;
} // namespace

void PropControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_prop = ReadAs<AnimatedPropInstance>(reader, "Prop", EEntityTypeId_AnimatedProp);
    Vector4 direction{0.0f, 0.0f, 0.0f, 0.0f};
    reader.Bind("Impact Direction Vector", EPropertyType_FPoint4, &direction, sizeof(direction));
    const float force = ReadScalar(reader, "Impact Force", 0.0f);
    // The direction is not normalised, so its length scales the force: (0, 0, 2) with a force of
    // 10 gives (0, 0, 20).
    m_impulse = Vector4{direction.x * force, direction.y * force, direction.z * force, direction.w * force};
}

void PropControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    PhysicsBody* const body = m_prop != nullptr ? m_prop->GetPhysicsBody() : nullptr;
    if (body != nullptr)
    {
        const Vector4 linear{m_impulse.x, m_impulse.y, m_impulse.z, 0.0f};
        body->ApplyImpulse(&linear, nullptr);
    }
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

PropHideNode::~PropHideNode()
{
    // Hiding lasts no longer than the node: its destruction shows the prop again, whatever the
    // activity was. The prop must therefore still exist at that point.
    if (m_prop != nullptr)
        m_prop->SetHidden(false);
}

void PropHideNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_prop = ReadAs<AnimatedPropInstance>(reader, "Prop", EEntityTypeId_AnimatedProp);
    m_activity = ReadEnum(reader, "Activity", 0);
}

void PropHideNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Activity 1 hides the prop; any other value shows it.
    if (m_prop != nullptr)
        m_prop->SetHidden(m_activity == 1);
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

void PropMoveNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_prop = ReadAs<AnimatedPropInstance>(reader, "Prop", EEntityTypeId_AnimatedProp);
    m_path = ReadAs<PathInstance>(reader, "Path", EEntityTypeId_Path);
    m_speed = ReadScalar(reader, "Speed", 0.0f);
}

void PropMoveNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (IsRegistered())
        return;
    // Without a prop or a path the outcome stays None, here and in OnUpdate, so the node does not
    // succeed.
    if (m_prop == nullptr || m_path == nullptr)
        return;
    const double length = double(m_path->GetTotalLength());
    // Without a speed or a length to cover the prop never gets anywhere: it stays and the node is done.
    if (!(m_speed > 0.0f) || !(length > 0.0))
    {
        m_step = 0.0;
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
        return;
    }
    // The move begins at the point of the path nearest to the prop, not necessarily at the path's
    // start.
    m_start = double(m_path->FindNearestPoint(m_prop->GetPosition()).m_parameter);
    // The step is the fraction of the path covered per update. A speed of 6 on a path of length
    // 100 gives 6 / 12000 = 0.0005, so the full path takes 2000 updates, or about 16.7 seconds.
    m_step = double(m_speed) / (kStepsPerSecond * length);
    m_steps = 0;
}

int32_t PropMoveNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (m_prop == nullptr || m_path == nullptr || m_step <= 0.0)
        return 1;
    ++m_steps;
    const double t = GetParameter();
    // On arrival the prop is not moved again; it keeps the pose of the update before.
    if (t >= 1.0)
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
        return 1;
    }
    const RoadFrame frame = m_path->GetFrameAt(float(t));
    Matrix44 matrix = Matrix44::Identity();
    // Rows 0 to 2 hold the side, up and forward axes and row 3 the position, so the prop turns
    // with the path as it moves.
    matrix.m_rows[0] = frame.m_side;
    matrix.m_rows[1] = frame.m_up;
    matrix.m_rows[2] = frame.m_forward;
    matrix.m_rows[3] = m_path->GetPositionAt(float(t));
    m_prop->Move(matrix);
    return 1;
}

void AnimationControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    EntityInstance* const actor = ReadActor(reader, "Actor");
    // Later casts rely on this filter: an actor that is not a gadget is taken to be an animated
    // prop.
    const bool animates = actor != nullptr && (actor->GetTypeId() == EEntityTypeId_AnimatedProp ||
                                               actor->GetTypeId() == EEntityTypeId_Gadget);
    m_actor = animates ? actor : nullptr;
    m_activity = ReadEnum(reader, "Activity", 0);
    m_direction = ReadEnum(reader, "Direction", 0);
    m_speed = ReadScalar(reader, "Speed", 0.0f);
}

bool AnimationControlNode::IsAnimating() const
{
    // The actor must not be null; OnUpdate tests it before calling.
    if (m_actor->GetTypeId() == EEntityTypeId_Gadget)
        return static_cast<GadgetInstance*>(m_actor)->IsAnimating();
    return static_cast<AnimatedPropInstance*>(m_actor)->IsAnimating();
}

void AnimationControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (IsRegistered() || m_actor == nullptr)
        return;
    const bool forward = m_direction != 1;
    // Exactly one of the two pointers is set, so the else branches below can use prop without a
    // test.
    auto* const gadget = m_actor->GetTypeId() == EEntityTypeId_Gadget ? static_cast<GadgetInstance*>(m_actor) : nullptr;
    auto* const prop = gadget == nullptr ? static_cast<AnimatedPropInstance*>(m_actor) : nullptr;
    if (m_activity == 1)
    {
        if (gadget != nullptr)
            gadget->StartAnimation(m_speed, forward);
        else
            prop->StartAnimation(m_speed, forward);
        // A started animation leaves the outcome at None, and OnUpdate reports success when it has
        // ended. Any activity other than 1 stops the animation and finishes at once.
        return;
    }
    if (gadget != nullptr)
        gadget->StopAnimation();
    else
        prop->StopAnimation();
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

int32_t AnimationControlNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (m_actor != nullptr && !IsAnimating())
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
    }
    // This node only watches an animation that runs by itself, so it returns kCheckInterval where
    // the prop and train move nodes return 1.
    return kCheckInterval;
}

void TrainMoveNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_train = ReadAs<TrackInstance>(reader, "Train", EEntityTypeId_Track);
    m_topSpeed = ReadScalar(reader, "Top Speed", 0.0f);
    m_target = ReadScalar(reader, "Target Position", 0.0f);
}

void TrainMoveNode::OnStart(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (IsRegistered())
        return;
    // Cleared for each new run, because OnStop uses it to tell an interrupted run from a finished
    // one.
    m_arrived = false;
    if (m_train == nullptr)
        return;
    m_train->SetSpeed(m_topSpeed);
    m_train->SetTarget(m_target);
}

int32_t TrainMoveNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // The comparison is exact: the train's parameter must take the very value of the target, not
    // merely come close.
    if (m_train != nullptr && m_train->GetMotion().m_parameter == m_target)
    {
        // Marks the target as already put back to 0, so that OnStop does not overwrite one set for
        // the train since then.
        m_arrived = true;
        m_train->SetTarget(0.0f);
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
    }
    return 1;
}

void TrainMoveNode::OnStop()
{
    // A run stopped before arrival still has its target on the train, so it is put back to 0 here.
    if (m_train != nullptr && !m_arrived)
        m_train->SetTarget(0.0f);
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<PropControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<PropHideNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<PropMoveNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<AnimationControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<TrainMoveNode, EObjectPool_MissionNodesA>();
}};
