#pragma once

#include "core/maths/Matrix44.h"

#include <cstdint>

class CharacterInterface;
class RideCharacter;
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
    /// The character sits on the seat: seat state 4.
    void BeginRiding(int32_t seat);
    /// Puts the rider on foot at once at the pose (null: where it is).
    void FinishLeaving(const Matrix44* pose);
    bool IsBusy() const { return false; }

private:
    CharacterInterface* m_character = nullptr;
    RideCharacter* m_rider = nullptr;
    CharacterBody* m_body = nullptr;
};
