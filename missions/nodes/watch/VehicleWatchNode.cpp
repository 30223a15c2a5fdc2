/*
 * Compares one aspect of a vehicle with the node's settings and reports whether the condition
 * holds. ReadProperties fixes the settings; each Evaluate then picks the vehicle through
 * WatchedVehicle and hands it to Holds, which switches on m_watchOver. The vehicle is looked up
 * again every time, so the answer follows the player from one vehicle to another. An unlisted
 * selector is false, as is a missing vehicle, service or body that the chosen test needs.
 */
#include "missions/nodes/watch/VehicleWatchNode.h"

#include "core/registry/ServiceTable.h"
#include "missions/files/PropertyReader.h"
#include "missions/nodes/watch/WatchNodeSupport.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/seams/SimulationSeams.h"

void VehicleWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    // The flags must be read first, because the player bit in m_watchFlags decides whether
    // "Vehicle" is bound at all.
    ReadWatchFlags(reader);
    // With bit 4 the player's vehicle is watched and "Vehicle" is not read.
    m_vehicle = nullptr;
    if ((m_watchFlags & kPlayerVehicleFlag) == 0 && !reader.BindActor("Vehicle", m_vehicle))
        m_vehicle = nullptr;
    if (!reader.BindEnum("WatchOver", m_watchOver))
        m_watchOver = 0;
    if (!reader.BindScalar("Value", m_value))
        m_value = 0.0f;
    if (!reader.BindEnum("Wheel Type", m_wheelType))
        m_wheelType = 0;
}

bool VehicleWatchNode::WheelTypeHolds(int32_t wheelType, const bool (&flags)[4])
{
    // With flags {true, false, true, false}, type 1 is false as wheels 1 and 3 fail, type 2 is
    // true, types 3 and 4 are true, and types 5 and 6 are false.
    switch (wheelType)
    {
    case 1:
        return flags[2] && flags[0] && flags[3] && flags[1];
    case 2:
        return flags[2] || flags[0] || flags[3] || flags[1];
    case 3:
        return flags[2];
    case 4:
        return flags[0];
    case 5:
        return flags[3];
    case 6:
        return flags[1];
    default:
        return false;
    }
}

bool VehicleWatchNode::IsModelMarked(const VehicleBody& vehicle)
{
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    const VehicleModelTable* const table = GetService<VehicleModelTable>(EVehicleService_ModelTable);
    const VehicleModelRecord* const record =
        definition != nullptr && table != nullptr ? table->FindModel(definition->GetModelId()) : nullptr;
    return record != nullptr && (record->m_flags & kMarkedModelFlag) != 0;
}

VehicleBody* VehicleWatchNode::WatchedVehicle() const
{
    return (m_watchFlags & kPlayerVehicleFlag) != 0 ? PlayerCurrentVehicle() : VehicleBodyOf(m_vehicle);
}

bool VehicleWatchNode::Evaluate()
{
    VehicleBody* const vehicle = WatchedVehicle();
    return vehicle != nullptr && Holds(*vehicle);
}

bool VehicleWatchNode::Holds(VehicleBody& vehicle) const
{
    switch (m_watchOver)
    {
    case EWatchOver_DamageAtLeast:
        // A wreck counts as full damage whatever GetDamage gives: at damage 0.6 and "Value" 0.9
        // the test fails until the vehicle is wrecked, when 1.0 >= 0.9 holds.
        return (vehicle.IsWrecked() ? 1.0f : vehicle.GetDamage()) >= m_value;
    case EWatchOver_Wrecked:
        return vehicle.IsWrecked();
    case EWatchOver_SpeedBelow:
        // "Value" is in miles per hour here: against 50, a speed of 22 gives about 49.2 and holds,
        // while 23 gives about 51.5 and does not. A standing vehicle holds for any positive
        // "Value".
        return vehicle.GetSpeed() * kMilesPerHourPerMetrePerSecond < m_value;
    case EWatchOver_FelonyAbove:
    {
        const PoliceResponse* const police = FindPoliceResponse();
        // The comparison is strict, so a felony equal to "Value" does not hold.
        return police != nullptr && police->GetFelony(&vehicle, 0) > m_value;
    }
    case EWatchOver_FirstWheelFlag:
    case EWatchOver_SecondWheelFlag:
    {
        // The first wheel flag is a flat tyre, the second a lost wheel.
        bool flags[4] = {};
        // All four flags are gathered before the wheel choice is applied, so both wheel conditions
        // share WheelTypeHolds.
        for (int32_t wheel = 0; wheel < 4; ++wheel)
            flags[wheel] =
                m_watchOver == EWatchOver_FirstWheelFlag ? vehicle.IsTyreFlat(wheel) : vehicle.IsWheelLost(wheel);
        return WheelTypeHolds(m_wheelType, flags);
    }
    case EWatchOver_Destroyed:
        return vehicle.GetCondition() == 3;
    case EWatchOver_MarkedModel:
        // The model record's mark alone: the row's other two tests (the vehicle's parts against a
        // freshly built one of its definition, and definition flags 0xF000) read data no vehicle
        // record here holds, so they never hold.
        return IsModelMarked(vehicle);
    case EWatchOver_OffTheGround:
    {
        const VehicleDynamics* const dynamics = vehicle.GetDynamics();
        if (dynamics == nullptr)
            return false;
        float ground[VehicleDynamics::kWheelSlots] = {};
        dynamics->GetWheelCompressions(ground);
        for (int32_t wheel = 0; wheel < 4; ++wheel)
        {
            // One wheel at or above the contact threshold is enough to count as grounded; all four
            // must be below it. The array has kWheelSlots entries for the callee to fill, but only
            // the first four are tested.
            if (ground[wheel] >= kGroundContact)
                return false;
        }
        return true;
    }
    case EWatchOver_BodySpeedAtLeast:
    {
        const PhysicsBody* const body = MainBodyOf(&vehicle);
        // Unlike EWatchOver_SpeedBelow, this uses the length of the body's velocity vector with no
        // miles-per-hour factor, so the same "Value" means a different speed in the two
        // conditions.
        return body != nullptr && body->GetLinearVelocity().Length3() >= m_value;
    }
    case EWatchOver_OnePassenger:
        // Only the returned count matters, and it must be exactly 1: an empty vehicle or one with
        // two passengers is false.
        return vehicle.GetPassengers({}, 0) == 1;
    default:
        return false;
    }
}
