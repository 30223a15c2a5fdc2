/*
 * Turns script commands into calls on a VehicleBody. Simple switches become a message that carries
 * only a kind, part commands also fill numbered payload words, and the rest call the body's
 * operations directly. Nothing is remembered here, so the vehicle holds all resulting state.
 */
#include "vehicles/bodies/VehicleCommands.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleMessage.h"

namespace
{
constexpr int32_t kMessageSwing = 6;
constexpr int32_t kMessageBulletproofOn = 39;
constexpr int32_t kMessageBulletproofOff = 40;
constexpr int32_t kMessageSettle = 53;
constexpr int32_t kMessageShadowSwitchOn = 58;
constexpr int32_t kMessageShadowSwitchOff = 59;

void Send(VehicleBody& vehicle, int32_t kind)
{
    VehicleMessage message;
    message.m_kind = kind;
    vehicle.HandleMessage(message);
}
} // namespace

void SetVehicleControlMode(VehicleBody& vehicle, int32_t mode)
{
    // Every mode but 2 lifts the suppression, so switching between two other modes has no effect
    // here.
    vehicle.SetControlsSuppressed(mode == kVehicleControlModeHeld);
}

void SetVehicleBulletproofGlass(VehicleBody& vehicle, bool on)
{
    Send(vehicle, on ? kMessageBulletproofOn : kMessageBulletproofOff);
}

void SetVehicleGroundShadowSwitch(VehicleBody& vehicle, bool on)
{
    Send(vehicle, on ? kMessageShadowSwitchOn : kMessageShadowSwitchOff);
}

void AddVehicleBodyFlags(VehicleBody& vehicle, uint32_t flags)
{
    // SetBodyFlags takes the whole set, so the present flags are merged in first to keep them.
    vehicle.SetBodyFlags(vehicle.GetBodyFlags() | flags);
}

void SetVehicleSirenLamps(VehicleBody& vehicle, bool on)
{
    for (const int32_t lamp : kVehicleSirenLamps)
        vehicle.SetLightsById(lamp, on, true);
}

void SetVehicleBurnsOutQuietly(VehicleBody& vehicle)
{
    Send(vehicle, kMessageBurnOutQuietly);
}

void SettleVehicle(VehicleBody& vehicle)
{
    Send(vehicle, kMessageSettle);
}

void SwingVehiclePart(VehicleBody& vehicle, int32_t part, float start, float end, float seconds)
{
    // Word 1 holds the part as an integer and words 2 to 5 hold floats; the order must match what
    // HandleMessage reads for kind 6.
    VehicleMessage message;
    message.m_kind = kMessageSwing;
    message.SetWord(1, uint32_t(part));
    message.SetFloat(2, 0.0f);
    // A negative or not-a-number time is sent as 0.
    message.SetFloat(3, seconds > 0.0f ? seconds : 0.0f);
    message.SetFloat(4, start);
    message.SetFloat(5, end);
    vehicle.HandleMessage(message);
}

void SetVehiclePartFlag(VehicleBody& vehicle, int32_t kind, int32_t part)
{
    VehicleMessage message;
    message.m_kind = kind;
    message.SetWord(1, uint32_t(part));
    // Word 2 carries the switch, and this command only ever sends it as on.
    message.SetWord(2, 1u);
    vehicle.HandleMessage(message);
}
