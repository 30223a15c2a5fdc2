/*
 * Switches the wheel effects and drives the exhaust effects of a vehicle. The effects are borrowed
 * from the effects manager: a set keeps pointers to them, Hide turns them off but keeps them, and
 * Release hands them back. Exhaust effects are acquired by Update when first needed, while tyre
 * marks run between StartMarks and EndMarks.
 */
#include "vehicles/dynamics/WheelEffects.h"

#include "core/registry/ServiceTable.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehiclePartRecord.h"

namespace
{
constexpr float kNoGround = -500.0f;
} // namespace

VisualEffectsManager* GetWheelEffectsManager()
{
    return GetServiceInSlot<VisualEffectsManager>(VisualEffectsManager::kServiceNumber);
}

bool QueryWheelEffectGround(const Vector4& point, float& outHeight)
{
    const PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    const GroundHook hook = world != nullptr ? world->GetGroundCallback() : nullptr;
    if (hook == nullptr)
        return false;
    GroundSample sample{{0.0f, 1.0f, 0.0f, 0.0f}, kNoGround, 0};
    hook(point, sample);
    outHeight = sample.m_height;
    // A height left at the starting value means no ground was found. outHeight is written even
    // then, but stays untouched when there is no hook.
    return sample.m_height > kNoGround;
}

void WheelEffectSet::Hide()
{
    if (m_smoke != nullptr)
        m_smoke->EnableEmitter(false);
    if (m_dust != nullptr)
    {
        m_dust->EnableFirstEmitter(false);
        m_dust->EnableSecondEmitter(false);
        m_dust->EnableThirdEmitter(false);
    }
    if (m_spray != nullptr)
        m_spray->Enable(false);
}

// The caller must already hold a strip; it is used here without a test.
void WheelEffectSet::StartMarks()
{
    m_strip->RequestStart();
    m_marking = true;
}

void WheelEffectSet::EndMarks()
{
    // The flag lets each start be stopped only once, so repeated calls do nothing.
    if (!m_marking || m_strip == nullptr)
        return;
    m_strip->Stop(true);
    m_marking = false;
}

void WheelEffectSet::Release(VisualEffectsManager* manager)
{
    // Cleared before the manager test: without a manager the marking ends, but the effect pointers
    // are kept.
    m_marking = false;
    if (manager == nullptr)
        return;
    if (m_smoke != nullptr)
        manager->ReleaseTyreSmokeEffect(&m_smoke);
    if (m_dust != nullptr)
        manager->ReleaseLooseSurfaceEffect(&m_dust);
    if (m_strip != nullptr)
        manager->ReleaseSkidMarkStrip(&m_strip);
    if (m_spray != nullptr)
        manager->ReleaseWheelSprayEffect(&m_spray);
}

bool ExhaustSet::IntensityAt(float bodySpeed, float& outIntensity)
{
    const float mph = bodySpeed * kMphPerMetrePerSecond;
    // Written as a negated comparison so that a NaN speed is refused too. outIntensity is then
    // left unwritten.
    if (!(mph <= kTopMph))
        return false;
    // Full intensity (1) at a standstill, falling in a straight line with speed.
    outIntensity = 1.0f - mph * kFadePerMph;
    return true;
}

void ExhaustSet::Update(const Matrix44& transform, const VehicleDefinition& definition, VehicleBody& body, bool allowed,
                        bool running, float intensity, VisualEffectsManager* manager, EffectOwner* owner)
{
    if (!allowed)
        return;
    for (int32_t i = 0; i < kCount; ++i)
    {
        const VehicleDefinition::Exhaust& record = definition.GetExhaust(i);
        if (record.m_present == 0)
            continue;
        // Acquired even while the engine is not running, and tried again on the next call if the
        // manager gave none.
        if (m_effects[i] == nullptr && manager != nullptr)
        {
            manager->AcquireExhaustEffect(owner, &m_effects[i]);
            if (m_effects[i] != nullptr)
                m_effects[i]->SetAlpha(kExhaustValue);
        }
        ExhaustEffect* const effect = m_effects[i];
        // An effect already showing is not hidden here; that takes a call to Hide.
        if (effect == nullptr || !running)
            continue;
        // The part is looked up only through the body, which answers none outside its parts.
        if (record.m_part >= 0)
        {
            const auto* const part = static_cast<const VehiclePartRecord*>(body.GetPart(record.m_part));
            if (part != nullptr && part->m_state >= kPartGoneState)
                continue;
        }
        effect->SetIntensity(intensity);
        effect->SetPosition(transform.TransformPoint(record.m_position));
        Vector4 direction = transform.TransformDirection(record.m_direction);
        // The effect gets the reverse of the recorded direction: with an unrotated vehicle, (0, 0,
        // 1) becomes (0, 0, -1).
        direction = Vector4{-direction.x, -direction.y, -direction.z, 0.0f};
        effect->SetDirection(direction);
        effect->Show(true);
    }
}

void ExhaustSet::Hide()
{
    for (ExhaustEffect* effect : m_effects)
        if (effect != nullptr)
            effect->Show(false);
}

void ExhaustSet::Release(VisualEffectsManager* manager)
{
    // Without a manager the pointers stay, so HoldsAny still answers true and a later Release can
    // return them.
    if (manager == nullptr)
        return;
    for (ExhaustEffect*& effect : m_effects)
        if (effect != nullptr)
            manager->ReleaseExhaustEffect(&effect);
}

bool ExhaustSet::HoldsAny() const
{
    for (const ExhaustEffect* effect : m_effects)
        if (effect != nullptr)
            return true;
    return false;
}
