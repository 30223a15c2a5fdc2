/*
 * Decides when the helicopter shoots at a character, fires its bursts and lights the target.
 * Engage does the deciding, while Tick counts down the m_shotCooldown that spaces shots, bursts
 * and reloads. Engage also leaves m_engaging and m_targetPosition behind for EmitLight, which uses
 * them up to add one glow.
 */
#include "ai/pursuit/police/PoliceHelicopter.h"

#include "ai/pursuit/police/PoliceHelicopterServices.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/WeaponFire.h"
#include "core/registry/ServiceTable.h"
#include "render/services/VisualEffectSeams.h"
#include "world/WorldServiceIds.h"
#include "world/static/WorldInstanceLists.h"

#include <cmath>

namespace
{
constexpr float kMuzzleLead = 2.0f;
const Vector4 kGlowNow{0.8f, 0.8f, 1.0f, 1.0f};
const Vector4 kGlowThen{1.0f, 0.8f, 0.8f, 1.0f};
/// Below this squared length a direction has none.
constexpr float kNoDirectionSquared = 1e-10f;

Vector4 CharacterPoint(const CharacterInterface& character)
{
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    character.GetPosition(position);
    return position;
}

/// The unit direction of v, or none (zero) when v is all but zero.
Vector4 DirectionOf(const Vector4& v)
{
    const float squared = v.Dot3(v);
    // Written as a negated test so that a NaN length also gives the zero vector.
    if (!(squared > kNoDirectionSquared))
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    return v.Scale3(1.0f / std::sqrt(squared));
}

/// A frame at the point whose forward row is the direction.
Matrix44 AlongDirection(const Vector4& point, const Vector4& forward)
{
    // Within about 8 degrees of vertical the usual up is nearly parallel to forward and their
    // cross product would all but vanish, so the x axis stands in.
    const Vector4 up = std::fabs(forward.y) > 0.99f ? Vector4{1.0f, 0.0f, 0.0f, 0.0f} : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    const Vector4 right = DirectionOf(up.Cross(forward));
    Matrix44 m;
    m.m_rows[0] = right;
    m.m_rows[1] = forward.Cross(right);
    m.m_rows[2] = forward;
    m.m_rows[3] = Vector4{point.x, point.y, point.z, 1.0f};
    return m;
}
} // namespace

void PoliceHelicopter::Tick()
{
    m_weapon.Tick();
    // Stops at 0, the value Engage waits for.
    if (m_shotCooldown > 0)
        --m_shotCooldown;
}

void PoliceHelicopter::Engage(CharacterInterface* target)
{
    // Cleared first, so each early exit just below leaves the lamp off.
    m_engaging = 0;
    if (m_fireEnabled == 0 || m_destroyed != 0 || target == nullptr)
        return;
    // Set before the test for death: a dead target is still lit but no longer shot at.
    m_engaging = 1;
    m_targetPosition = CharacterPoint(*target);
    if (target->IsDead())
        return;
    if (m_weapon.GetRoundsInClip() == 0)
    {
        if (m_weapon.CanReload())
        {
            // The reload time goes into the same counter as the pauses, and m_burstLeft is
            // untouched, so a burst cut short by an empty clip goes on afterwards.
            m_shotCooldown = m_reloadTime;
            m_weapon.Reload();
        }
        return;
    }
    if (m_shotCooldown != 0 || !m_weapon.IsReady())
        return;
    // Asked only before the first round of a burst; later rounds skip the range and bystander
    // checks. A refusal costs a whole pause, so the chance in CanTarget is not drawn again at each
    // call.
    if (m_burstLeft == kBurst && !CanTarget(target))
    {
        PauseAfterBurst();
        return;
    }
    FireAt(*target);
    --m_burstLeft;
    if (m_burstLeft != 0)
        return;
    m_burstLeft = kBurst;
    PauseAfterBurst();
}

void PoliceHelicopter::PauseAfterBurst()
{
    // Gives mean - spread up to mean + spread - 1: mean 60 and spread 20 give 40 to 79. The spread
    // must not be 0, as it is the divisor, and must not exceed the mean, or the result wraps.
    m_shotCooldown = uint16_t(m_pauseMean - m_pauseSpread + int32_t(m_random.Next() % uint32_t(2 * m_pauseSpread)));
}

void PoliceHelicopter::FireAt(const CharacterInterface& target)
{
    const Vector4 muzzle = m_position.Add(BodyMatrix().TransformDirection(Offsets().m_muzzle));
    Vector4 aimPoint{0.0f, 0.0f, 0.0f, 1.0f};
    target.GetCentrePoint(aimPoint);
    const Vector4 aim = DirectionOf(aimPoint.Subtract(muzzle));
    if (auto* const pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager))
        pedestrians->ReportIncident(CharacterPoint(target));
    m_weapon.Fire();
    // The shot starts 2 units ahead of the muzzle along the aim, while the flash below sits at the
    // muzzle itself.
    if (auto* const fire = GetService<WeaponFire>(EWorldService_WeaponFire))
        fire->FireShot(muzzle.Add(aim.Scale3(kMuzzleLead)), aim.Scale3(kMuzzleLead), m_weapon, nullptr, m_aimSpread, 0);
    AddTransientInstance(AlongDirection(muzzle, aim), kFlashModelKey, 0, nullptr);
}

bool PoliceHelicopter::CanTarget(const CharacterInterface* target) const
{
    if (target == nullptr || target->IsDead())
        return false;
    const Vector4 where = CharacterPoint(*target);
    if (where.Subtract(m_position).LengthSquared4() >= kFireReachSquared)
        return false;
    if (m_aggressive == 1)
        return true;
    // Tested before the draw, so luck cannot override an officer close to the target. Only a draw
    // that fails leaves the decision to the pedestrians nearby.
    if (PoliceHelicopterServices::IsOfficerNear(where, kCrowdRadiusSquared))
        return false;
    if (PoliceHelicopterServices::NextPedestrianFloat() < kLuckyShot)
        return true;
    return !PoliceHelicopterServices::IsPedestrianNear(where, kCrowdRadiusSquared);
}

void PoliceHelicopter::EmitLight(RenderView& /*view*/)
{
    if (m_engaging == 0)
        return;
    // Used up here, even if a later test drops the glow, so the lamp needs a new Engage before
    // each call.
    m_engaging = 0;
    const Vector4 toTarget = m_targetPosition.Subtract(m_position);
    if (toTarget.LengthSquared4() > kLightReachSquared)
        return;
    LightGlowList* const glows = PoliceHelicopterServices::Glows();
    if (glows == nullptr)
        return;
    // A target at the unit's own place gives the lamp no direction, and so no glow.
    const Vector4 direction = DirectionOf(toTarget);
    if (direction.IsZero())
        return;
    const Vector4 lamp = BodyMatrix().TransformPoint(Offsets().m_lamp);
    glows->Add(Vector4{lamp.x, lamp.y, lamp.z, 1.0f}, direction, kLightSize, 0.0f, m_eraNow ? kGlowNow : kGlowThen);
}

bool PoliceHelicopter::AddTransientInstance(const Matrix44& matrix, uint32_t modelKey, uint8_t flags, FlashRecord** out)
{
    auto* const lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists);
    // On this path out is left unwritten, so a caller that passes one must look at the result.
    if (lists == nullptr)
        return false;
    FlashSpawnRecord record;
    record.m_matrix = matrix;
    record.m_modelKey = modelKey;
    record.m_faceCamera = flags;
    return lists->AddFlash(record, out);
}
