#pragma once

#include "vehicles/bodies/VehicleMessage.h"

#include <cstdint>
#include <cstring>

class VehicleBody;

/// The message kinds of the coupling protocol between a tower and the vehicle it tows.
enum EVehicleHitchMessage : int32_t
{
    /// Word 1: 1 from a trailer.
    EVehicleHitchMessage_IsTrailer = 1,
    /// Word 1: 1 from a tractor.
    EVehicleHitchMessage_IsTractor = 2,
    /// A tower lets go; a trailer has its tractor let go.
    EVehicleHitchMessage_Release = 3,
    /// Words 1-2: the coupled partner (tractor and trailer only).
    EVehicleHitchMessage_Partner = 5,
    /// Word 1: whether the vehicle can be towed (its model has a hitch node); special bodies 0.
    EVehicleHitchMessage_CanBeTowed = 33,
    /// The vehicle may not take physics holds / may again.
    EVehicleHitchMessage_ForbidPhysics = 43,
    EVehicleHitchMessage_AllowPhysics = 44,
    /// Words 1-2: the coupled partner.
    EVehicleHitchMessage_Coupled = 47,
    /// The re-coupling delay ends at once.
    EVehicleHitchMessage_ClearDelay = 56,
};

/// A vehicle answered in words 1 and 2 of a message.
inline void SetMessageVehicle(VehicleMessage& message, VehicleBody* vehicle)
{
    uint32_t words[2] = {};
    static_assert(sizeof(vehicle) <= sizeof(words));
    std::memcpy(words, &vehicle, sizeof(vehicle));
    message.SetWord(1, words[0]);
    message.SetWord(2, words[1]);
}

inline VehicleBody* GetMessageVehicle(const VehicleMessage& message)
{
    const uint32_t words[2] = {message.GetWord(1), message.GetWord(2)};
    VehicleBody* vehicle = nullptr;
    std::memcpy(&vehicle, words, sizeof(vehicle));
    return vehicle;
}

/// Sends a question kind with the answer preset to 0 and answers word 1 (1, 2 and 33).
int32_t AskVehicle(VehicleBody& vehicle, int32_t kind);
/// Sends a kind with no payload.
void TellVehicle(VehicleBody& vehicle, int32_t kind);
