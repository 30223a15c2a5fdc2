#pragma once

// A particle effect a mission starts at a point or on an instance that carries it; one key sets off
// an explosion instead.
#include "missions/entities/MissionEntity.h"
#include "missions/system/EntityUpdateLists.h"
#include "world/seams/ParticleEffectHandle.h"

class EffectEmitterInstance final : public MissionEntity<EntityInstance, EEntityTypeId_EffectEmitter>,
                                    private UpdateInterface
{
public:
    /// The "Effect Type" that sets off an explosion: a key no particle effect definition uses.
    static constexpr uint32_t kExplosionKey = 0x0FFFFFFFu;
    /// The explosion's strength, radius, unused word and size class.
    static constexpr float kBlastStrength = 2.0f;
    static constexpr float kBlastRadius = 8.5f;
    static constexpr uint32_t kBlastUnused = 6;
    static constexpr uint32_t kBlastSetting = 2;

    ~EffectEmitterInstance() override;
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    /// Starts the effect (nothing while it runs); the explosion key sets off a blast every time.
    bool Activate() override;
    void Deactivate() override;
    bool IsActive() const { return m_active; }
    const ParticleEffectHandle& GetEffect() const { return m_effect; }
    /// Where the effect runs: the placement, or the carrier's world matrix times the placement's offset.
    Matrix44 GetWorldMatrix() const;

private:
    /// An attached effect follows its carrier.
    void Update() override;

    Matrix44 m_matrix = Matrix44::Identity();
    uint32_t m_key = 0;
    EntityInstance* m_attached = nullptr;
    ParticleEffectHandle m_effect;
    bool m_active = false;
    bool m_following = false;
};
