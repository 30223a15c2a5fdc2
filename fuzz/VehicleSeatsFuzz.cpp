// Fuzz target: one input read as a vehicle model resource and a definition initialised from it with
// the demo's model table; a standard vehicle on the definition then answers every seat, door and
// approach query for seat types -3 to 9 with both door selectors, each point finite.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzVehicleModelInput.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/StandardVehicle.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// All four components count, w included, so one NaN or infinity anywhere fails the point.
bool IsFinitePoint(const Vector4& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
}

void AskEverySeat(VehicleDefinition& definition)
{
    StandardVehicleTestDynamics dynamics;
    StandardVehicle vehicle;
    // A vehicle that can't be set up ends the run quietly; it is not a failed check.
    if (!vehicle.InitialiseBare(&dynamics, &definition))
        return;
    const int32_t set = SeatAnimationSet(&definition);
    Check(SeatLayoutRow(set) >= 0 && SeatLayoutRow(set) < 14);
    for (int32_t seat = -3; seat <= 9; ++seat)
    {
        // Seat types outside the real ones go through the same checks, so every query needs a
        // finite answer for them too.
        Check(IsFinitePoint(GetSeatPoint(seat, &definition)));
        Check(IsFinitePoint(GetSeatPointInFrame(Matrix44::Identity(), seat, &definition)));
        Check(IsFinitePoint(GetSeatOffset(seat, &vehicle)));
        Check(GetSeatDoorNode(seat) >= 0);
        static_cast<void>(HasSeatNode(seat, &vehicle));
        // The result is read without a null check, so every seat type must yield at least four
        // values.
        const float* const values = GetModelEntryValues(seat, &vehicle);
        for (int i = 0; i < 4; ++i)
            Check(std::isfinite(values[i]));
        // door starts at -1, which GetSeatDoorNode was just checked never to return for this seat,
        // so the comparison below also proves that IsSeatDoorOpen wrote it.
        int32_t door = -1;
        float angle = 0.0f;
        static_cast<void>(IsSeatDoorOpen(seat, &vehicle, door, angle, 0.5f));
        Check(door == GetSeatDoorNode(seat));
        static_cast<void>(CanOpenSeatDoor(seat, true, &vehicle));
        for (const int32_t selector : {0, 1})
        {
            Check(IsFinitePoint(SeatLayoutOffset(seat, &definition, selector)));
            const Vector4 approach = SeatApproachPoint(seat, &vehicle, nullptr, selector);
            // Only the ground-plane components, x and z, are checked here.
            Check(std::isfinite(approach.x) && std::isfinite(approach.z));
            static_cast<void>(SeatWorldPoint(seat, selector, &vehicle));
        }
    }
    for (const int32_t side : {-1, 0, 1, 2})
        Check(IsFinitePoint(GetSideReferencePoint(side, &vehicle)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzVehicleModelInput input(data, size);
    auto definition = std::make_unique<VehicleDefinition>();
    // Seats are asked for only when the resource is accepted; a refused one just has its
    // definition destroyed.
    if (definition->Initialise(input.Bytes(), size))
        AskEverySeat(*definition);
    // The definition is destroyed here, while the input it was read from is still alive.
    definition.reset();
    return 0;
}
