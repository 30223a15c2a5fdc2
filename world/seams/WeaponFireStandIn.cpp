/*
 * Records what it is asked to fire and shows each explosion through the visual effects service;
 * shells are only counted and remembered, the latest overwriting the one before.
 */
#include "world/seams/WeaponFireStandIn.h"

#include "core/registry/ServiceTable.h"
#include "render/services/VisualEffectSeams.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

void StandInWeaponFire::Explode(const Vector4& centre, float /*strength*/, float /*radius*/, uint32_t /*unused*/,
                                uint32_t setting, const void* /*excludedVehicle*/)
{
    // Counted before an effect is sought, so a blast still shows in GetExplosionCount when there
    // is no manager or AcquireExplosion gives null.
    ++m_explosionCount;
    VisualEffectsManager* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    ExplosionEffect* const explosion = effects != nullptr ? effects->AcquireExplosion() : nullptr;
    if (explosion == nullptr)
        return;
    explosion->SetSize(int32_t(setting));
    explosion->Start(centre.x, centre.y, centre.z);
}

void StandInWeaponFire::FireShell(const Vector4& position, const Vector4& velocity, int32_t /*a*/, int32_t /*b*/)
{
    ++m_shellCount;
    m_lastPosition = position;
    m_lastVelocity = velocity;
}
