#include "vehicle_use/CarRideController.h"

#include "characters/CharacterBody.h"
#include "core/app/CharacterInterface.h"
#include "vehicle_use/RideClipHold.h"

void CarRideController::Attach(CharacterInterface* character, CharacterBody* body)
{
    m_character = character;
    m_body = body;
}

void CarRideController::Update(float /*step*/)
{
    if (m_body == nullptr || m_body->GetRideMode() != ERideMode_Car)
        return;
    HoldRideClip(*m_body, m_body->m_seatPosition == 1 ? kWheelAnimation : kPassengerAnimation, kHeldPhase);
}

void CarRideController::ReleaseClips()
{
    if (m_body == nullptr)
        return;
    ReleaseRideClip(*m_body, kWheelAnimation);
    ReleaseRideClip(*m_body, kPassengerAnimation);
}
