#pragma once

#include <cstdint>

class CharacterInterface;
class VehicleBody;
struct CharacterBody;

/// What animates a character riding a motorbike. Until riding lands it holds the steering pose
/// mid-sweep.
class BikeRideController
{
public:
    static constexpr int32_t kSteerAnimation = 186;
    static constexpr float kHeldPhase = 0.5f;

    void Attach(CharacterInterface* character, CharacterBody* body);
    /// One character step; acts only on a motorbike.
    void Update(float step);
    void ReleaseClips();
    void FinishLeaving(int32_t /*a*/, int32_t /*b*/, VehicleBody* /*vehicle*/) {}
    bool IsBusy() const { return false; }

private:
    CharacterInterface* m_character = nullptr;
    CharacterBody* m_body = nullptr;
};
