#pragma once

#include "core/maths/Vector4.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/GameSoundData.h"
#include "sound/SoundHandle.h"

#include <cstdint>

/// One impact to be heard: the surfaces of both bodies, where it happened, how fast, and how much
/// of it slides.
struct ImpactRecord
{
    int32_t m_surfaceA;
    int32_t m_surfaceB;
    Vector4 m_point;
    Vector4 m_velocity;
    float m_intensity;
};

/// Collision impacts (service 99). At its least it plays the game data's first impact rule at the
/// contact point, one impact at a time; choosing by surfaces and speed, the sliding sounds and the
/// cooldown come with the impact rules' own code.
class ImpactSounds
{
public:
    void Attach(const GameSoundData& data);
    void Play(const ImpactRecord& impact);
    void Update(const Vector4& listener, int counter);
    void StopAll();
    void Reset();

    bool IsActive() const { return m_active; }
    bool HasRules() const { return m_data.GetImpactRuleCount() > 0; }
    const SoundHandle& GetHandle() const { return m_handle; }

private:
    bool m_active = false;
    GameSoundData m_data;
    SoundHandle m_handle;
};

TAMSOL_SERVICE_TYPE(EService_ImpactSounds, ImpactSounds);
