/*
 * Turns a physics contact into vehicle damage and crash effects. The contact callback hands the
 * hit to the vehicle's outermost body, which harms the occupants, measures the contact as a speed,
 * a direction and a point, and then works through stun, fire, wheels, parts and cracks before it
 * starts the effects. The speed is rescaled on the way: stun, fire and wheels see the measured
 * value, the parts a weighted one. In a replay the damage steps are skipped, while stun and
 * effects can still happen.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/maths/FiniteChecks.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "render/services/VisualEffectSeams.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/ControlRecorder.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/bodies/VehicleImpactRules.h"
#include "vehicles/bodies/VehiclePartRules.h"

#include <algorithm>
#include <cmath>

namespace
{
// Positions in the handling block, read through GetFloat, not values in their own right.
constexpr int32_t kHandlingMass = 0;
constexpr int32_t kHandlingDetachScale = 37;
constexpr int32_t kHandlingFireScale = 139;
/// The switch that lets crashes throw debris pieces.
constexpr int32_t kImpactDebrisSwitch = 203;
constexpr int32_t kTankClass = 13;
constexpr int32_t kKinematicMode = 2;
constexpr uint16_t kBodyPartId = 112;
/// A world-point contact counts eight times as hard.
constexpr float kWorldPointSpeedScale = 8.0f;
constexpr float kWorldPointDamageScale = 0.25f;
constexpr float kShortVector = 1e-5f;
// Debris rate for a hit on the vehicle's own body; a hit on a loose piece gets the smaller one
// below, an eighth of it.
constexpr float kOwnDebrisAmount = 1.0f;
constexpr float kPieceDebrisAmount = 0.125f;
constexpr float kDebrisSpeedScale = 0.4f;
constexpr float kDustIntensity = 1.2f;
constexpr float kTintShare = 0.75f;
/// A colour share (0-1) as a byte value.
constexpr float kColourBytes = 255.0f;
/// A spin whose axis lies nearer the up axis than this (cos about 20 degrees) throws no pieces.
constexpr float kUprightSpin = 0.94f;
constexpr float kSpinPieceSpeed = 0.125f;
constexpr float kSpinPieceSize = 0.015f;
constexpr int32_t kSpinPieceCount = 2;

/// The unit vector of v, or zero when v is shorter than the smallest length.
Vector4 DirectionOrZero(const Vector4& v, float& outLength)
{
    // A broken length (NaN or infinite) is treated like a too short one. The length is then
    // exactly zero, so callers may compare it with 0.0f.
    const float length = v.Length3();
    if (!std::isfinite(length) || length < kShortVector)
    {
        outLength = 0.0f;
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    outLength = length;
    return v.Scale3(1.0f / length);
}
} // namespace

// Forwards the contact to the outer body if there is one, otherwise to the linked vehicle. The
// struck body is passed on unchanged, because OnImpact has to tell a hit on the main body from one
// on a swinging piece. A link without a vehicle ignores the contact.
void VehicleOwnerLink::OnContact(PhysicsBody* self, PhysicsBody* /*other*/, ContactReport& report,
                                 const Vector4& impulse)
{
    if (m_vehicle == nullptr)
        return;
    VehicleBody* const outer = m_vehicle->GetOuterBody();
    (outer != nullptr ? outer : m_vehicle)->OnImpact(self, 0, report, impulse);
}

// Gives the same harm to the occupant at the wheel and to every seated passenger, naming m_self as
// the source when it is set and this object otherwise.
void StandardVehicle::HarmOccupants(float harm)
{
    VehicleBody* const self = m_self != nullptr ? m_self : this;
    if (m_occupantAtWheel != nullptr)
        m_occupantAtWheel->TakeVehicleHit(harm, self);
    // Bounded by the array size as well as the count, and empty seats are skipped.
    for (int32_t i = 0; i < m_passengerCount && i < kPassengerCount; ++i)
        if (m_passengers[i].m_character != nullptr)
            m_passengers[i].m_character->TakeVehicleHit(harm, self);
}

// Works in a fixed order, since s and pv are changed along the way: each step must stay on its
// side of the rescaling. Contacts on the underbody surface, or without a definition, do nothing at
// all.
void StandardVehicle::OnImpact(PhysicsBody* bodyHit, int32_t /*kind*/, ContactReport& contact, const Vector4& impulse)
{
    if (contact.m_a.m_surface == kImpactUnderbodySurface || m_definition == nullptr)
        return;
    const HandlingBlock& handling = Handling();
    const Vector4& box = m_definition->GetBoxSize();
    const bool damageAllowed = !IsReplaying();
    const bool kinematicTank = m_physicsMode == kKinematicMode && m_definition->GetVehicleClass() == kTankClass;
    const bool worldPoint = (contact.m_flags & EContactReportFlag_LeverAIsWorldPoint) != 0;

    // Passengers are harmed only through this branch, so a vehicle with nobody at the wheel harms
    // no one. It uses the raw impulse and runs before the measurement, so a contact that is
    // dropped further down can still hurt.
    if (m_occupantAtWheel != nullptr && m_occupantAtWheel->GetValuePair() == 0 && damageAllowed)
    {
        const float harm = OccupantImpactHarm(impulse.Length3(), handling.GetFloat(kHandlingMass));
        if (harm > 0.0f)
            HarmOccupants(harm);
    }

    Matrix44 bodyToWorld;
    Matrix44 worldToBody;
    GetBodyMatrices(bodyToWorld, worldToBody);
    float s = 0.0f;
    Vector4 direction{0.0f, 0.0f, 0.0f, 0.0f};
    // Starting values for the measurement: a world-point contact already carries its place in the
    // lever, any other starts at the body's origin.
    Vector4 point = worldPoint ? contact.m_a.m_lever : bodyToWorld.m_rows[3];
    point.w = 1.0f;
    bool ownBody = true;
    // A failed measurement ends the hit, except for a world-point contact, which goes on with the
    // starting values above.
    if (!MeasureImpact(bodyHit, contact, impulse, kinematicTank, s, direction, point, ownBody) && !worldPoint)
        return;
    // A contact the solver could not measure (a body without mass, a broken impulse) does nothing.
    if (!std::isfinite(s) || !IsFinite3(direction) || !IsFinite3(point) || !AcquireParts())
        return;

    // The third argument is the part of the hit direction that lies along the body's z axis.
    const float stun =
        ImpactStunTime(contact.m_b.m_surface, s, direction.Dot3(bodyToWorld.m_rows[2]), m_physicsLod, m_stunTotal);
    if (stun > 0.0f)
        SetStun(stun, stun);

    // The cooldown is restarted with the fire, and the rule reads it again at the next impact, so
    // a run of contacts is judged against it.
    if (damageAllowed && ImpactStartsFire(GetDamage(), m_limits[0], handling.GetFloat(kHandlingFireScale), s,
                                          m_explosionCooldown))
    {
        StartFireTimer(false);
        m_explosionCooldown = kImpactFireCooldown;
    }

    // From here the point is also needed in body space, where the box size and the side ratio
    // apply. The world-space point is kept for the effects.
    Vector4 pv = worldToBody.TransformPoint(point);
    pv.w = 1.0f;
    if (ownBody && damageAllowed)
        ApplyWheelHit(bodyToWorld, worldToBody, pv, s);

    // Worked out now from the damage before the part hits, but stored only after them, so it
    // replaces whatever they leave in m_damage.
    float worldPointDamage = m_damage;
    const bool worldPointDamageApplies = worldPoint && damageAllowed && !AreDamageRewardsOn();
    if (worldPoint && damageAllowed)
    {
        // The wheels have already used the original point; the side ratio and the part hits use
        // this one. Likewise s grows only now: a measured speed of 2 goes on as 16.
        pv = BoxPointInDirection(pv, box);
        s *= kWorldPointSpeedScale;
        // With damage 0.3, limits 0.4 and 0.5 and a scale of 1, the result is 0.3 + 0.5 * 0.4 * 1
        // * 0.25 = 0.35. The clamp keeps it within 0 to 1.
        if (worldPointDamageApplies)
            worldPointDamage = std::clamp(m_damage + m_limits[1] * m_limits[0] * handling.GetFloat(kHandlingFireScale) *
                                                         kWorldPointDamageScale,
                                          0.0f, 1.0f);
    }

    const float sideRatio = SideRatioOfPoint(pv, box.x);
    const Vector4 dv = worldToBody.TransformDirection(direction);
    s = SideWeightedImpactSpeed(s, dv, pv.z, box.z);
    // A slow hit stops here for a kinematic tank: occupants, stun, fire and wheels have been dealt
    // with, but parts and effects are left alone.
    if (kinematicTank && s < kTankImpactSpeed)
        return;

    // Called in a replay too, since its answer also decides whether effects start.
    const bool lidFound = !ownBody && HitSwingingPiece(bodyHit, s, damageAllowed);
    if (damageAllowed)
    {
        // The parts are walked even when a loose piece was struck; ownBody is then false and is
        // handed on as the apply argument. Corner damage and cracks are refreshed afterwards, so
        // that they follow the new part state.
        HitPartsNearImpact(s, dv, sideRatio, pv, ownBody);
        UpdateCornerDamage(true);
        RebuildAllCracks(bodyToWorld);
    }
    // A result that is not finite would spoil the stored damage for good, so the old value is
    // kept.
    if (worldPointDamageApplies)
        m_damage = std::isfinite(worldPointDamage) ? worldPointDamage : m_damage;

    // Effects are held back for a struck lid, for world-point contacts and while the vehicle is
    // still settling.
    if (!lidFound && m_settleSteps < 1 && !worldPoint)
        StartCrashEffects(point, dv, s, ownBody, bodyToWorld);
}

// Walks the model's nodes to find the swinging part whose body was struck, adds the hit to that
// part and detaches it once its sum passes the limit. Returns whether the struck piece is a lid,
// also when a cooldown or a replay keeps it from taking damage.
bool StandardVehicle::HitSwingingPiece(PhysicsBody* bodyHit, float speed, bool damageAllowed)
{
    const VehicleModelResource& model = m_definition->GetModel();
    const int32_t partCount = m_definition->GetPartCount();
    const HandlingBlock& handling = Handling();
    bool lidFound = false;
    // A negative index ends the walk, so a model without nodes never enters the loop.
    for (int32_t n = model.GetNodeCount() > 0 ? 0 : -1; n >= 0;)
    {
        const VehicleModelNode& node = *model.GetNode(n);
        if (node.m_part >= partCount)
            break;
        VehiclePartRecord* const part = FindPart(node.m_part);
        if (part == nullptr)
        {
            n = NextNodeInTable(model, n);
            continue;
        }
        // A detached part no longer carries its children, so its whole subtree is passed over.
        if (part->m_state == EPartState_Detached)
        {
            n = NextNodeAfterSubtree(model, n);
            continue;
        }
        if (part->m_piece == bodyHit && part->m_state == EPartState_Swinging)
        {
            const bool lid = IsLidPart(node.m_kind, node.m_id);
            lidFound = lidFound || lid;
            if (part->m_hitCooldown <= 0.0f && damageAllowed)
            {
                const float strength = SwingingPieceStrength(speed, lid, GetJointAngle(part->m_piece));
                AccumulatePartDamage(node.m_part, node.m_part, strength, 1.0f, 1.0f, 0.5f,
                                     m_limits[0] * handling.GetFloat(kHandlingFireScale), true, false);
                const bool bodyPart = node.m_kind == kPartNodeKindBody && node.m_id == kBodyPartId;
                // Tested after the hit has been accumulated, so this very hit can be the one that
                // tears the piece off.
                if (part->m_impactSum >
                    SwingingPieceDetachSum(m_limits[2], handling.GetFloat(kHandlingDetachScale), bodyPart))
                    SetPartState(node.m_part, EPartState_Detached, GetPartTransform(node.m_part), true, nullptr, false);
                // One hit damages one part only; without this the walk would go on to later nodes.
                break;
            }
        }
        n = NextNodeInTable(model, n);
    }
    return lidFound;
}

// Offers the hit to each attached part in node order and leaves the reach and strength to
// ApplyPartHit. Detached subtrees are skipped, and nodes without a part record or model part are
// stepped over singly, so their children still get their turn.
void StandardVehicle::HitPartsNearImpact(float speed, const Vector4& direction, float sideRatio, const Vector4& point,
                                         bool apply)
{
    const VehicleModelResource& model = m_definition->GetModel();
    const int32_t partCount = m_definition->GetPartCount();
    for (int32_t n = model.GetNodeCount() > 0 ? 0 : -1; n >= 0;)
    {
        const VehicleModelNode& node = *model.GetNode(n);
        if (node.m_part >= partCount)
            break;
        VehiclePartRecord* const part = FindPart(node.m_part);
        if (part == nullptr || model.GetPart(node.m_part) == nullptr)
        {
            n = NextNodeInTable(model, n);
            continue;
        }
        if (part->m_state == EPartState_Detached)
        {
            n = NextNodeAfterSubtree(model, n);
            continue;
        }
        // A swinging part takes the hit for its subtree. The part's world transform goes with the
        // hit: a hinge the hit makes is built where the part is now.
        const bool swinging = part->m_state == EPartState_Swinging && part->m_piece != nullptr;
        // Whether the part swings was noted before this call, because the hit may change its
        // state, and the step below must follow the state the part had when it was struck.
        ApplyPartHit(n, speed, direction, sideRatio, GetPartTransform(node.m_part), point, apply);
        n = swinging ? NextNodeAfterSubtree(model, n) : NextNodeInTable(model, n);
    }
}

// Starts debris and dust at the hit point, then throws loose pieces if the definition allows it. A
// missing effect object skips only its own effect; a missing manager ends the method.
void StandardVehicle::StartCrashEffects(const Vector4& point, const Vector4& vehicleDirection, float speed,
                                        bool ownBody, const Matrix44& bodyToWorld)
{
    // Pulls the tint towards a mid tone: a channel of 0 gives 0.125 and one of 1 gives 0.875, with
    // blue slightly higher at 0.1625 and 0.9125.
    const Vector4 k{kTintShare * m_tint.x + 0.125f, kTintShare * m_tint.y + 0.125f, kTintShare * m_tint.z + 0.1625f,
                    1.0f};
    const PhysicsBody* const main = MainBody();
    const Vector4 v = main != nullptr ? main->GetLinearVelocity() : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    const Vector4 w = main != nullptr ? main->GetAngularVelocity() : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    VisualEffectsManager* const effects = VehicleDrawServices::Get().m_effects;
    if (effects == nullptr)
        return;

    if (CrashDebrisEffect* const debris = effects->AcquireCrashDebrisEffect())
    {
        float length = 0.0f;
        const Vector4 e = DirectionOrZero(m_linearVelocity.Subtract(vehicleDirection), length);
        debris->SetColour(k.x * kColourBytes, k.y * kColourBytes, k.z * kColourBytes);
        debris->SetRate(ownBody ? kOwnDebrisAmount : kPieceDebrisAmount);
        debris->SetIntensity(kDebrisSpeedScale * length);
        debris->Start(point.x, point.y, point.z, e.x, e.y, e.z);
    }
    if (CrashDustEffect* const dust = effects->AcquireCrashDustEffect())
    {
        dust->SetIntensity(kDustIntensity);
        dust->Start(point.x, point.y, point.z);
    }
    if (!m_definition->GetSwitch(kImpactDebrisSwitch))
        return;
    DebrisPieces* const pieces = effects->GetDebrisPieces();
    // The colour is set before anything is thrown below, and is the tint k darkened by a further
    // quarter.
    if (pieces != nullptr)
    {
        pieces->m_red = kTintShare * k.x;
        pieces->m_green = kTintShare * k.y;
        pieces->m_blue = kTintShare * k.z;
    }
    float length = 0.0f;
    SpawnImpactDebris(point, DirectionOrZero(m_linearVelocity, length), ImpactDebrisStrength(speed));

    float spin = 0.0f;
    const Vector4 axis = DirectionOrZero(w, spin);
    // Without a main body w is zero, so spin is zero and the method ends here; that is what makes
    // the use of main below valid.
    if (spin == 0.0f || pieces == nullptr || std::fabs(axis.Dot3(bodyToWorld.m_rows[1])) > kUprightSpin)
        return;
    const Vector4 centre = main->GetPosition();
    Vector4 u = v.Add(point.Subtract(centre).Cross(w));
    // Pieces thrown from below the centre must not head into the ground: at a point under the
    // centre, a vertical part of -3 becomes 3.
    if (u.y < 0.0f && point.y < centre.y)
        u.y = -u.y;
    const Vector4 thrown = u.Scale3(kSpinPieceSpeed);
    if (IsFinite3(u))
        pieces->Spawn(point.x, point.y, point.z, thrown.x, thrown.y, thrown.z, kSpinPieceSize, kSpinPieceCount, true);
}
