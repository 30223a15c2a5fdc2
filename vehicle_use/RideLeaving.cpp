/*
 * Takes a character out of its seat within one call, running through the seated and relinked
 * stages without waiting for a clip. The requested action 7 becomes the exit kind on the way,
 * unless a relinked character already has one set.
 */
#include "vehicle_use/RideLeaving.h"

#include "core/app/seams/CharacterInterface.h"
#include "vehicle_use/RideBody.h"
#include "vehicle_use/RideCharacter.h"

void LeaveSeatForGood(RideBody& b, CharacterInterface& character, RideCharacter* rider, VehicleBody* vehicle,
                      bool minusTwoIsUnset)
{
    // Evaluated afresh at both stages. An exit kind that is already set suppresses events 2 and 3,
    // while event 5 is told regardless.
    const auto isUnset = [&b, minusTwoIsUnset] {
        return b.m_exitKind == -1 || (minusTwoIsUnset && b.m_exitKind == -2);
    };
    b.m_requestedVehicleAction = 7;
    if (b.m_state == ECharacterState_Seated)
    {
        if (isUnset())
            character.NotifyListeners(2, b.m_seatType, 0);
        if (rider != nullptr && b.m_linkedVehicle != vehicle)
        {
            if (b.m_linkedVehicle != nullptr)
                rider->UnlinkFromVehicle(true);
            rider->LinkToVehicle(vehicle, -2);
        }
        b.m_state = ECharacterState_Relinked;
        b.m_exitPath.m_vehicleUp = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
        b.m_exitPath.m_spare = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    // Deliberately not an else: a seated character was made relinked just above and passes through
    // here in the same call.
    if (b.m_state == ECharacterState_Relinked)
    {
        if (isUnset())
        {
            b.m_exitKind = b.m_requestedVehicleAction;
            b.m_requestedVehicleAction = -2;
            character.NotifyListeners(3, b.m_seatType, 0);
        }
        b.m_state = ECharacterState_GettingOut;
    }
    else
    {
        b.m_exitKind = b.m_requestedVehicleAction;
        b.m_requestedVehicleAction = -2;
    }
    if (rider != nullptr)
        rider->LetGoOfLookAt();
    b.m_reloadRequest = b.m_holsterRequest = b.m_fireRequest = b.m_aimRequest = false;
    b.m_heldWeapon.Clear();
    b.m_clipVariant = 0;
    b.m_weaponLocatorKey = 0;
    character.NotifyListeners(5, b.m_seatType, 0);
    // Reset after event 5, so its listeners still find the exit kind, seat class and seat
    // position.
    b.m_exitKind = -2;
    b.m_seatClass = 0;
    b.m_seatPosition = 0;
}
