/*
 * Resolves a door node to a part of the vehicle and sends door and cue commands as vehicle
 * messages. The readers look the part up first and answer for a missing door themselves. The door
 * senders put the node id in word 1 unchecked and leave the rest to the vehicle's message handler.
 */
#include "vehicle_use/VehicleDoorCommands.h"

#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleMessage.h"
#include "vehicles/bodies/VehiclePartRecord.h"

#include <cmath>

namespace
{
constexpr uint16_t kPartKind = 1;
constexpr int32_t kSwingMessage = 6;
} // namespace

int32_t FindDoorPart(const VehicleBody& vehicle, int32_t doorNode)
{
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    // The sign test comes before the cast to 16 bits, since -1 would otherwise be looked up as
    // node 65535.
    if (definition == nullptr || doorNode <= 0 || definition->FindNode(kPartKind, uint16_t(doorNode)) < 0)
        return -1;
    return definition->FindPartIndex(kPartKind, uint16_t(doorNode));
}

int32_t GetDoorPartState(VehicleBody& vehicle, int32_t doorNode)
{
    const int32_t part = FindDoorPart(vehicle, doorNode);
    if (part < 0)
        return EDoorPartState_None;
    const auto* const record = static_cast<const VehiclePartRecord*>(vehicle.GetPart(part));
    // A part that has no record counts as intact; only a missing part gives None.
    return record != nullptr ? int32_t(record->m_state) : EDoorPartState_Intact;
}

float ReadDoorOpening(VehicleBody& vehicle, int32_t doorNode, float* swingValues)
{
    // Cleared before the lookup so that a caller still reads zeros when the door is missing; the
    // array must hold four floats.
    if (swingValues != nullptr)
        for (int32_t i = 0; i < 4; ++i)
            swingValues[i] = 0.0f;
    const int32_t part = FindDoorPart(vehicle, doorNode);
    if (part < 0)
        return 0.0f;
    bool gone = false;
    // The sign of the angle is dropped, so doors hinged on either side read alike.
    return std::fabs(vehicle.GetDoorAngle(part, doorNode, gone, swingValues));
}

void SendDoorSwing(VehicleBody& vehicle, int32_t doorNode, float delay, float duration, float from, float to,
                   int32_t flags)
{
    VehicleMessage message;
    message.m_kind = kSwingMessage;
    message.SetWord(1, uint32_t(doorNode));
    message.SetFloat(2, delay);
    message.SetFloat(3, duration);
    message.SetFloat(4, from);
    message.SetFloat(5, to);
    message.SetWord(6, uint32_t(flags));
    vehicle.HandleMessage(message);
}

void SendDoorCommand(VehicleBody& vehicle, int32_t kind, int32_t doorNode, int32_t value)
{
    VehicleMessage message;
    message.m_kind = kind;
    message.SetWord(1, uint32_t(doorNode));
    message.SetWord(2, uint32_t(value));
    vehicle.HandleMessage(message);
}

void SendVehicleCue(VehicleBody& vehicle, int32_t kind)
{
    VehicleMessage message;
    message.m_kind = kind;
    vehicle.HandleMessage(message);
}
