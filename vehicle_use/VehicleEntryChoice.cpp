/*
 * Chooses the vehicle and seat type a character can use from where it stands. The nearest
 * enterable vehicle is taken, the character's place around it gives the seat type, and then
 * occupancy, door and approach can each turn the choice down. The approach test casts rays from
 * the seat to its approach point and hands the spot it settles on to a standing test. Motorbikes
 * and cars part ways after the occupancy check, and a tipped car is decided before a seat is
 * worked out.
 */
#include "vehicle_use/VehicleEntryChoice.h"

#include "core/app/seams/CharacterInterface.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/CollisionQuadtreeRay.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/queries/CylinderQuery.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/seams/SimulationSeams.h"

#include <array>
#include <cmath>
#include <span>

namespace
{
constexpr uint16_t kPartKind = 1;
// The up axis at 0.5 is a tilt of 60°.
constexpr float kTippedUp = 0.5f;
// Compared with a squared length: for a unit forward axis it is reached about 0.18° from vertical.
constexpr float kVerticalForward = 0.00001f;
constexpr float kWedgeMargin = 0.00001f;
constexpr float kSinQuarter = 0.70710677f;
constexpr float kCosQuarter = 0.70710677f;
/// A motorbike the character already handles on foot is taken up to lying past 135°.
constexpr float kUpAtLeast = -0.70710677f;
constexpr int32_t kMaxOccupants = 6;
constexpr uint32_t kApproachMask = 0x1FB;
constexpr float kStrictRaise = 0.1f;
constexpr float kStrictTargetRaise = 0.4f;
/// Ground counts as standing ground up to 45°.
constexpr float kFlatEnough = 0.70710677f;
// The square of 0.6, so that distances are compared without a root.
constexpr float kNearHitSquared = 0.36f;
constexpr float kRunOn = 0.4f;
constexpr float kStandHeight = 0.65f;
constexpr float kStandRadius = 0.4f;
constexpr float kStandCentreAbove = 1.05f;
constexpr int32_t kStandContacts = 16;
constexpr int32_t kLayoutWithRearEntry = 4;

bool HasPartNode(const VehicleBody& vehicle, int32_t id)
{
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    return definition != nullptr && definition->FindNode(kPartKind, uint16_t(id)) >= 0;
}

/// Whether one of the vehicle's occupants sits at the seat type.
bool IsSeatTaken(const VehicleBody& vehicle, int32_t seatType)
{
    std::array<CharacterInterface*, kMaxOccupants> occupants{};
    int32_t count = 0;
    if (CharacterInterface* const wheel = vehicle.GetOccupantAtWheel())
        occupants[size_t(count++)] = wheel;
    count += vehicle.GetPassengers(std::span<CharacterInterface*>(occupants).subspan(size_t(count)),
                                   kMaxOccupants - count);
    // The null test passes over slots left unfilled, and the second bound keeps the loop inside
    // the array whatever count the passengers bring.
    for (int32_t i = 0; i < count && i < kMaxOccupants; ++i)
        if (occupants[size_t(i)] != nullptr && occupants[size_t(i)]->GetSeatType() == seatType)
            return true;
    return false;
}

bool IsEngagedOnFoot(const CharacterInterface& character, const VehicleBody* vehicle)
{
    return character.GetCurrentVehicle() == nullptr && character.GetLinkedVehicle() == vehicle;
}

PhysicsBody* OwnBody(const VehicleBody& vehicle)
{
    const VehicleDynamics* const dynamics = vehicle.GetDynamics();
    return dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
}

/// The nearest hit of the segment from `from` to `to` that does not see `ignore`.
bool CastSegment(PhysicsWorld& world, const Vector4& from, const Vector4& to, PhysicsBody* ignore, RayCastResult& hit)
{
    const Vector4 d = to.Subtract(from);
    const float length = Vector4{d.x, d.y, d.z, 0.0f}.Length3();
    // Reset before the length test, so the result is in a defined state even when a segment
    // without length returns early and avoids the division.
    ResetRayCastResult(hit, length);
    if (!(length > 0.0f))
        return false;
    const Vector4 direction{d.x / length, d.y / length, d.z / length, 0.0f};
    const RayDescriptor ray{ignore, from, direction, length, kApproachMask};
    world.RayCast(ray, hit, 1, 0.0f, nullptr, nullptr, 4);
    return hit.m_status == EQuadtreeRayStatus_Hit;
}

bool IsFlatStaticGround(const RayCastResult& hit)
{
    return hit.m_body == nullptr && hit.m_normal.y >= kFlatEnough;
}

// A distance greater than the segment's length runs on past `to`, which the approach test relies
// on; a segment without length gives `from`.
Vector4 PointAlong(const Vector4& from, const Vector4& to, float distance)
{
    const Vector4 d = to.Subtract(from);
    const float length = Vector4{d.x, d.y, d.z, 0.0f}.Length3();
    const float t = length > 0.0f ? distance / length : 0.0f;
    return Vector4{from.x + d.x * t, from.y + d.y * t, from.z + d.z * t, 1.0f};
}

float DistanceSquared(const Vector4& a, const Vector4& b)
{
    const Vector4 d = a.Subtract(b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
} // namespace

// Gives 0 or 1 for the two sides, 6 or 7 for the same sides behind a car, and -1 where no seat is
// offered. With forward along +z, a character at x = +2 from the vehicle gets 0 and one at x = -2
// gets 1.
int32_t SeatTypeFromPlace(const Vector4& characterPosition, const VehicleBody& vehicle, bool car, bool allowRear)
{
    Matrix44 matrix;
    vehicle.GetMatrix(matrix);
    const Vector4 f = matrix.m_rows[2];
    const Vector4 position = matrix.m_rows[3];
    const Vector4 side{-f.z, 0.0f, f.x, 0.0f};
    int32_t seatType = position.Subtract(characterPosition).Dot3(side) < 0.0f ? 1 : 0;
    // With forward close to vertical this product nearly vanishes and can't be normalised, so the
    // wedges below can't be placed. A car then offers nothing, while a motorbike keeps the side
    // found above.
    Vector4 across = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(f);
    if (!(across.Dot3(across) > kVerticalForward))
        return car ? -1 : seatType;
    across.SetNormalised3();
    const Vector4 offset = characterPosition.Subtract(position);
    const float px = offset.Dot3(across);
    const float pz = offset.Dot3(Vector4{f.x, f.y, f.z, 0.0f});
    const float w = vehicle.GetWidth();
    const float l = vehicle.GetLength();
    // Both tests hold inside a 90° wedge that opens forward with its edges through the front
    // corners. For a width of 2 and a length of 4, a character at px 0, pz 3 gives 1.41 in both
    // and is refused; at px 3, pz 3 the second gives -0.71, so the side seat stands.
    if ((px + 0.5f * w) * kSinQuarter + (pz - 0.5f * l) * kCosQuarter > kWedgeMargin &&
        -(px - 0.5f * w) * kCosQuarter + (pz - 0.5f * l) * kSinQuarter > kWedgeMargin)
        return -1;
    // The mirrored wedge behind the vehicle. Motorbikes skip it, so someone behind one still gets
    // a side.
    if (car && (px + 0.5f * w) * kSinQuarter - (pz + 0.5f * l) * kCosQuarter > kWedgeMargin &&
        -(px - 0.5f * w) * kCosQuarter - (pz + 0.5f * l) * kSinQuarter > kWedgeMargin)
    {
        if (!allowRear)
            return -1;
        seatType = seatType == 0 ? 6 : 7;
    }
    return seatType;
}

VehicleEntryChoice FindVehicleToEnter(const CharacterInterface* character, bool checkSeats, bool refuseOccupiedWheel,
                                      bool allowRear, bool refuseTipped)
{
    VehicleEntryChoice none;
    AllVehiclesProvider* const provider = GetVehicleProvider();
    if (character == nullptr || provider == nullptr)
        return none;
    VehicleBody* const vehicle = provider->FindNearestEnterable(character, provider->GetEntryReach(), kEntryMaxSpeed);
    if (vehicle == nullptr || vehicle->GetDefinition() == nullptr)
        return none;
    const bool car = GetVehicleDynamicsType(vehicle) != EVehicleObjectType_MotorbikeDynamics;
    const bool layout4 = vehicle->GetDefinition()->GetLayoutId() == kLayoutWithRearEntry;
    if ((vehicle->GetCondition() != 0 && vehicle->GetDamageLevel(true) >= 1.0f) || vehicle->IsDisabled())
        return none;
    Matrix44 matrix;
    vehicle->GetMatrix(matrix);
    // A car tipped past 60° is accepted with seat type 0 before any seat, door or approach check,
    // unless the caller refuses tipped cars.
    if (car && matrix.m_rows[1].y < kTippedUp)
        return refuseTipped ? none : VehicleEntryChoice{vehicle, 0};
    // A layout-4 vehicle allows the rear whatever the caller asks.
    const int32_t seatType = SeatTypeFromPlace(character->GetPositionValue(), *vehicle, car, allowRear || layout4);
    if (seatType < 0)
        return none;
    // An occupied seat type 0 still passes unless the caller refuses it; the other seat types are
    // refused whenever they are taken.
    if (checkSeats && IsSeatTaken(*vehicle, seatType) && (seatType != 0 || refuseOccupiedWheel))
        return none;
    if (!car)
    {
        if (!CheckSeatApproachClear(character, vehicle, seatType, true))
            return none;
        if (!IsEngagedOnFoot(*character, vehicle) || matrix.m_rows[1].y >= kUpAtLeast)
            return VehicleEntryChoice{vehicle, seatType};
        return none;
    }
    const int32_t door = GetSeatDoorNode(seatType);
    if (!HasPartNode(*vehicle, door))
    {
        // Seat type 6 needs no door here: node 59 stands in for it, and neither door nor approach
        // is checked.
        if (layout4 && seatType == 6 && HasPartNode(*vehicle, 59))
            return VehicleEntryChoice{vehicle, seatType};
        return none;
    }
    // Rear seat types are accepted only through the branch above, so one that does have a door
    // node ends here.
    if (seatType >= 6)
        return none;
    if (CanOpenSeatDoor(seatType, false, vehicle) && CheckSeatApproachClear(character, vehicle, seatType, false) &&
        !IsEngagedOnFoot(*character, vehicle))
        return VehicleEntryChoice{vehicle, seatType};
    return none;
}

// Tests the way from the seat to its approach point, then room to stand. A free first ray needs
// only the standing test at the approach point; a blocked one is judged by what it hit, or in
// strict mode by a second, raised ray.
bool CheckSeatApproachClear(const CharacterInterface* character, VehicleBody* vehicle, int32_t seatType, bool strict)
{
    if (vehicle == nullptr || seatType < 0)
        return false;
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    Matrix44 matrix;
    vehicle->GetMatrix(matrix);
    const Vector4 w = SeatApproachPointInWorld(seatType, vehicle, &matrix, 1);
    const Vector4 s = matrix.TransformPoint(GetSeatOffset(seatType, vehicle));
    if (world == nullptr)
        return IsStandingPointClear(w, character, vehicle);
    PhysicsBody* const own = OwnBody(*vehicle);
    RayCastResult first;
    if (!CastSegment(*world, s, w, own, first))
        return IsStandingPointClear(w, character, vehicle);
    if (strict)
    {
        RayCastResult raised;
        // The far end is raised more than the near one, so the second ray climbs over low
        // obstacles. It must be free all the way, and the standing test still uses the unraised
        // point.
        const Vector4 from{s.x, s.y + kStrictRaise, s.z, 1.0f};
        const Vector4 to{w.x, w.y + kStrictTargetRaise, w.z, 1.0f};
        return !CastSegment(*world, from, to, own, raised) && IsStandingPointClear(w, character, vehicle);
    }
    const Vector4 h1 = PointAlong(s, w, first.m_distance);
    // Ground that rises into the ray can be stood on where it was hit, if that is near enough to
    // the target: 0.5 short gives 0.25 and passes, 0.7 short gives 0.49 and fails.
    if (IsFlatStaticGround(first))
        return DistanceSquared(h1, w) <= kNearHitSquared && IsStandingPointClear(h1, character, vehicle);
    const float whole = Vector4{w.x - s.x, w.y - s.y, w.z - s.z, 0.0f}.Length3();
    if (!(whole > first.m_distance))
        return false;
    // The second ray starts at the first hit and ends 0.4 past the target. With the target 2 away
    // and a hit at 1.5, it covers the 0.9 from 1.5 to 2.4. If it is free, the character stands at
    // the first hit.
    const Vector4 beyond = PointAlong(s, w, whole + kRunOn);
    RayCastResult second;
    if (!CastSegment(*world, h1, beyond, own, second))
        return IsStandingPointClear(h1, character, vehicle);
    const Vector4 h2 = PointAlong(h1, beyond, second.m_distance);
    // The vehicle itself stops the run-on ray harmlessly, and so does the body its articulation
    // hangs from (the tractor of a trailer).
    const PhysicsBody* const root = own != nullptr ? GetArticulationRoot(own) : nullptr;
    const bool ownOrRoot = second.m_body != nullptr && (second.m_body == own || second.m_body == root);
    if (IsFlatStaticGround(second) || ownOrRoot)
        return IsStandingPointClear(h2, character, vehicle);
    // Any other obstacle is accepted only when the ray got within 0.6 of the target; the ground
    // and vehicle cases above have no such limit.
    return DistanceSquared(h2, w) < kNearHitSquared && IsStandingPointClear(h2, character, vehicle);
}

// The character and the vehicle are only checked for null, and that comes first: without them the
// answer is false even when there is no physics world, which otherwise counts as clear.
bool IsStandingPointClear(const Vector4& point, const CharacterInterface* character, const VehicleBody* vehicle)
{
    if (character == nullptr || vehicle == nullptr)
        return false;
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    if (world == nullptr)
        return true;
    QueryContact contacts[kStandContacts] = {};
    const CylinderQuery query{Vector4{point.x, point.y + kStandCentreAbove, point.z, 1.0f}, kStandHeight, kStandRadius,
                              contacts, kStandContacts};
    CylinderQueryResult found{};
    world->TestCylinderCached(query, found, nullptr, nullptr);
    for (int32_t i = 0; i < found.m_count && i < kStandContacts; ++i)
    {
        const QueryContact& contact = found.m_contacts[i];
        if (contact.m_staticItem != nullptr)
            return false;
        // A contact with neither a static item nor a body blocks only when its surface is 45° or
        // steeper, so gentle ground under the feet passes. Touching a body doesn't block here.
        if (contact.m_body == nullptr && !(contact.m_normal.y > kFlatEnough))
            return false;
    }
    return true;
}
