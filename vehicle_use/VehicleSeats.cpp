/*
 * Looks up where a seat lies on a vehicle's model. GetSeatOffset takes the definition from the
 * vehicle, GetSeatPoint turns the seat type into a node through GetSeatPointNode, then asks the
 * definition for that node's frame. Nothing is cached, so each call queries the model again.
 */
#include "vehicle_use/VehicleSeats.h"

#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"

namespace
{
constexpr uint16_t kPointKind = 3;
} // namespace

int32_t SeatAnimationSet(const VehicleDefinition* definition)
{
    if (definition == nullptr)
        return 0;
    const int32_t layout = definition->GetLayoutId();
    switch (layout)
    {
    case 0:
    case 2:
    case 5:
        return 10;
    case 3:
        return 11;
    case 7:
    case 8:
    case 9:
        return 6;
    // Layout 6 lands here and so shares set 6 with layouts 7 to 9.
    default:
        return layout;
    }
}

int32_t GetSeatPointNode(int32_t seatType)
{
    switch (seatType)
    {
    case 0:
    case 8:
        return 10;
    case 1:
        return 11;
    case 2:
        return 54;
    case 3:
        return 55;
    case 6:
        return 56;
    case 7:
        return 57;
    default:
        return -1;
    }
}

Vector4 GetSeatPoint(int32_t seatType, const VehicleDefinition* definition)
{
    Vector4 point{0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t node = GetSeatPointNode(seatType);
    // A node of -1 must stop here, since the cast to uint16_t below would turn it into 65535.
    if (definition == nullptr || node < 0)
        return point;
    ModelLocatorQuery query;
    // Both the call's result and the query's own flag must agree before the position is used.
    if (definition->GetNthNodeFrame(kPointKind, uint16_t(node), query, 0) && query.m_found != 0)
        point = Vector4{query.m_position.x, query.m_position.y, query.m_position.z, 1.0f};
    return point;
}

Vector4 GetSeatOffset(int32_t seatType, const VehicleBody* vehicle)
{
    if (vehicle == nullptr)
        return Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    return GetSeatPoint(seatType, vehicle->GetDefinition());
}

int32_t GetVehicleDynamicsType(const VehicleBody* vehicle)
{
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    return definition != nullptr ? definition->GetDynamicsType() : 0;
}
