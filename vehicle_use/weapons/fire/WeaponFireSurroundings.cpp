/*
 * Passes the effects of a shot on to the sound, police, pedestrian and overlay services, looking
 * each one up at the moment of the call so that no service pointer is kept between shots. The
 * functions need no order of calls, and the only one built on another is FlashPlayerHit, which
 * takes its edge from HitSector. The sole state kept here is the decal count, which AddBulletDecal
 * raises and GetDecalCount reads.
 */
#include "vehicle_use/weapons/fire/WeaponFireSurroundings.h"

#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "physics/collision/CollisionQuadtreeRay.h"
#include "sound/game/PositionalSounds.h"
#include "ui/hud/OverlayManager.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/PortalVisibility.h"
#include "world/static/InstanceBlock.h"

#include <cmath>

namespace
{
/// Decals are laid on the ground and on the static items whose entries take them; the decals
/// themselves have no drawing yet, so they are counted.
int32_t s_decals = 0;

PoliceResponse* Police()
{
    return GetService<PoliceResponse>(EWorldService_PoliceResponse);
}

PedestrianManager* Pedestrians()
{
    return GetService<PedestrianManager>(EWorldService_PedestrianManager);
}
} // namespace

namespace WeaponFireSurroundings
{
void PlayGunSound(int32_t weaponType, const Vector4& point)
{
    if (auto* const sounds = GetService<PositionalSounds>(EService_PositionalSounds))
        sounds->PlayAt(point, weaponType);
}

void PlayImpactSound(const Vector4& point, int32_t weaponType, int32_t surface)
{
    if (auto* const sounds = GetService<PositionalSounds>(EService_PositionalSounds))
        sounds->PlayOnObject(point, weaponType, surface);
}

void ReportIncident(const Vector4& point)
{
    if (PedestrianManager* const pedestrians = Pedestrians())
        pedestrians->ReportIncident(point);
}

// The victim comes first here but second in ReportCharacterShot; both are the same pointer type,
// so swapped arguments still compile.
void ReportPedestrianShot(CharacterInterface* victim, CharacterInterface* shooter)
{
    if (PedestrianManager* const pedestrians = Pedestrians())
        pedestrians->ReportShot(victim, shooter);
}

int32_t HitSector(const Vector4& direction, float heading)
{
    constexpr float kPi = 3.14159265f;
    // Height plays no part: the angle runs from +z towards +x, in radians like the heading. With
    // heading 0, a shot along +x gives pi/2 and so sector 2.
    float a = std::atan2(direction.x, direction.z) - heading;
    // One turn either way is enough while the heading lies within -pi to pi. A shot angle of 3.0
    // against a heading of -3.0 gives 6.0, which wraps to about -0.28 and falls in sector 3.
    if (a > kPi)
        a -= 2.0f * kPi;
    else if (a < -kPi)
        a += 2.0f * kPi;
    // Each quarter leaves out its lower bound and takes in its upper one, so an angle on a border
    // belongs to exactly one sector.
    if (a > -0.75f * kPi && a <= -0.25f * kPi)
        return 0;
    if (a > -0.25f * kPi && a <= 0.25f * kPi)
        return 3;
    if (a > 0.25f * kPi && a <= 0.75f * kPi)
        return 2;
    // The quarter behind straddles the wrap at pi, so it is what remains after the other three.
    return 1;
}

void FlashPlayerHit(const CharacterInterface* victim, const Vector4& direction)
{
    if (victim == nullptr || victim->GetList() != 0)
        return;
    if (auto* const overlays = GetService<OverlayManager>(EService_OverlayManager))
        overlays->PulseTimedEntry(HitSector(direction, victim->GetHeading()));
}

void ReportGunfire(CharacterInterface* shooter)
{
    if (PoliceResponse* const police = Police())
        police->ReportGunfire(shooter);
}

void ReportCharacterShot(CharacterInterface* shooter, CharacterInterface* victim)
{
    if (PoliceResponse* const police = Police())
        police->ReportCharacterShot(shooter, victim);
}

void ReportPropShot(CharacterInterface* shooter)
{
    if (PoliceResponse* const police = Police())
        police->ReportPropShot(shooter);
}

void ReportVehicleShot(CharacterInterface* shooter, VehicleBody* vehicle)
{
    if (PoliceResponse* const police = Police())
        police->ReportVehicleShot(shooter, vehicle);
}

void ReportShotFired(CharacterInterface* shooter)
{
    if (PoliceResponse* const police = Police())
        police->ReportShotFired(shooter);
}

void ReportBlast(const Vector4& point)
{
    if (PedestrianManager* const pedestrians = Pedestrians())
        pedestrians->ReportBlast(point);
}

void AddBulletDecal(const Vector4& /*end*/, const QuadtreeRayResult& answer)
{
    // No static item is taken to mean the ground and is counted with no further test, so call this
    // only for a ray that met something.
    if (answer.m_staticItem == nullptr)
    {
        ++s_decals;
        return;
    }
    const auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
    const InstanceBlock* block = nullptr;
    uint32_t index = 0;
    // The order matters: block and index mean something only once FindInstanceBlock has succeeded.
    if (portals != nullptr && portals->FindInstanceBlock(answer.m_staticItem, block, index) &&
        block->IsIndexInRanges(index))
        ++s_decals;
}

int32_t GetDecalCount()
{
    return s_decals;
}
} // namespace WeaponFireSurroundings
