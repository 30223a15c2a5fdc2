/*
 * Sets up, damages and destroys the police helicopter, a unit shown through three world props that
 * name it as their owner. Start must run first: it picks models and weapon by era, places the unit
 * and makes the props. Hits on the props come back through AllowHit, which adds damage and, once
 * that passes 1, starts a crash or an explosion. The registration at the end lets the object
 * registry make the unit by type.
 */
#include "ai/pursuit/police/PoliceHelicopter.h"

#include "ai/pursuit/police/PoliceHelicopterServices.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/PerfTimer.h"
#include "sound/game/AiOneShotSounds.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kClockSeedFactor = 34521;
/// The props' physics: flags of the hittable kind, their owner told of hits.
constexpr uint8_t kPropOverrideMask = 1;
constexpr uint8_t kPropOverrideFlags = 19;

// Keeping the pointer in a function-local static means it is initialised on first use, even if a
// source is set during static initialisation.
PoliceHelicopter::SeedSource& SeedSourceSlot()
{
    static PoliceHelicopter::SeedSource s_source = nullptr;
    return s_source;
}

uint32_t StartSeed()
{
    // Setting the lowest bit keeps the seed from being zero: a source that returns 0 gives 1, and
    // 6 gives 7.
    if (const PoliceHelicopter::SeedSource source = SeedSourceSlot())
        return source() | 1u;
    const float seconds = PerfTimer::TicksToSeconds(PerfTimer::GetCounter());
    // Going through int64_t lets a long-running counter wrap to 32 bits, where a direct cast from
    // an oversized float would be undefined. Two seconds give 69042, then 69043 with the low bit
    // set.
    return uint32_t(int64_t(seconds * float(kClockSeedFactor))) | 1u;
}
} // namespace

const PoliceHelicopterOffsets& PoliceHelicopterOffsets::ForEra(bool eraNow)
{
    // The rows follow the field order of the struct: main rotor, tail rotor, muzzle, lamp, smoke.
    // Reordering the fields means reordering both tables.
    static const PoliceHelicopterOffsets kNow{{0.0f, 1.87031f, 0.452065f, 0.0f},
                                              {0.286452f, 0.750164f, -6.28914f, 0.0f},
                                              {0.0f, -1.36871f, 2.8479f, 0.0f},
                                              {0.0f, -1.756239f, 2.249344f, 0.0f},
                                              {-0.00725082f, -0.404941f, -2.35407f, 0.0f}};
    static const PoliceHelicopterOffsets kThen{{-0.004776f, 2.96631f, 1.00737f, 0.0f},
                                               {-0.259145f, 2.23835f, -5.76109f, 0.0f},
                                               {0.0000250244f, 0.398529f, 3.08122f, 0.0f},
                                               {0.000787353f, 0.0246587f, 1.76032f, 0.0f},
                                               {0.0321222f, 0.795174f, 0.193185f, 0.0f}};
    return eraNow ? kNow : kThen;
}

void PoliceHelicopter::SetSeedSource(SeedSource source)
{
    SeedSourceSlot() = source;
}

PoliceHelicopter::PoliceHelicopter() : m_random(kDefaultSeed)
{
}

PoliceHelicopter::~PoliceHelicopter()
{
    // The props hold this object as their owner, so they are released before it goes away.
    ReleaseProps(true);
    if (m_effects != nullptr)
    {
        if (!m_smokeEffect.IsNull())
            m_effects->StopEffect(m_smokeEffect);
        if (!m_dustEffect.IsNull())
            m_effects->StopEffect(m_dustEffect);
    }
    if (m_started)
        if (AiOneShotSounds* const sound = PoliceHelicopterServices::RotorSound())
            sound->Stop();
    ClearTargetReferencesTo(this, kSpawnedUnitReference);
    ClearTargetReferencesTo(this, kUnitReference);
}

float PoliceHelicopter::GetHeading() const
{
    // The x component comes first, so heading 0 looks along +z and a quarter turn along +x. This
    // inverts the sine and cosine with which Start fills m_facing.
    return ApproxAtan2(m_facing.x, m_facing.z);
}

void PoliceHelicopter::Start(const PoliceUnitStart& start)
{
    // The era has to be known first, since the body key, the weapon type and the attachment
    // offsets depend on it.
    m_eraNow = PoliceHelicopterServices::IsEraNow();
    const uint32_t bodyKey = m_eraNow ? (start.m_armed ? kBodyKeyNowArmed : kBodyKeyNow)
                                      : (start.m_armed ? kBodyKeyThenArmed : kBodyKeyThen);
    m_aggressive = start.m_armed ? 1 : 0;
    m_bodyModel = PoliceHelicopterServices::LookUpModel(bodyKey);
    m_mainRotorModel = PoliceHelicopterServices::LookUpModel(kMainRotorKey);
    m_tailRotorModel = PoliceHelicopterServices::LookUpModel(kTailRotorKey);

    const int32_t weaponType = m_eraNow ? kWeaponTypeNow : kWeaponTypeThen;
    const auto* const definitions = GetService<WeaponDefinitions>(EWorldService_WeaponDefinitions);
    // Without the definitions service the weapon is set up from the fixed definition of the same
    // type.
    m_weapon.Initialise(definitions != nullptr ? definitions->GetDefinition(weaponType)
                                               : FixedWeaponDefinition(weaponType),
                        Weapon::kUnlimitedAmmunition, true, 0);

    m_position = Vector4{start.m_position.x, start.m_position.y, start.m_position.z, 1.0f};
    m_extents = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_forward = Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    m_right = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    m_up = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    m_velocity = start.m_velocity;
    m_wantedVelocity = start.m_velocity;
    m_tiltSide = 0.0f;
    m_tiltForward = 0.0f;
    m_facing = Vector4{std::sin(start.m_heading), 0.0f, std::cos(start.m_heading), 0.0f};
    // Unless told to keep its position, the unit gets a first goal 20 m above the start and so
    // climbs away. The added w is 0, which leaves the goal a point with w 1.
    m_goal = start.m_keepPosition ? m_position : m_position.Add(Vector4{0.0f, kRiseAboveStart, 0.0f, 0.0f});
    m_home = m_goal;
    m_heading = start.m_heading;
    m_yawAccumulator = start.m_heading;
    m_damage = 0.0f;
    // A grounded start gives factor 0; the in-flight level of 20 gives about 2.23, which is capped
    // at 1.
    SetFlightLevel(start.m_grounded ? 0.0f : kInFlightLevel);

    m_effects = GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary);
    m_random.Seed(StartSeed());

    m_bodyProp = MakeProp(m_bodyModel, BodyMatrix());
    RotorStep();
    m_mainRotorProp = MakeProp(m_mainRotorModel, MainRotorMatrix());
    m_tailRotorProp = MakeProp(m_tailRotorModel, TailRotorMatrix());

    if (AiOneShotSounds* const sound = PoliceHelicopterServices::RotorSound())
        sound->Play(m_position);
    m_explodes = start.m_explodes ? 1 : 0;
    m_keepPosition = start.m_keepPosition ? 1 : 0;
    m_started = true;
}

void PoliceHelicopter::SetGoal(float x, float y, float z)
{
    // The drop gathered by CrashStep is taken off here, so a crashing unit sinks even if its
    // controller keeps asking for the same height. After 200 crash steps the drop is 5.5, and a
    // wanted y of 50 becomes 44.5.
    m_goal = Vector4{x, y - m_crashDrop, z, 1.0f};
}

void PoliceHelicopter::SetFlightLevel(float level)
{
    // Raising the level to the floor first keeps the factor from going negative. A level of 6
    // gives 4.157 * 0.1226, about 0.51.
    m_flightFactor = std::min(1.0f, (std::max(level, kGroundLevelFloor) - kGroundLevelFloor) * kFlightLevelScale);
}

Vector4 PoliceHelicopter::GetTargetPoint() const
{
    if (m_eraNow)
        return m_position;
    // The aim point lies 1 m up and 1.5 m forward in the body's frame; w 1 makes the matrix apply
    // its translation too.
    return BodyMatrix().TransformPoint(Vector4{0.0f, 1.0f, 1.5f, 1.0f});
}

PropHandle PoliceHelicopter::MakeProp(uint32_t modelId, const Matrix44& matrix)
{
    WorldProps* const props = PoliceHelicopterServices::Props();
    // 0xFFFF is the value the model fields hold before Start, and it yields no prop.
    if (props == nullptr || modelId == 0xFFFF)
        return PropHandle::Null();
    PropSpawnParams params;
    params.m_matrix = matrix;
    params.m_modelId = PropModelTable::ExpandModelId(modelId);
    params.m_override.m_mask = kPropOverrideMask;
    params.m_override.m_flags = kPropOverrideFlags;
    params.m_owner = this;
    const PropHandle handle = props->CreateProp(params);
    props->SetPropRange(handle, kPropRange);
    return handle;
}

void PoliceHelicopter::ReleaseProps(bool notify)
{
    WorldProps* const props = PoliceHelicopterServices::Props();
    if (props != nullptr)
    {
        props->ReleaseProp(m_bodyProp, notify);
        props->ReleaseProp(m_mainRotorProp, notify);
        props->ReleaseProp(m_tailRotorProp, notify);
    }
    // The handles are cleared even without the props service, so no later call can use a stale
    // one.
    m_bodyProp = PropHandle::Null();
    m_mainRotorProp = PropHandle::Null();
    m_tailRotorProp = PropHandle::Null();
}

bool PoliceHelicopter::IsOwnProp(const Prop* prop, uint32_t serial, const PropHandle& handle) const
{
    // The serial is compared as well as the pointer, so another prop at the same address is not
    // taken for this one.
    return !handle.IsNull() && handle.m_prop == prop && handle.m_serial == serial;
}

void PoliceHelicopter::TakeDamage(float amount)
{
    m_damage += amount * m_vulnerability;
}

// Returns true only for owner-silent impacts, such as the one Explode sends; other hits may cost
// damage but do not break the prop. Hits on the main rotor are ignored.
bool PoliceHelicopter::AllowHit(Prop* prop, uint32_t serial, const PropImpact& impact, uint32_t /*context*/)
{
    if (impact.m_ownerSilent != 0)
        return true;
    if (IsOwnProp(prop, serial, m_mainRotorProp))
        return false;
    // A weapon hit costs 0.05 on the tail rotor and 0.025 elsewhere. A knock counts only without a
    // source body and above the impulse limit; it costs 0.75, so at vulnerability 1 a second knock
    // brings the unit down.
    if (impact.m_weaponHit != 0)
        TakeDamage(IsOwnProp(prop, serial, m_tailRotorProp) ? kTailHit : kBodyHit);
    else if (impact.m_sourceBody == nullptr && impact.m_strength * PropPhysics::kImpulseScale > kKnockImpulse)
        TakeDamage(kKnockHit);
    if (m_damage <= 1.0f)
    {
        // Wobble grows with damage: 0.5 gives 2. Damage of exactly 1 still counts as flying.
        m_wobble = 1.0f + kDamagedWobble * m_damage;
        return false;
    }
    m_damage = 1.0f;
    if (m_destroyed == 0 && m_crashing == 0)
    {
        // The generator's top bit decides evenly between exploding at once and crashing, and is
        // drawn only when an explosion is allowed.
        if (PoliceHelicopterServices::CurrentMission() != kNoExplosionMission && m_explodes != 0 &&
            (m_random.Next() & 0x80000000u) == 0)
            Explode();
        else
            CrashStep();
    }
    return false;
}

void PoliceHelicopter::CrashStep()
{
    // The first call also sets up the crash; later calls only add to the drop.
    if (m_crashing == 0)
    {
        m_damage = 1.0f;
        m_crashing = 1;
        m_wobble = kCrashWobble;
    }
    m_crashDrop += kCrashDropPerStep;
    // At 0.0275 a step the drop passes 15 on about the 546th step, roughly 4.5 seconds at 120
    // steps a second.
    if (m_explodes != 0 && m_crashDrop > kExplodingDrop &&
        PoliceHelicopterServices::CurrentMission() != kNoExplosionMission)
        Explode();
}

void PoliceHelicopter::Explode()
{
    if (m_destroyed != 0)
        return;
    // Set before the forced hit below, so a nested call to Explode would return at once.
    m_destroyed = 1;
    if (WorldProps* const props = PoliceHelicopterServices::Props())
    {
        props->ReleaseProp(m_mainRotorProp, false);
        props->ReleaseProp(m_tailRotorProp, false);
        // The body becomes its wreck: a forced hit from above that the unit lets through.
        PropImpact impact;
        impact.m_impulse = Vector4{0.0f, -1.0f, 0.0f, 0.0f};
        impact.m_contactOffset = Vector4{0.0f, 100.0f, 0.0f, 0.0f};
        impact.m_strength = 6000.0f;
        impact.m_forced = 1;
        impact.m_ownerSilent = 1;
        // The body handle is kept after the hit, so the destructor can still release that prop.
        if (props->IsValid(m_bodyProp))
            props->OnHit(PropHitTarget{PropHitTarget::EKind_Prop, m_bodyProp.m_prop, 0}, impact);
    }
    m_mainRotorProp = PropHandle::Null();
    m_tailRotorProp = PropHandle::Null();
    if (AiOneShotSounds* const sound = PoliceHelicopterServices::RotorSound())
        sound->Stop();
    if (m_effects != nullptr && !m_smokeEffect.IsNull())
    {
        m_effects->StopEffect(m_smokeEffect);
        // Clearing the handle keeps the destructor from stopping the same effect again.
        m_smokeEffect = ParticleEffectHandle{};
    }
}

PoliceUnit* CreatePoliceUnit()
{
    return CreateObjectOfType<PoliceUnit>(EObjectType_PoliceUnit);
}

void DestroyPoliceUnit(PoliceUnit* unit)
{
    DeleteObject(unit);
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<PoliceHelicopter>(EWorldPool_PoliceUnit);
    // The creator builds a PoliceHelicopter but is registered under the PoliceUnit interface, the
    // type CreatePoliceUnit asks for.
    RegisterObjectType(&CreateInPool<PoliceHelicopter, EWorldPool_PoliceUnit, PoliceUnit>, EObjectType_PoliceUnit);
}};
