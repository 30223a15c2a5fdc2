/*
 * Starts a particle effect, or sets off an explosion, at a fixed placement or at an offset carried
 * by another instance. Create reads the key, placement and carrier, and Activate chooses between
 * blast, looping effect and one-shot effect. An attached effect joins the update list, where
 * Update moves it along until Deactivate stops it and leaves the list.
 */
#include "missions/entities/EffectEmitterInstance.h"

#include "core/app/seams/WeaponFire.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "effects/particles/ParticleEffectDefinition.h"
#include "missions/entities/PickupInstance.h"
#include "missions/files/PropertyReader.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

namespace
{
ParticleEffectLibrary* Effects()
{
    return GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary);
}
} // namespace

EffectEmitterInstance::~EffectEmitterInstance()
{
    // Also takes the instance off the update list, which would otherwise keep a pointer to a
    // destroyed object.
    Deactivate();
}

EntityInstance* EffectEmitterInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                              uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    block.BindWord28("Effect Type", m_key);
    m_matrix = ReadPlacement(block);
    block.BindActorOrNone("Attach To", m_attached);
    // The carried offset is turned once here, so that every start puts the effect at the same place.
    if (m_attached != nullptr)
        m_matrix = OffsetAsRead(m_matrix);
    return this;
}

Matrix44 EffectEmitterInstance::GetWorldMatrix() const
{
    return m_attached != nullptr ? CarriedOffset(m_attached, m_matrix) : m_matrix;
}

bool EffectEmitterInstance::Activate()
{
    if (m_active)
        return true;
    const Matrix44 matrix = GetWorldMatrix();
    if (m_key == kExplosionKey)
    {
        // Left inactive: every activation sets off another blast.
        if (auto* const fire = GetService<WeaponFire>(EWorldService_WeaponFire))
            fire->Explode(matrix.m_rows[3], kBlastStrength, kBlastRadius, kBlastUnused, kBlastSetting, nullptr);
        return true;
    }
    if (ParticleEffectLibrary* const effects = Effects())
    {
        // The definition decides how the effect is started: a looping one runs until Deactivate
        // stops it.
        m_effect = ParticleEffectDefinition::IsLooping(effects->FindEffect(m_key))
                       ? effects->StartLoopingEffect(m_key, matrix)
                       : effects->StartOneShotEffect(m_key, matrix);
        // An effect without a carrier stays where it was started, so it needs no updates.
        // m_following records whether the list took the instance, so that Deactivate removes only
        // what was added.
        if (!m_effect.IsNull() && m_attached != nullptr)
            if (EntityUpdateLists* const lists = FindEntityUpdateLists())
                m_following = lists->AddUpdate(this);
    }
    // Set even when no effect could be started, so another Activate does nothing until Deactivate
    // has been called.
    m_active = true;
    return true;
}

void EffectEmitterInstance::Update()
{
    // The world matrix is worked out afresh on each update, because the carrier may have moved
    // since the last one.
    if (ParticleEffectLibrary* const effects = Effects(); effects != nullptr && !m_effect.IsNull())
        effects->SetEffectTransform(m_effect, GetWorldMatrix());
}

void EffectEmitterInstance::Deactivate()
{
    if (m_key != kExplosionKey && !m_effect.IsNull())
        if (ParticleEffectLibrary* const effects = Effects())
            effects->StopEffect(m_effect);
    m_effect = ParticleEffectHandle{};
    if (m_following)
        if (EntityUpdateLists* const lists = FindEntityUpdateLists())
            lists->RemoveUpdate(this);
    m_following = false;
    m_active = false;
}

static const StaticRegistration s_registration{[] { RegisterEntityClass<EffectEmitterInstance, EEntityPool_Small>(); }};
