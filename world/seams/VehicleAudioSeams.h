#pragma once

#include "core/maths/Vector4.h"
#include "sound/ImpactSounds.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/Spooling/SpoolKindOwners.h"

#include <cstdint>
#include <vector>

class ChunkResource;
struct ContactReport;
struct PhysicsBody;

// The vehicle contact and audio seams the world frame reaches, with their least behaviour until
// their own code lands.

/// The vehicles' part of the contact decision: 9 (ignore) or 10 (respond).
using VehicleContactFilterFn = int32_t (*)(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport* contact);
/// Puts another filter in place of the vehicles' own; null restores VehicleContactFilter.
void SetVehicleContactFilter(VehicleContactFilterFn filter);
int32_t AskVehicleContactFilter(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport* contact);

/// Chooses and plays an impact sound.
using ImpactSoundFn = void (*)(const ImpactRecord& impact);
/// Null: the level's impact sounds (service 99) hear them.
void SetImpactSoundPlayer(ImpactSoundFn player);
void PlayImpactSound(const ImpactRecord& impact);

/// The positional sound the motorbike rider's crash plays.
inline constexpr int32_t kRiderCrashSoundId = 1;
/// Plays the motorbike rider's crash sound when he is thrown (a one-shot at his position).
using RiderCrashSoundFn = void (*)(const Vector4& position);
/// Null: the level's positional sounds (service 100) play kRiderCrashSoundId there.
void SetRiderCrashSoundPlayer(RiderCrashSoundFn player);
void PlayRiderCrashSound(const Vector4& position);

/// The owner of the Animation kind as the session binds it. Service 25, made by the animation
/// system (the characters' clip set manager).
class AnimationKindOwner : public SpoolKindOwner
{
public:
    /// The receivers of what an animation package carries beside its index (the skeletons and the
    /// clip index), attached while the package is open.
    virtual void AppendIndexReceivers(std::vector<ChunkResource*>& /*receivers*/) {}
    /// The receiver of the package's assets (the clip sets), or null.
    virtual ChunkResource* GetAssetReceiver() { return nullptr; }
};

TAMSOL_SERVICE_TYPE(EWorldService_AnimationClipSetManager, AnimationKindOwner);
