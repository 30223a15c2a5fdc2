#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class VehicleModelResource;

// The arithmetic of a vehicle's contact and shot responses, kept apart from the vehicle so that
// every threshold can be tried on its own. Every rule answers a finite value for any finite input:
// zero box sizes, masses and radii answer as stated instead of dividing by nothing.

/// The side-0 surface code of an underbody contact with the ground: such contacts do nothing.
inline constexpr int32_t kImpactUnderbodySurface = 26;
/// The mass the occupant harm divides by when the handling gives none.
inline constexpr float kImpactDefaultMass = 1260.0f;
/// The kinematic tank ignores contacts whose weighted speed is below this.
inline constexpr float kTankImpactSpeed = 5.75f;
/// A new fire may start at most this often (seconds).
inline constexpr float kImpactFireCooldown = 0.25f;

/// Where across the vehicle a vehicle-space point lies, for splitting a part's damage between its
/// sides: with a = (x / (width / 2) + 1) / 2, r = (1 − (1 − |a|)³) × a, that is 0 at the
/// negative-x side, 1 at the positive-x side and 0.4375 on the centre line. A box without width
/// answers 0.5.
float SideRatioOfPoint(const Vector4& point, float boxWidth);

/// The harm each occupant takes from a contact impulse of the given length on a vehicle of the
/// given mass: 0 up to 10 m/s of velocity change, then growing by 0.022222 per m/s up to 0.05. A
/// mass that is not a positive number counts as the default mass.
float OccupantImpactHarm(float impulseLength, float mass);

/// The control stun a contact starts (seconds), 0 for none: a head-on hit (the impact direction
/// against the forward axis by more than 0.966) above 5 m/s into a side-1 surface 9 or 22, outside
/// physics level 5, while no stun runs.
float ImpactStunTime(int32_t otherSurface, float speed, float forwardDot, int32_t physicsLevel, float stunTotal);

/// Whether a hit starts the fire timer: damage at least 1, limit 0 × handling value 139 × speed at
/// least 75, and no fire started within the cooldown.
bool ImpactStartsFire(float damage, float limit, float fireScale, float speed, float cooldown);

/// The point of the vehicle's box (width, height, length) in the direction of a vehicle-space
/// point; a point nearer than 1e-5 to the centre keeps its direction as it is.
Vector4 BoxPointInDirection(const Vector4& point, const Vector4& boxSize);

/// The impact speed weighted by how sideways the hit is and how near the middle of the vehicle it
/// lies: up to twice for a sideways hit at the middle, unchanged at either end. A box without
/// length counts every point as at an end.
float SideWeightedImpactSpeed(float speed, const Vector4& vehicleDirection, float pointZ, float boxLength);

/// The strength a swinging piece takes: 7500 times the speed for a door opened 45 degrees or more
/// either way, the speed itself for a lid or a door nearer closed.
float SwingingPieceStrength(float speed, bool isLid, float jointAngle);

/// The impact sum past which a swinging piece comes off: (1 − limit 2 × handling value 37 × m) × 1.5,
/// with m = 0.5 for the body part (node id 112) and 1 otherwise.
float SwingingPieceDetachSum(float limit, float detachScale, bool isBodyPart);

/// The strength the impact debris flies with: s × 0.06 below 25 m/s, s × 0.04 from there on.
float ImpactDebrisStrength(float speed);

/// Where a node walk goes after skipping `node` with its subtree: -1 when the walk ends, that is
/// when the subtree size is 0 (no progress) or reaches past the end of the table.
int32_t NextNodeAfterSubtree(const VehicleModelResource& model, int32_t node);
/// Where a node walk goes after `node` without skipping its subtree: -1 at the end of the table.
int32_t NextNodeInTable(const VehicleModelResource& model, int32_t node);

// --- Shots ---------------------------------------------------------------------------------------

/// A counted shot raises a part's weapon damage by this.
inline constexpr float kWeaponDamageStep = 1.0f / 12.0f;
/// Shots with more damage than this pass the tyres by.
inline constexpr float kTyreShotMostDamage = 30.0f;
/// A pane counts as hit within this squared distance (0.375 m).
inline constexpr float kShotPaneReachSquared = 0.140625f;
/// A lamp breaks when its locator lies within this squared distance (0.15 m) of a cracked cover.
inline constexpr float kShotLampReachSquared = 0.0225f;

/// What a shot adds to the vehicle's extra damage: handling value 208 × limit 4 × L / 30, with
/// L = 0.35 at physics levels 1 and 2 and 1 otherwise.
float WeaponHitDamageStep(float weaponScale, float limit, int32_t physicsLevel);

/// What the lid rule does with a lid.
enum ELidShotAction : int32_t
{
    ELidShotAction_None = 0,
    /// The lid swings open (state 3).
    ELidShotAction_Swing = 1,
    /// The lid comes off (state 4).
    ELidShotAction_Detach = 2,
};
/// The lid rule for a front or rear lid in the given state: above 0.25 weapon damage a closed lid
/// swings; above 0.675 a swinging lid comes off, when the shot comes from the positive-x side or the
/// lid hangs from its side B edge.
ELidShotAction LidShotAction(int32_t state, float weaponDamage, float shotX, bool hangsFromSideB);
