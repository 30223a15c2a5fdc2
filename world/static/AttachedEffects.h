#pragma once

#include "core/maths/Matrix44.h"
#include "world/seams/ParticleEffectHandle.h"

#include <cstdint>

struct WorldInstanceServices;

/// Up to two looping effects that follow an instance.
struct AttachedEffects
{
    static constexpr uint32_t kMaxEffects = 2;
    ParticleEffectHandle m_handles[kMaxEffects];
    uint32_t m_count = 0;

    void Follow(const WorldInstanceServices& services, const Matrix44& at) const;
    void Kill(const WorldInstanceServices& services);
};
