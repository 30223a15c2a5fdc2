#include "vehicle_use/BikeRideController.h"

#include "characters/CharacterBody.h"
#include "core/app/CharacterInterface.h"
#include "vehicle_use/RideClipHold.h"

void BikeRideController::Attach(CharacterInterface* character, CharacterBody* body)
{
    m_character = character;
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
