// The doors of a seated character: its own door, the empty front doors, the door commands and
// the model tests.
#include "vehicle_use/CarRideController.h"

#include "vehicle_use/RideBody.h"
#include "vehicle_use/RideClipEnd.h"
#include "characters/animation/CharacterClipPlay.h"
#include "core/app/seams/CharacterInterface.h"
#include "vehicle_use/RideCharacter.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/VehicleDoorCommands.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <span>

namespace
{
constexpr float kStep = 1.0f / 30.0f;
constexpr int32_t kUpperHandle = 1;
constexpr float kReachOpening = 0.5f;
constexpr float kForcedOpening = 0.8f;
constexpr float kCloseScale = 0.75f;
constexpr float kReachSlowdown = 1.05f;
constexpr float kLargestFade = 0.2f;
constexpr float kNoMotion = 0.00001f;
constexpr float kFrontDoorTime = 0.4f;
constexpr float kFrontDoorTimeJustSeated = 0.6f;
constexpr float kDrawDoorTime = 0.6f;
constexpr int32_t kBreakCommand = 38;
constexpr int32_t kNeverSwingsCommand = 35;
constexpr int32_t kNeverDetachesCommand = 36;
constexpr int32_t kSeatTestA = 39;
constexpr int32_t kSeatTestB = 40;
constexpr int32_t kSeatSlots = 8;
constexpr const char* kSpecialEntryModels[] = {"courier"};
constexpr size_t kModelNameLength = 32;
constexpr uint16_t kLoopingFlag = 0x0002;
} // namespace

void CarRideController::CloseOwnDoor(bool force)
{
    if (m_body == nullptr || m_subMode == ECarRideSubMode_ClosingDoor)
        return;
    VehicleBody* const vehicle = m_body->m_currentVehicle;
    if (m_doorNode == 0 || vehicle == nullptr)
    {
        m_doorOpening = 0.0f;
        return;
    }
    const int32_t state = GetDoorPartState(*vehicle, m_doorNode);
    if (state == EDoorPartState_Gone)
        return;
    float opening = ReadDoorOpening(*vehicle, m_doorNode);
    if (force && opening == 0.0f)
        opening = kForcedOpening;
    m_doorOpening = opening;
    if (state != EDoorPartState_None && state != EDoorPartState_Intact && state != EDoorPartState_Swinging)
        return;
    if (opening >= kReachOpening)
    {
        // The hand reaches for the door first; the door swings shut when the reach ends.
        PlayUpperBody(kReachForDoorAnimation, false, 1.0f, 0.0f);
        m_subMode = ECarRideSubMode_ClosingDoor;
        const float time = (opening - kReachOpening) * 2.0f;
        SendDoorSwing(*vehicle, m_doorNode, 0.0f, time, opening, kForcedOpening);
        m_doorClosing = true;
        m_doorTimer.Start(time + kStep);
        return;
    }
    const float time = opening * kCloseScale;
    if (time > kNoMotion)
    {
        SendDoorSwing(*vehicle, m_doorNode, 0.0f, time, opening, 0.0f);
        m_doorClosing = true;
        m_doorTimer.Start(time + kStep);
    }
    m_subMode = ECarRideSubMode_None;
}

void CarRideController::EndDoorClose()
{
    RideBody& b = *m_body;
    VehicleBody* const vehicle = b.m_currentVehicle;
    const AnimHandle& upper = b.m_clipHandles[kUpperHandle].m_handle;
    const bool finished = !upper.IsValid() || HasRideClipEnded(upper);
    if (!finished)
        return;
    if (m_upperBodyForward && vehicle != nullptr)
    {
        float opening = ReadDoorOpening(*vehicle, m_doorNode);
        if (opening == 0.0f)
            opening = kForcedOpening;
        const float t = opening * kCloseScale;
        if (upper.IsValid() && b.m_animationPlayer != nullptr)
            b.m_animationPlayer->FadeOutAndRelease(b.m_clipHandles[kUpperHandle].m_handle, std::max(t, kLargestFade));
        b.m_clipHandles[kUpperHandle].m_handle.Clear();
        b.m_clipHandles[kUpperHandle].m_animation = RideBody::kReleasedAnimation;
        SendDoorSwing(*vehicle, m_doorNode, 0.0f, t * kReachSlowdown, opening, 0.0f);
        m_doorClosing = true;
        m_doorTimer.Start(t * kReachSlowdown + kStep);
    }
    else
    {
        m_doorTimer.Clear();
        m_doorClosing = false;
        FadeOutUpperLayer();
    }
    m_subMode = ECarRideSubMode_None;
}

void CarRideController::CloseFrontDoors(bool justSeated)
{
    RideBody& b = *m_body;
    VehicleBody* const vehicle = b.m_currentVehicle;
    if (vehicle == nullptr)
        return;
    const int32_t wheelSeat = 0;
    int32_t skipA = justSeated ? b.m_seatType : -1;
    const int32_t skipB = b.m_seatType == wheelSeat ? wheelSeat : -1;
    if (!justSeated && (b.m_seatType == wheelSeat || b.m_seatType == 1) &&
        (m_subMode == ECarRideSubMode_None || m_subMode == ECarRideSubMode_IdleFidget) &&
        (m_rider == nullptr || !m_rider->IsSeatRegistered(vehicle, wheelSeat)))
    {
        CloseOwnDoor(false);
        skipA = b.m_seatType;
    }
    const float motionTime = justSeated ? kFrontDoorTimeJustSeated : kFrontDoorTime;
    for (const int32_t position : {1, 2})
    {
        const int32_t seat = position == 1 ? 0 : 1;
        if (seat == skipA || seat == skipB)
            continue;
        if (m_rider != nullptr && m_rider->IsSeatRegistered(vehicle, seat))
            continue;
        if (!IsSeatFree(seat))
            continue;
        const int32_t door = SeatDoorNode(position);
        const int32_t state = GetDoorPartState(*vehicle, door);
        if (FindDoorPart(*vehicle, door) < 0 ||
            (state != EDoorPartState_None && state != EDoorPartState_Intact && state != EDoorPartState_Swinging))
            continue;
        float values[4] = {};
        const float opening = ReadDoorOpening(*vehicle, door, values);
        if (opening == 0.0f)
            continue;
        if (values[2] > motionTime || values[1] != 0.0f || values[3] != 0.0f)
            SendDoorSwing(*vehicle, door, 0.0f, motionTime, opening, 0.0f);
    }
}

bool CarRideController::IsSeatFree(int32_t seatType) const
{
    const VehicleBody* const vehicle = m_body != nullptr ? m_body->m_currentVehicle : nullptr;
    if (vehicle == nullptr)
        return true;
    if (seatType == 0)
        return vehicle->GetOccupantAtWheel() == nullptr;
    CharacterInterface* passengers[6] = {};
    const int32_t count = vehicle->GetPassengers(std::span<CharacterInterface*>(passengers), 6);
    for (int32_t i = 0; i < count && i < 6; ++i)
        if (passengers[i] != nullptr && passengers[i]->GetSeatType() == seatType)
            return false;
    return m_rider == nullptr || !m_rider->IsSeatRegistered(const_cast<VehicleBody*>(vehicle), seatType);
}

void CarRideController::SendDoorBreakCommand(bool useDoorNode)
{
    VehicleBody* const vehicle = m_body != nullptr ? m_body->m_currentVehicle : nullptr;
    if (vehicle == nullptr || !m_doorCommandPending)
        return;
    const int32_t position = m_body->m_seatPosition;
    const int32_t part = useDoorNode ? SeatDoorNode(position) : (position >= 1 && position <= 2 ? 4 : 5);
    SendDoorCommand(*vehicle, kBreakCommand, part, 2);
    m_doorCommandPending = false;
}

void CarRideController::ClearDoorFlags()
{
    VehicleBody* const vehicle = m_body != nullptr ? m_body->m_currentVehicle : nullptr;
    if (vehicle == nullptr)
        return;
    SendDoorCommand(*vehicle, kNeverSwingsCommand, m_doorNode, 0);
    SendDoorCommand(*vehicle, kNeverDetachesCommand, m_doorNode, 0);
}

void CarRideController::PrepareDoorForDraw()
{
    VehicleBody* const vehicle = m_body != nullptr ? m_body->m_currentVehicle : nullptr;
    const int32_t door = m_body != nullptr ? SeatDoorNode(m_body->m_seatPosition) : 0;
    if (vehicle == nullptr || door == 0 || FindDoorPart(*vehicle, door) < 0)
        return;
    const int32_t state = GetDoorPartState(*vehicle, door);
    if (state == EDoorPartState_None || state == EDoorPartState_Intact)
    {
        SendDoorCommand(*vehicle, kNeverSwingsCommand, door, 1);
        SendDoorCommand(*vehicle, kNeverDetachesCommand, door, 1);
    }
    else if (state == EDoorPartState_Swinging)
    {
        const float opening = ReadDoorOpening(*vehicle, door);
        SendDoorCommand(*vehicle, kNeverDetachesCommand, door, 1);
        SendDoorSwing(*vehicle, door, 0.0f, kDrawDoorTime, opening, 0.0f);
    }
}

bool CarRideController::IsSpecialEntryModel(const VehicleBody* vehicle)
{
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    if (definition == nullptr)
        return false;
    char name[kModelNameLength + 1] = {};
    GetVehicleModelName(definition->GetModelId(), name, kModelNameLength);
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* special : kSpecialEntryModels)
        if (std::strncmp(name, special, kModelNameLength) == 0)
            return true;
    return false;
}

bool CarRideController::AreAllSeatsBlocked(VehicleBody* vehicle, bool testA, bool testB)
{
    if (vehicle == nullptr)
        return false;
    for (int32_t slot = 0; slot < kSeatSlots; ++slot)
    {
        if (!HasSeatNode(slot, vehicle))
            continue;
        for (const auto& [asked, kind] : {std::pair{testA, kSeatTestA}, std::pair{testB, kSeatTestB}})
        {
            if (!asked)
                continue;
            VehicleMessage message;
            message.m_kind = kind;
            message.SetWord(1, uint32_t(slot));
            vehicle->HandleMessage(message);
            if (message.GetWord(2) == 0)
                return false;
        }
    }
    return true;
}
