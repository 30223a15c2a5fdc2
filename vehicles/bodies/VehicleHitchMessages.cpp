/*
 * Wraps a bare message kind in a VehicleMessage and hands it straight to the vehicle.
 */
#include "vehicles/bodies/VehicleHitchMessages.h"

#include "vehicles/bodies/VehicleBody.h"

int32_t AskVehicle(VehicleBody& vehicle, int32_t kind)
{
    VehicleMessage message;
    message.m_kind = kind;
    message.SetWord(1, 0);
    vehicle.HandleMessage(message);
    // Only the low byte counts, so a word of 0x0100 answers 0.
    return static_cast<int32_t>(message.GetWord(1) & 0xFFu);
}

void TellVehicle(VehicleBody& vehicle, int32_t kind)
{
    VehicleMessage message;
    message.m_kind = kind;
    vehicle.HandleMessage(message);
}
