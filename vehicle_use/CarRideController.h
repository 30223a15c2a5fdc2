#pragma once

#include <cstdint>

class CharacterInterface;
class VehicleBody;
struct CharacterBody;

/// What animates a character seated in a car. Until riding lands it holds the seated pose: at the
/// wheel the steering clip held mid-sweep, elsewhere the passenger's pose.
class CarRideController
{
public:
    static constexpr int32_t kWheelAnimation = 198;
    static constexpr int32_t kPassengerAnimation = 233;
    static constexpr float kHeldPhase = 0.5f;

    void Attach(CharacterInterface* character, CharacterBody* body);
    /// One character step; acts only in a car.
    void Update(float step);
    void ReleaseClips();
    /// Gets the character out at once (least: nothing to finish).
    void FinishLeaving(int32_t /*a*/, int32_t /*b*/, VehicleBody* /*vehicle*/) {}
    bool IsBusy() const { return false; }

private:
    CharacterInterface* m_character = nullptr;
    CharacterBody* m_body = nullptr;
};
