#pragma once

#include "characters/animation/ClipRef.h"
#include "characters/animation/NameKey.h"
#include "world/seams/SimulationSeams.h"

#include <cstdint>

class SkeletonBank;

/// Service 27: the animation runtime. Initialise makes the clip set manager (25), the clip index
/// (26), the skeleton bank (23) and the clip reader (24) and reserves the pools of clip instances
/// (2, 192) and players (3, 64); Shutdown undoes it in the reverse order.
class AnimationSystem : public AnimationService
{
public:
    static constexpr int kInstanceCount = 192;
    static constexpr int kPlayerCount = 64;

    /// Shuts down.
    ~AnimationSystem() override;
    void Initialise() override;
    void Shutdown() override;

    /// The index entry of the key: null when the key is not in the index; it may name a clip that
    /// is not resident (not valid).
    ClipRef FindClip(NameKey key) const;
    SkeletonBank* GetSkeletonBank() const { return m_skeletonBank; }

    /// The session's animation system, or null.
    static AnimationSystem* Get();

private:
    SkeletonBank* m_skeletonBank = nullptr;
    bool m_initialised = false;
};
