/*
 * Answers questions about a vehicle's seats from constant tables and the vehicle's definition:
 * which door serves a seat, whether it stands open or has room to swing, and where a character
 * stands to use it. The stand point is worked out in vehicle space and carried into the world by
 * one matrix, which has to be the same for both steps. Cars take their point from the body width
 * and a layout offset, while motorbikes are first stood upright in the calculation. Nothing is
 * kept between calls.
 */
#include "vehicle_use/SeatDoors.h"

#include "vehicle_use/VehicleSeats.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
constexpr uint16_t kPartKind = 1;
constexpr uint16_t kPointKind = 3;
constexpr int32_t kLayoutRows = 14;
constexpr int32_t kRearSeatsLayout = 4;
constexpr int32_t kFirstRearSeat = 6;
/// How far beyond the model's side a character stands to use a car's seat.
constexpr float kSideStep = 0.41f * 1.001f;
/// A motorbike lies on its side when its across axis rises more than sin 20°.
constexpr float kLyingSine = 0.342f;
constexpr int32_t kLyingBalanceState = 2;
constexpr float kDoorSwingFirst = 0.8f;
constexpr float kDoorSwingSecond = 0.65f;

// Offsets from the seat point, indexed by side: side 0 goes towards +x and side 1 towards -x, as
// with 1.1 and -1.017 for set 1's closed doors.
struct LayoutOffsets
{
    Vector4 m_closed[2];
    Vector4 m_open[2];
};

constexpr Vector4 P(float x, float y, float z)
{
    return Vector4{x, y, z, 0.0f};
}
constexpr Vector4 kZero = P(0.0f, 0.0f, 0.0f);

/// By seat animation set 0-13 and side: the closed-door and the open-door offsets.
constexpr LayoutOffsets kLayoutOffsets[kLayoutRows] = {
    {},
    {{P(1.1f, -0.572f, -0.658f), P(-1.017f, -0.574f, -0.71f)}, {P(1.012f, -0.386f, -0.389f), P(-1.017f, -0.386f, -0.536f)}},
    {},
    {},
    {{P(1.589f, -1.734f, 0.08f), P(-1.589f, -1.733f, 0.08f)}, {P(1.589f, -1.738f, 0.08f), P(-1.589f, -1.736f, 0.08f)}},
    {},
    {{P(0.863f, -0.542f, -0.16f), P(-0.863f, -0.542f, -0.16f)}, {kZero, kZero}},
    {},
    {},
    {},
    {{P(1.1f, -0.572f, -0.658f), P(-1.017f, -0.574f, -0.71f)}, {P(1.012f, -0.572f, -0.388f), P(-1.017f, -0.574f, -0.537f)}},
    {{P(1.268f, -1.141f, -0.5f), P(-1.17f, -1.138f, -0.425f)}, {P(1.135f, -1.14f, -0.205f), P(-1.138f, -1.138f, 0.205f)}},
    {{P(0.863f, -0.58f, -0.319f), P(-0.863f, -0.58f, -0.319f)}, {kZero, kZero}},
    {{P(0.863f, -0.536f, -0.571f), P(-0.863f, -0.536f, -0.571f)}, {kZero, kZero}},
};
/// Set 4's rear seats (6 and up), whatever the door.
constexpr Vector4 kRearOffset{0.727f, -1.401f, -3.781f, 0.0f};

// Written for seat type 0; the other seat types mirror x. The first lying offset is for the side
// the motorbike has fallen on and reaches out to 1.809 instead of 0.863, the second for the raised
// side.
struct MotorbikeOffsets
{
    Vector4 m_upright;
    Vector4 m_lyingFirst;
    Vector4 m_lyingSecond;
    float m_lyingExtraX;
};
constexpr MotorbikeOffsets kMotorbikeOffsets[] = {
    {kZero, kZero, kZero, 0.0f},
    {P(0.863f, -0.945f, 0.11f), P(1.809f, -0.945f, 0.11f), P(0.863f, -0.945f, 0.11f), 0.15f},
    {P(0.863f, -0.871f, 0.11f), P(1.809f, -0.871f, 0.11f), P(0.863f, -0.871f, 0.11f), 0.11f},
    {P(0.863f, -1.021f, 0.11f), P(1.809f, -1.021f, 0.11f), P(0.863f, -1.021f, 0.11f), 0.14f},
};

// The count says how many of the four value rows the model fills. A seat type at or past it gets
// the unlisted values, so seat 1 of a one-row model does not read the zeros that pad the array.
struct EntryValuesRow
{
    const char* m_name;
    int32_t m_count;
    float m_values[4][4];
};
constexpr EntryValuesRow kEntryValues[] = {
    {"", 1, {{1.0f, 1.0f, 1.0f, 1.0f}}},
    {"antillivo3", 1, {{1.0f, 1.0f, 1.0f, 1.0f}}},
    {"trailrunner",
     4,
     {{0.7f, 0.0f, 1.0f, 0.393f}, {0.7f, 0.0f, 1.0f, 0.393f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}},
};
constexpr float kUnlistedEntryValues[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kNoVehicleEntryValues[4] = {0.0f, 0.0f, 1.0f, 1.0f};

const VehicleDefinition* DefinitionOf(const VehicleBody* vehicle)
{
    return vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
}

Matrix44 MatrixOf(const VehicleBody& vehicle, const Matrix44* matrix)
{
    if (matrix != nullptr)
        return *matrix;
    Matrix44 own;
    vehicle.GetMatrix(own);
    return own;
}

bool IsMotorbike(const VehicleDefinition& definition)
{
    return definition.GetDynamicsType() == EVehicleObjectType_MotorbikeDynamics;
}

Vector4 Point(const Vector4& v)
{
    return Vector4{v.x, v.y, v.z, 1.0f};
}

/// The approach point of a motorbike's seat, by the upright or the lying rule.
Vector4 MotorbikeApproachPoint(int32_t seatType, const VehicleBody& vehicle, const VehicleDefinition& definition,
                               const Matrix44& m)
{
    // Seat type 0's point serves both sides, because the side is expressed by mirroring the
    // offset's x below.
    const Vector4 seat = GetSeatPoint(0, &definition);
    const MotorbikeOffsets& row = kMotorbikeOffsets[MotorbikeOffsetIndex(SeatAnimationSet(&definition))];
    const VehicleDynamics* const dynamics = vehicle.GetDynamics();
    // Both conditions are needed: a motorbike leaning past 20° in another balance state still uses
    // the upright offset.
    const bool lying = dynamics != nullptr && dynamics->GetBalanceState() == kLyingBalanceState &&
                       std::fabs(m.m_rows[0].y) > kLyingSine;
    Vector4 offset = row.m_upright;
    // The across axis points down when its y is negative, so the +x side is then the low one. With
    // y = -0.9, seat type 0 compares true with true and takes the first offset, while seat type 1
    // takes the second. With y = +0.9 the two swap.
    if (lying)
        offset = (m.m_rows[0].y < 0.0f) == (seatType == 0) ? row.m_lyingFirst : row.m_lyingSecond;
    if (seatType != 0)
        offset.x = -offset.x;
    Matrix44 inverse;
    inverse.AssignAffineInverse(m);
    // A point on the vehicle's own up axis at the height of the offset seat; the motorbike is
    // turned upright about it.
    const Vector4 pivot = m.TransformPoint(Vector4{0.0f, seat.y + offset.y, 0.0f, 1.0f});
    // The vehicle's frame stood upright about its forward axis.
    const Vector4 forward = m.m_rows[2];
    // World up crossed with forward gives a level across axis. When forward is nearly vertical the
    // product almost vanishes and could not be normalised, so a fixed axis stands in.
    Vector4 across = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(forward);
    if (across.Dot3(across) < 0.0001f)
        across = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    else
        across.SetNormalised3();
    Matrix44 upright = Matrix44::Identity();
    upright.m_rows[0] = Vector4{across.x, across.y, across.z, 0.0f};
    const Vector4 up = forward.Cross(across);
    upright.m_rows[1] = Vector4{up.x, up.y, up.z, 0.0f};
    upright.m_rows[2] = Vector4{forward.x, forward.y, forward.z, 0.0f};
    upright.m_rows[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    // Row vectors apply the left matrix first: the inverse takes a world direction into the
    // vehicle's frame, and the upright frame brings it back out without the roll. The translation
    // is cleared because only the rotation is wanted.
    Matrix44 turn = Matrix44::Multiply(inverse, upright);
    turn.m_rows[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    const Vector4 fromPivot = m.m_rows[3].Subtract(pivot);
    const Vector4 turned = turn.TransformDirection(Vector4{fromPivot.x, fromPivot.y, fromPivot.z, 0.0f});
    // Where the vehicle's origin would be had it been rolled upright about the pivot.
    const Vector4 origin = pivot.Add3(turned);
    Vector4 along = seat.Add3(offset);
    if (lying)
        along.x += row.m_lyingExtraX;
    const Vector4 world = origin.Add3(upright.m_rows[0].Scale3(along.x))
                              .Add3(upright.m_rows[1].Scale3(along.y))
                              .Add3(upright.m_rows[2].Scale3(along.z));
    // Back to vehicle space through the leaning matrix, so that a caller who multiplies by that
    // same matrix gets the upright world point again.
    return inverse.TransformPoint(Point(world));
}
} // namespace

int32_t GetSeatDoorNode(int32_t seatType)
{
    switch (seatType)
    {
    case 0:
        return 31;
    case 1:
        return 32;
    case 2:
    case 6:
        return 54;
    case 3:
    case 7:
        return 55;
    case 4:
        return 56;
    case 5:
        return 57;
    default:
        return 0;
    }
}

int32_t SeatLayoutRow(int32_t seatAnimationSet)
{
    return seatAnimationSet >= 0 && seatAnimationSet < kLayoutRows ? seatAnimationSet : 0;
}

int32_t MotorbikeOffsetIndex(int32_t seatAnimationSet)
{
    switch (seatAnimationSet)
    {
    case 6:
        return 1;
    case 13:
        return 2;
    case 12:
        return 3;
    default:
        return 0;
    }
}

Vector4 SeatLayoutOffset(int32_t seatType, const VehicleDefinition* definition, int32_t doorSelector)
{
    if (definition == nullptr)
        return Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t set = SeatAnimationSet(definition);
    int32_t side = 0;
    if (set == kRearSeatsLayout)
    {
        // The rear offset is already a full position in vehicle space, so the seat point is not
        // added.
        if (seatType >= kFirstRearSeat)
            return Point(kRearOffset);
        side = seatType == 1 || seatType == 3 ? 1 : 0;
    }
    else
        side = seatType == 0 || seatType == 1 ? seatType : 0;
    const LayoutOffsets& row = kLayoutOffsets[SeatLayoutRow(set)];
    // Selector 1 picks the closed-door offsets and every other value the open ones. For set 1,
    // seat type 1 and a closed door, the result is the seat point plus (-1.017, -0.574, -0.71).
    const Vector4& offset = doorSelector == 1 ? row.m_closed[side] : row.m_open[side];
    return Point(offset.Add3(GetSeatPoint(seatType, definition)));
}

Vector4 GetSeatPointInFrame(const Matrix44& frame, int32_t seatType, const VehicleDefinition* definition)
{
    const Vector4 point =
        seatType < 0 || definition == nullptr ? Vector4{0.0f, 0.0f, 0.0f, 1.0f} : GetSeatPoint(seatType, definition);
    return frame.TransformPoint(point);
}

Vector4 GetSideReferencePoint(int32_t side, const VehicleBody* vehicle)
{
    Vector4 point{0.0f, 0.0f, 0.0f, 1.0f};
    const VehicleDefinition* const definition = DefinitionOf(vehicle);
    if (definition == nullptr || (side != 0 && side != 1))
        return point;
    ModelLocatorQuery query;
    if (definition->GetNthNodeFrame(kPointKind, uint16_t(60 + side), query, 0) && query.m_found != 0)
        point = Point(query.m_position);
    return point;
}

bool HasSeatNode(int32_t seatType, const VehicleBody* vehicle)
{
    const VehicleDefinition* const definition = DefinitionOf(vehicle);
    if (definition == nullptr || seatType < -1)
        return false;
    ModelLocatorQuery query;
    if (seatType == -1)
        return (definition->GetNthNodeFrame(kPointKind, 51, query, 0) && query.m_found != 0) ||
               (definition->GetNthNodeFrame(kPointKind, 51, query, 1) && query.m_found != 0);
    const int32_t node = GetSeatPointNode(seatType);
    // The sign is tested before the cast, which would otherwise turn a negative node into a large
    // valid-looking id.
    return node >= 0 && definition->FindNode(kPointKind, uint16_t(node)) >= 0;
}

float GetVehicleHeading(const VehicleBody* vehicle)
{
    return vehicle != nullptr ? vehicle->GetHeading() : 0.0f;
}

const float* GetModelEntryValuesOfName(int32_t seatType, const char* name)
{
    const char* const key = name == nullptr || std::strcmp(name, "unknown") == 0 ? "" : name;
    for (const EntryValuesRow& row : kEntryValues)
    {
        if (std::strcmp(row.m_name, key) != 0)
            continue;
        // For trailrunner, seat type 1 reads the row that begins with 0.7, while seat type 4 lies
        // past its four rows and gets all ones.
        return seatType >= 0 && seatType < row.m_count ? row.m_values[seatType] : kUnlistedEntryValues;
    }
    return kUnlistedEntryValues;
}

const float* GetModelEntryValues(int32_t seatType, const VehicleBody* vehicle)
{
    const VehicleDefinition* const definition = DefinitionOf(vehicle);
    if (definition == nullptr)
        return kNoVehicleEntryValues;
    char name[32] = {};
    GetVehicleModelName(definition->GetModelId(), name, sizeof name);
    // The returned pointer leads into the constant tables and not into the local name buffer, so
    // it stays valid after the return and must not be freed.
    return GetModelEntryValuesOfName(seatType, name);
}

float GetVehicleEntryExtra(const VehicleBody* /*vehicle*/)
{
    return 0.0f;
}

bool IsSeatDoorOpen(int32_t seatType, VehicleBody* vehicle, int32_t& outDoorNode, float& outAngle, float angleLimit)
{
    // Both outputs are written before the early return, so a model without the door reports open
    // with the node looked up and an angle of 0.
    outDoorNode = GetSeatDoorNode(seatType);
    outAngle = 0.0f;
    const VehicleDefinition* const definition = DefinitionOf(vehicle);
    if (definition == nullptr || definition->FindNode(kPartKind, uint16_t(outDoorNode)) < 0)
        return true;
    bool gone = false;
    outAngle = vehicle->GetDoorAngle(definition->FindPartIndex(kPartKind, uint16_t(outDoorNode)), outDoorNode, gone,
                                     nullptr);
    // The sign of the angle is ignored, and an angle exactly at the limit still counts as closed.
    return gone || std::fabs(outAngle) > angleLimit;
}

bool CanOpenSeatDoor(int32_t seatType, bool requireNode, VehicleBody* vehicle)
{
    if (seatType < 0 || vehicle == nullptr || (seatType != 0 && seatType != 1))
        return false;
    const int32_t door = seatType == 0 ? 31 : 32;
    const VehicleDefinition* const definition = vehicle->GetDefinition();
    if (requireNode && (definition == nullptr || definition->FindNode(kPartKind, uint16_t(door)) < 0))
        return false;
    // Both swing amounts have to be unobstructed; a door that clears one and not the other is
    // refused.
    return !vehicle->IsDoorBlocked(door, kDoorSwingFirst) && !vehicle->IsDoorBlocked(door, kDoorSwingSecond);
}

Vector4 SeatApproachPoint(int32_t seatType, const VehicleBody* vehicle, const Matrix44* matrix, int32_t doorSelector)
{
    const VehicleDefinition* const definition = DefinitionOf(vehicle);
    if (vehicle == nullptr)
        return Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    // Only this branch uses the matrix; the point for other vehicles does not depend on how they
    // stand.
    if (definition != nullptr && IsMotorbike(*definition))
        return MotorbikeApproachPoint(seatType, *vehicle, *definition, MatrixOf(*vehicle, matrix));
    const Vector4 base = SeatLayoutOffset(seatType, definition, doorSelector);
    // Seat types outside 0-5 keep the layout point as it is. The others keep just its z, with x
    // and y worked out below.
    if (seatType < 0 || seatType > 5)
        return base;
    const float halfWidth = 0.5f * vehicle->GetDimensions().x;
    // Even seat types stand on the +x side and odd ones on the -x side. A body 1.8 wide gives 0.9
    // + 0.41041, so seat type 0 stands at x = 1.31041 and seat type 1 at -1.31041.
    const float x = (seatType % 2 == 0 ? 1.0f : -1.0f) * (halfWidth + kSideStep);
    // The rest height is taken downwards from the vehicle's origin; without a definition the point
    // stays level with it.
    const float y = definition != nullptr ? -definition->GetRestHeight(true) : 0.0f;
    return Vector4{x, y, base.z, 1.0f};
}

Vector4 SeatApproachPointInWorld(int32_t seatType, const VehicleBody* vehicle, const Matrix44* matrix,
                                 int32_t doorSelector)
{
    if (vehicle == nullptr)
        return Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    // One copy of the matrix is used for both the point and its transform. For a lying motorbike,
    // two different matrices would not cancel out and the point would land in the wrong place.
    const Matrix44 m = MatrixOf(*vehicle, matrix);
    return m.TransformPoint(SeatApproachPoint(seatType, vehicle, &m, doorSelector));
}

Vector4 SeatWorldPoint(int32_t seatType, int32_t doorSelector, const VehicleBody* vehicle)
{
    return SeatApproachPointInWorld(seatType, vehicle, nullptr, doorSelector);
}
