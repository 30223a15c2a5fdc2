#include "vehicle_use/BikeRideController.h"

#include "characters/CharacterBody.h"
#include "core/app/CharacterInterface.h"
#include "vehicle_use/RideCharacter.h"
#include "vehicle_use/RideClipHold.h"

void BikeRideController::Attach(CharacterInterface* character, CharacterBody* body)
{
    m_character = character;
    m_rider = dynamic_cast<RideCharacter*>(character);
    m_body = body;
}

void BikeRideController::Update(float /*step*/)
{
    if (m_body == nullptr || m_body->GetRideMode() != ERideMode_Bike)
        return;
    HoldRideClip(*m_body, kSteerAnimation, kHeldPhase);
}

void BikeRideController::ReleaseClips()
{
    if (m_body != nullptr)
        ReleaseRideClip(*m_body, kSteerAnimation);
}

void BikeRideController::BeginRiding(int32_t /*seat*/)
{
    if (m_body != nullptr)
        m_body->m_seatState = 4;
}

void BikeRideController::FinishLeaving(const Matrix44* pose)
{
    if (m_body == nullptr || m_character == nullptr)
        return;
    CharacterBody& b = *m_body;
    if (b.m_currentVehicle == nullptr && b.m_linkedVehicle == nullptr)
        return;
    if (b.m_state == ECharacterState_Seated)
        m_character->NotifyListeners(2, b.m_seatType, 0);
    m_character->NotifyListeners(5, b.m_seatType, 0);
    ReleaseClips();
    b.m_exitKind = -2;
    b.m_requestedVehicleAction = -2;
    b.m_seatClass = 0;
    b.m_seatPosition = 0;
    b.m_seatState = 0;
    b.m_state = ECharacterState_OnFoot;
    if (m_rider != nullptr)
        m_rider->PlaceOnFootAt(pose);
}
