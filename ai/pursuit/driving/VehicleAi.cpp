/*
 * Drives one controlled vehicle from a pursuit order. Update picks the path by the record's kind:
 * proxy, flying unit or character. For a character, a road route yields goals, the goals yield a
 * local path, and a carrot point runs along that path for the vehicle to steer after. The plan,
 * follow and drive flags gate parts of this, while searches already under way advance on each pass
 * that gets that far. Initialise must come first, since it creates the goal planner and the
 * follower. When vehicle and carrot drift apart, Resync starts the carrot afresh.
 */
#include "ai/pursuit/driving/VehicleAi.h"

#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/population/traffic/TrafficRouteFollower.h"
#include "ai/pursuit/driving/DrivingTuning.h"
#include "ai/pursuit/driving/PoliceWaypoint.h"
#include "ai/pursuit/driving/VehicleAiAngles.h"
#include "ai/pursuit/navigation/NavigationSeed.h"
#include "ai/pursuit/navigation/RoadPlanner.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace
{
// Squared distance, so the vehicle may move about 1.7 units before its cell is looked up again.
constexpr float kOwnCellDriftSq = 2.88f;
constexpr uint8_t kAnyClass = NavCell::kAnyClass;
// The low five bits all set: a road class mask with this value excludes all roads.
constexpr uint8_t kClassMaskAllExcluded = 31;
constexpr uint32_t kTrafficRouteLanes = 5;
} // namespace

VehicleAi::VehicleAi() = default;

VehicleAi::~VehicleAi()
{
    ReleaseSearches();
}

bool VehicleAi::IsNegotiatorName(const char* name)
{
    static constexpr char kName[] = "negotiator";
    if (name == nullptr)
        return false;
    // Compared over at most 17 characters, so the whole name has to match.
    for (size_t i = 0; i < 17; ++i)
    {
        // Past the end of the constant a terminator is expected, so "negotiator2" fails at its
        // eleventh character while "Negotiator" matches after lowering. The cast to unsigned char
        // keeps tolower defined for negative characters.
        const char expected = i < sizeof(kName) ? kName[i] : '\0';
        const char given = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        if (given != expected)
            return false;
        if (given == '\0')
            return true;
    }
    return true;
}

void VehicleAi::Initialise(AiControlRecord* record, const VehicleAiShared& shared)
{
    m_record = record;
    m_shared = shared;
    m_inverseMass = kLightInverseMass;
    VehicleBody* const vehicle = record != nullptr ? record->GetCharacterVehicle() : nullptr;
    // The real mass is used only when the character sits in a vehicle with a body of positive
    // mass; otherwise the light default stands, which also avoids dividing by zero.
    if (record != nullptr && record->m_character != nullptr && vehicle != nullptr)
        if (const PhysicsBody* const body = vehicle->GetPhysicsBody())
            m_inverseMass = body->GetMass() > 0.0f ? 1.0f / body->GetMass() : kLightInverseMass;
    m_road.Bind(shared.m_roadPlanner, shared.m_roadNodes);
    m_goalPlanner.emplace(shared.m_avoidGrid, shared.m_cellNodes, NextNavigationSeed());
    m_follower.emplace(shared.m_followGrid, shared.m_cellNodes);

    // Comes after the shared pointers are stored, because finding the own cell needs the avoid
    // grid.
    ReadVehicleState();
    m_follower->m_forceForwardStart = kForcedStart;
}

void VehicleAi::ReadVehicleState()
{
    VehicleAiPose pose;
    if (ReadPose(pose))
    {
        // The carrot starts on the vehicle itself. Its speed is kept without a sign, so a
        // reversing vehicle also gives a positive value.
        m_carrot.m_x = pose.m_position.x;
        m_carrot.m_z = pose.m_position.z;
        m_carrot.m_velocityX = pose.m_velocity.x;
        m_carrot.m_velocityZ = pose.m_velocity.z;
        m_carrot.m_speed = std::fabs(pose.m_speed);
        m_carrot.m_heading = pose.m_heading;
        m_carrot.m_forwardX = pose.m_forward.x;
        m_carrot.m_forwardZ = pose.m_forward.z;
        if (m_shared.m_avoidGrid != nullptr)
            m_ownCell = m_shared.m_avoidGrid->Locate(pose.m_position, kAnyClass, pose.m_heading, m_slotHint);
    }
}

void VehicleAi::ReleaseSearches()
{
    // The searches are released before the paths they feed are emptied. The planner and follower
    // may not exist yet when this runs from the destructor.
    m_road.GetSearch().Release();
    if (m_goalPlanner)
        m_goalPlanner->GetSearch().Release();
    if (m_follower)
        m_follower->GetSearch().Release();
    m_road.Clear();
    m_goals.Clear();
    m_local.Clear();
}

bool VehicleAi::ReadPose(VehicleAiPose& pose) const
{
    if (m_record == nullptr)
        return false;
    // The record's kind decides whose movement is read. A character without a vehicle leaves this
    // null and the read fails, so callers must check the result before using the pose.
    const PositionedObject* object = nullptr;
    switch (m_record->m_kind)
    {
    case EAiControlKind_Character:
        object = m_record->GetCharacterVehicle();
        break;
    case EAiControlKind_Proxy:
        object = m_record->m_proxy;
        break;
    case EAiControlKind_Object:
        object = m_record->m_object;
        break;
    default:
        break;
    }
    if (object == nullptr)
        return false;
    pose.m_position = object->GetPositionValue();
    object->GetVelocity(pose.m_velocity);
    pose.m_velocity.w = 0.0f;
    const float planar = std::sqrt(pose.m_velocity.x * pose.m_velocity.x + pose.m_velocity.z * pose.m_velocity.z);
    // The size comes from the x and z velocity and the sign from the object. A velocity of 3 and 4
    // gives 5, or -5 when the object reports a negative speed.
    pose.m_speed = object->GetSpeed() < 0.0f ? -planar : planar;
    pose.m_heading = object->GetHeading();
    pose.m_forward = object->GetForward();
    // At a planar speed of 1 or less the direction of motion is too unsteady to use, so the
    // object's heading stands in. Heading 0 points along +z: a velocity along +x gives a quarter
    // turn.
    pose.m_motionHeading = planar > 1.0f ? std::atan2(pose.m_velocity.x, pose.m_velocity.z) : pose.m_heading;
    return true;
}

VehicleAiAim VehicleAi::Aim(const VehicleAiPose& pose) const
{
    VehicleAiAim aim;
    Vector4 lead{0.0f, 0.0f, 0.0f, 0.0f};
    if (m_target != nullptr)
    {
        Vector4 forward = m_target->GetForward();
        const Vector4 velocity = m_target->GetVelocity();
        // A target that moves backwards has its forward turned round, so the lead points where it
        // is going.
        if (forward.x * velocity.x + forward.z * velocity.z < 0.0f)
            forward = Vector4{-forward.x, 0.0f, -forward.z, 0.0f};
        const float speed = std::fabs(m_target->GetSpeed());
        // The lead is the target's speed along its direction. With the aim point 20 units off and
        // the target leaving at 10, the squared lead distance is 900 instead of 400.
        lead = Vector4{forward.x * speed, 0.0f, forward.z * speed, 0.0f};
    }
    const float dx = m_order.m_targetPoint.x - pose.m_position.x;
    const float dz = m_order.m_targetPoint.z - pose.m_position.z;
    aim.m_targetDistanceSq = dx * dx + dz * dz;
    // Within 0.1 units the direction to the point means nothing, so the bearing is taken as
    // straight ahead.
    aim.m_targetBearing = aim.m_targetDistanceSq < 0.01f ? 0.0f : HeadingLessBearing(pose.m_heading, dx, dz);
    const float lx = dx + lead.x;
    const float lz = dz + lead.z;
    aim.m_leadDistanceSq = lx * lx + lz * lz;
    return aim;
}

// Each flag allows one kind of work in this pass. Pulse reaches only the proxy path, and the work
// counters rise even when there is no record to drive.
void VehicleAi::Update(bool plan, bool follow, bool pulse, bool drive)
{
    m_lastWork = {plan, follow, pulse, drive};
    for (uint32_t i = 0; i < EWork_Count; ++i)
        m_workCounts[i] += m_lastWork[i] ? 1u : 0u;
    if (m_record == nullptr)
        return;
    if (m_record->m_kind == EAiControlKind_Proxy)
    {
        PoliceWaypoint* const proxy = dynamic_cast<PoliceWaypoint*>(m_record->m_proxy);
        VehicleAiPose pose;
        if (proxy != nullptr && ReadPose(pose))
            UpdateProxyKind(*proxy, pose, plan, pulse);
        return;
    }
    if (m_record->m_kind == EAiControlKind_Object)
    {
        PoliceUnit* const unit = dynamic_cast<PoliceUnit*>(m_record->m_object);
        VehicleAiPose pose;
        if (unit != nullptr && ReadPose(pose))
            UpdateFlyingKind(*unit, pose, plan);
        return;
    }
    if (m_record->m_kind != EAiControlKind_Character)
        return;
    // Runs down before the vehicle is checked, so it also passes while the character is on foot.
    if (m_record->m_countdown != 0)
        --m_record->m_countdown;
    VehicleBody* const vehicle = m_record->GetCharacterVehicle();
    VehicleAiPose pose;
    if (vehicle == nullptr || !ReadPose(pose))
        return;
    UpdateCharacterKind(*vehicle, pose, Aim(pose), plan, follow, drive);
}

int32_t VehicleAi::DetailLevel(const VehicleBody& vehicle) const
{
    // An unknown draw state counts as 3, the level UpdateCharacterKind treats as far.
    const int32_t state = static_cast<const VehiclePhysicsControl&>(vehicle).GetDrawState();
    return state >= 0 && state <= 3 ? state : 3;
}

RoadReplanRequest VehicleAi::ReplanRequest(const VehicleAiPose& pose) const
{
    RoadReplanRequest request;
    // Planning starts at the carrot, not at the vehicle, so a new route joins on to the path being
    // followed. The carrot has no height, so the vehicle's is used.
    request.m_start = Vector4{m_carrot.m_x, pose.m_position.y, m_carrot.m_z, 1.0f};
    request.m_forward = pose.m_forward;
    request.m_speed = pose.m_speed;
    request.m_target = m_order.m_targetPoint;
    request.m_hasTarget = m_target != nullptr;
    request.m_laneMode = m_record->m_trafficFollow != 0;
    request.m_facing = true;
    request.m_freshStart = m_goals.IsEmpty();
    request.m_noSharpTurns = m_negotiator;
    request.m_firstKindOnly = false;
    request.m_allRoadsExcluded = m_record->m_roadClassMask == kClassMaskAllExcluded;
    return request;
}

void VehicleAi::UpdateCharacterKind(VehicleBody& vehicle, const VehicleAiPose& pose, const VehicleAiAim& aim, bool plan,
                                    bool follow, bool drive)
{
    // The own cell feeds the goals and the follower, so the lookup is skipped when this pass does
    // no work.
    if (plan || follow || drive)
        UpdateOwnCell(pose);
    if (const VehicleDefinition* const definition = vehicle.GetDefinition())
    {
        // Room for 17 characters and a terminator, matching the length IsNegotiatorName compares.
        char name[18] = {};
        GetVehicleModelName(definition->GetModelId(), name, sizeof(name));
        m_negotiator = IsNegotiatorName(name);
    }
    m_far = DetailLevel(vehicle) == 3;

    // Road planning.
    const RoadReplanRequest request = ReplanRequest(pose);
    if (plan)
    {
        // Goals placed along a road path that no longer exists are dropped before the new plan.
        if (m_road.GetCount() == 0)
            m_goals.Clear();
        m_road.Replan(request);
    }
    TellRoadPlanner(m_negotiator, false);
    // Remembered before UpdateRoute: a request that was raised here and is down afterwards has
    // just been dealt with. The traffic route is therefore refilled once per request, not on every
    // pass.
    const bool routeUpdated = m_road.IsRequestRaised();
    m_road.UpdateRoute(request);
    if (m_record->m_trafficFollow != 0)
    {
        if (routeUpdated && !m_road.IsRequestRaised())
            FillTrafficRoute();
        // In traffic mode the follower does the driving. The carrot is held on the vehicle, so it
        // has not been left behind when normal driving resumes.
        m_carrot.m_x = pose.m_position.x;
        m_carrot.m_z = pose.m_position.z;
        return;
    }

    // Goals along the road path.
    const Vector4 targetPoint = m_order.m_targetPoint;
    const float targetHeading = m_target != nullptr ? m_target->GetHeading() : PursuitOrder::kNoHeading;
    const float targetSpeed = m_target != nullptr ? m_target->GetSpeed() : 0.0f;
    if (plan)
    {
        // Without goals the local path leads nowhere, so it goes too.
        if (m_goals.IsEmpty())
            m_local.Clear();
        GoalPlacement placement;
        placement.m_vehicleCell = m_ownCell;
        placement.m_carrot = Vector4{m_carrot.m_x, pose.m_position.y, m_carrot.m_z, 1.0f};
        placement.m_carrotHeading = m_carrot.m_heading;
        placement.m_carrotSpeed = m_carrot.m_speed;
        placement.m_target = targetPoint;
        placement.m_targetClass = m_order.m_cellClass;
        placement.m_targetHeading = targetHeading;
        placement.m_hasTarget = m_target != nullptr;
        placement.m_far = m_far;
        m_goalPlanner->PlaceGoals(placement, m_road, m_goals);
    }
    // Runs without the plan flag, so a search begun in one pass can continue in later ones.
    m_goalPlanner->RunGoalSearch(m_goals);
    m_follower->PredictObstacles();

    // Following.
    if (follow)
    {
        const float cx = m_carrot.m_x - pose.m_position.x;
        const float cz = m_carrot.m_z - pose.m_position.z;
        // The allowed gap grows with speed: at rest the limit is 25, or 5 units; at speed 10 it is
        // 340, or about 18 units.
        if (cx * cx + cz * cz > 31.5f * std::fabs(pose.m_speed) + 25.0f)
            Resync();
        FollowStep step;
        step.m_vehicleCell = m_ownCell;
        step.m_vehicle = &vehicle;
        step.m_targetVehicle = GetTargetVehicle();
        step.m_carrot = Vector4{m_carrot.m_x, pose.m_position.y, m_carrot.m_z, 1.0f};
        step.m_carrotHeading = m_carrot.m_heading;
        step.m_carrotSpeed = m_carrot.m_speed;
        const Vector4 targetVelocity = m_target != nullptr ? m_target->GetVelocity() : Vector4{};
        // The target point is moved ahead by a twelfth of the target's velocity, so a velocity of
        // 24 shifts it by 2 units.
        step.m_predictedTarget = Vector4{targetPoint.x + targetVelocity.x / 12.0f, targetPoint.y,
                                         targetPoint.z + targetVelocity.z / 12.0f, 1.0f};
        step.m_targetClass = m_order.m_cellClass;
        step.m_targetHeading = targetHeading;
        step.m_hasTarget = m_target != nullptr;
        step.m_noSharpTurns = m_negotiator;
        step.m_far = m_far;
        // A successful step refills the countdown. A far vehicle gets 1, so its next Resync drops
        // route and plans at once; a near one gets the full number of tries.
        if (m_follower->Advance(step, m_goals, m_local))
            m_resyncCountdown = m_far ? 1 : kResyncCountdown;
    }
    // The grid's speed is the reciprocal of the time factor: 0.1 gives 10. A factor that is not
    // positive gives 0 instead of a division by zero.
    if (m_shared.m_followGrid != nullptr)
        m_shared.m_followGrid->SetTargetSpeed(m_timeFactor > 0.0f ? 1.0f / m_timeFactor : 0.0f);
    if (m_follower->UpdateLocalPath(m_local, pose.m_position, m_order.m_cellClass, targetHeading, m_target != nullptr))
        m_resynchronising = 0;
    // Until UpdateLocalPath succeeds after a Resync, the local path is emptied on each pass, so
    // the carrot cannot run along a stale one.
    if (m_resynchronising != 0)
        m_local.Clear();

    // Carries Drive's result to ApplyAssist, and stays 0 in a pass that does not drive.
    float push = 0.0f;
    if (drive)
    {
        AdvanceCarrot(pose, targetPoint, targetHeading, targetSpeed, aim);
        push = Drive(vehicle, pose, aim);
    }
    if (m_record->m_thirdFactor > 0.0f)
        ApplyAssist(vehicle, pose, push);
}

void VehicleAi::TellRoadPlanner(bool noSharpTurns, bool firstKindOnly)
{
    RoadPlanner* const planner = m_shared.m_roadPlanner;
    if (planner == nullptr)
        return;
    // Copied again on each call because avoid targets can move. The planner comes from the shared
    // set, so this vehicle's mask and flags are written to it before its route is updated.
    for (uint32_t i = 0; i < m_avoidCount; ++i)
    {
        m_roadAvoid[i].m_position = m_avoid[i]->GetPosition();
        m_roadAvoid[i].m_strength = m_avoid[i]->m_strength;
        m_roadAvoid[i].m_rangeSquared = m_avoid[i]->m_rangeSq;
    }
    planner->SetAvoidList(m_roadAvoid.data(), m_avoidCount);
    planner->m_classMask = m_record->m_roadClassMask;
    planner->m_noSharpTurns = noSharpTurns ? 1 : 0;
    planner->m_firstKindOnly = firstKindOnly ? 1 : 0;
}

void VehicleAi::FillTrafficRoute()
{
    // The traffic follower drives the road path's next lanes: the turn into each span, then the
    // span's lane when it runs to its element's end. A path with no lane leaves its route as it was.
    TrafficRouteFollower* const follower = m_record->m_trafficAgent;
    if (follower == nullptr)
        return;
    RoadRoute route;
    uint32_t lanes = 0;
    for (uint32_t i = m_road.GetCursor(); i < m_road.GetCount() && lanes < kTrafficRouteLanes; ++i)
    {
        const RoadSpan& span = m_road.GetSpan(i);
        if (span.m_lane == nullptr || !span.ReachesEnd() || !route.HasRoomForLane())
            continue;
        // A turn is only taken between two lanes, so the route never ends on one.
        if (span.m_connection != nullptr && route.GetPieceCount() > 0 && route.HasRoomForConnection())
            route.AppendConnection(*span.m_connection);
        route.AppendLane(*span.m_lane, span.m_reversed != 0);
        ++lanes;
    }
    if (lanes == 0)
        return;
    // The route is replaced as a whole, and the follower then has to find its place on the new
    // one.
    follower->GetRoute() = route;
    follower->SyncToAgentPosition();
}

// Null unless the target is an entity, that entity is a character and the character is in a
// vehicle.
const PositionedObject* VehicleAi::GetTargetVehicle() const
{
    if (m_target == nullptr || m_target->m_kind != EAiTargetKind_Entity)
        return nullptr;
    const auto* const character = dynamic_cast<const CharacterInterface*>(m_target->m_entity);
    return character != nullptr ? character->GetCurrentVehicle() : nullptr;
}

void VehicleAi::UpdateOwnCell(const VehicleAiPose& pose)
{
    NavGrid* const grid = m_shared.m_avoidGrid;
    if (grid == nullptr)
        return;
    const float dx = pose.m_position.x - m_ownCell.m_x;
    const float dz = pose.m_position.z - m_ownCell.m_z;
    // A cell with a valid region is kept until the vehicle has moved far enough from it.
    if (m_ownCell.m_region >= 0 && dx * dx + dz * dz <= kOwnCellDriftSq)
        return;
    const NavCell old = m_ownCell;
    const NavCell found = grid->Locate(pose.m_position, kAnyClass, pose.m_heading, m_slotHint);
    // The new cell is taken as it is when its class is known, or when the old cell offers no class
    // or region to start from.
    if (found.m_class != kAnyClass || old.m_class == kAnyClass || old.m_region < 0)
        m_ownCell = found;
    else
    {
        // The ground class is not known here: a short search from the old cell decides.
        GoalPlanner::Search& search = m_goalPlanner->GetSearch();
        // Limited to 10 steps. If that does not reach the found cell, the best partial path is
        // used. The path's second cell is preferred, then its first, and the found cell is the
        // last resort.
        search.Start(old, found);
        search.Run(10);
        if (search.GetState() != ESearchState_Found)
            search.TakeBestPartial(false);
        const NavCell* first = search.First();
        if (first != nullptr)
        {
            const NavCell* next = search.Next();
            m_ownCell = next != nullptr ? *next : *first;
        }
        else
            m_ownCell = found;
        // This borrows the goal planner's own search, so it must be given back before the goals
        // need it.
        search.Release();
    }
    if (old.m_class == 0 && m_ownCell.m_class != 0)
        m_trailStarted = false;
}

void VehicleAi::Resync()
{
    VehicleAiPose pose;
    if (ReadPose(pose))
    {
        const float look = kDrivingTuning.m_lookAheadTime;
        // The carrot is set half a second of travel ahead: at a velocity of 20 it lands 10 units
        // in front of the vehicle.
        m_carrot.m_x = pose.m_position.x + pose.m_velocity.x * look;
        m_carrot.m_z = pose.m_position.z + pose.m_velocity.z * look;
        m_carrot.m_velocityX = pose.m_velocity.x;
        m_carrot.m_velocityZ = pose.m_velocity.z;
        m_carrot.m_speed = std::fabs(pose.m_speed);
        m_carrot.m_heading = pose.m_heading;
        m_carrot.m_startHeading = pose.m_heading;
        m_carrot.m_forwardX = pose.m_forward.x;
        m_carrot.m_forwardZ = pose.m_forward.z;
    }
    m_local.Clear();
    if (m_follower)
        m_follower->GetSearch().Release();
    // Stays set until UpdateLocalPath succeeds; the turn-around state is dropped because it
    // belonged to the old path.
    m_resynchronising = 1;
    m_turnAround = 0;
    m_turnAroundCount = 0;
    if (m_resyncCountdown > 0)
        --m_resyncCountdown;
    // Each Resync without a successful follow step in between uses up one try. At zero the route
    // and plans are thrown away as well, so the next planning starts from nothing.
    if (m_resyncCountdown == 0)
    {
        m_resyncCountdown = kResyncCountdown;
        ClearRoute();
        ClearPlans();
    }
}

void VehicleAi::SetOrder(const PursuitOrder& order)
{
    if (m_target == nullptr)
        return;
    VehicleAiPose pose;
    if (ReadPose(pose))
    {
        const float dx = pose.m_position.x - m_order.m_targetPoint.x;
        const float dy = pose.m_position.y - m_order.m_targetPoint.y;
        const float dz = pose.m_position.z - m_order.m_targetPoint.z;
        // Measured against the old order's point, so it must come before the order is replaced. A
        // vehicle within 1 unit has arrived, and the route that led there is spent.
        if (dx * dx + dy * dy + dz * dz < 1.0f)
            ClearRoute();
    }
    m_order = order;
    m_hasOrder = true;
    // Only ever set here, so a later order without the byte does not cancel a restart that is
    // still pending.
    if (order.m_newOrder != 0)
        m_newOrder = 1;
}

// Driving is switched off for any kind of record, but only a character's vehicle has controls to
// stop here.
void VehicleAi::Halt()
{
    m_drivingEnabled = false;
    if (m_record == nullptr || m_record->m_kind != EAiControlKind_Character)
        return;
    if (VehicleBody* const vehicle = m_record->GetCharacterVehicle())
        StopControls(*vehicle);
}

// The road route is left alone; ClearRoute handles that. The stored order keeps its values but no
// longer counts as given.
void VehicleAi::ClearPlans()
{
    if (m_goalPlanner)
        m_goalPlanner->GetSearch().Release();
    if (m_follower)
        m_follower->GetSearch().Release();
    m_goals.Clear();
    m_local.Clear();
    m_hasOrder = false;
    ++m_planResets;
}

void VehicleAi::ClearRoute()
{
    m_road.GetSearch().Release();
    m_road.Clear();
    ++m_routeResets;
}

Vector4 VehicleAi::GetPosition() const
{
    return m_record != nullptr ? m_record->GetPosition() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

// Negative in reverse, and 0 when there is nothing to read, so 0 does not prove that a vehicle is
// standing still.
float VehicleAi::GetSpeed() const
{
    VehicleAiPose pose;
    return ReadPose(pose) ? pose.m_speed : 0.0f;
}

float VehicleAi::GetHeading() const
{
    VehicleAiPose pose;
    return ReadPose(pose) ? pose.m_heading : 0.0f;
}

void VehicleAi::SetRouteSet(const Vector4* points, uint32_t count)
{
    // Kept for the owner; nothing in the driving reads it.
    m_shared.m_routeSet = points;
    m_shared.m_routeSetCount = count;
}

bool VehicleAi::AddAvoidTarget(AiTargetRef* target)
{
    // Refuses null and a full list, but does not look for duplicates: a target added twice takes
    // two slots.
    if (target == nullptr || m_avoidCount >= kAvoidCapacity)
        return false;
    m_avoid[m_avoidCount++] = target;
    return true;
}

void VehicleAi::RemoveAvoidTarget(AiTargetRef* target)
{
    // Removes all copies of the target and keeps the order of the rest. Only the first
    // m_avoidCount entries are live. The list holds plain pointers that TellRoadPlanner reads, so
    // a target must be removed before it is destroyed.
    const auto end = m_avoid.begin() + m_avoidCount;
    const auto kept = std::remove(m_avoid.begin(), end, target);
    m_avoidCount = static_cast<uint32_t>(kept - m_avoid.begin());
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<VehicleAi>(EWorldPool_VehicleAi);
    RegisterObjectType(&CreateInPool<VehicleAi, EWorldPool_VehicleAi>, EObjectType_VehicleAi);
}};
