/*
 * Decides what a hit does to a prop and works out how far it bends. DecidePropHit runs the impact
 * through the model's flags, threshold and break mode, adding up repeated hits in PropDamageRing
 * where asked, and answers an action while filling in the impact's result fields. For bending,
 * PropBendStep turns an impulse into an angle, and BendPropMatrix turns the prop about its pivot
 * by an angle, holding the total turn from its placement to kBendCap.
 */
#include "world/static/PropHit.h"

#include <algorithm>
#include <cmath>

float PropDamageRing::Add(const void* object, float strength)
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        // A known object's sum grows in place without moving to the front, so the order is that of
        // first hits.
        if (m_pairs[i].m_object == object)
        {
            m_pairs[i].m_sum += strength;
            return m_pairs[i].m_sum;
        }
    }
    // When full, the last pair is dropped, and with it the sum of the object added longest ago.
    const uint32_t kept = std::min(m_count, kHeld - 1);
    // Runs from the back so that each pair is copied before it is overwritten.
    for (uint32_t i = kept; i > 0; --i)
        m_pairs[i] = m_pairs[i - 1];
    m_pairs[0] = {object, strength};
    m_count = kept + 1;
    return strength;
}

float PropDamageRing::Find(const void* object) const
{
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_pairs[i].m_object == object)
            return m_pairs[i].m_sum;
    return 0.0f;
}

EPropHitAction DecidePropHit(const PropDescription& model, PropImpact& impact, const void* object, bool hasBody,
                             PropDamageRing& damage)
{
    impact.m_result = EPropHitResult_Nothing;
    if (!model.HasFlag(EPropPhysicsFlag_Hittable))
        return EPropHitAction_None;
    if (model.HasFlag(EPropPhysicsFlag_NeedsFlag2Impact) && impact.m_allowFlag2 == 0)
        return EPropHitAction_None;
    float strength = impact.m_strength;
    if (impact.m_accumulate != 0)
    {
        if (!model.HasFlag(EPropPhysicsFlag_AccumulatesDamage))
            return EPropHitAction_None;
        // Counted even if the hit then proves too weak: with a threshold of 10, three hits of 4
        // sum to 4, 8 and 12, and the third gets through. The sum replaces the strength in all
        // later comparisons.
        strength = damage.Add(object, strength);
    }
    // Written before the comparison, so the caller learns the threshold even from a hit that fails
    // it.
    impact.m_appliedThreshold = model.m_threshold;
    // A forced impact skips only this threshold, not the flag checks above.
    if (impact.m_forced == 0 && strength < model.m_threshold)
        return EPropHitAction_None;
    if (model.HasFlag(EPropPhysicsFlag_NoBreak))
        return EPropHitAction_EffectsOnly;

    const bool hasPieces = model.m_pieceCount > 0;
    bool shatter = false;
    switch (model.m_breakMode)
    {
    case EPropBreakMode_Knock:
        break;
    case EPropBreakMode_ShatterAboveBendLimit:
        // Strictly above the limit; a model without pieces cannot shatter and goes on to the knock
        // modes.
        shatter = hasPieces && strength > model.m_bendLimit;
        break;
    case EPropBreakMode_Shatter:
        shatter = hasPieces;
        break;
    default:
        return EPropHitAction_EffectsOnly;
    }
    if (shatter)
    {
        impact.m_result = EPropHitResult_Shattered;
        impact.m_continues = 0;
        return EPropHitAction_Shatter;
    }

    EPropHitAction action = EPropHitAction_Loose;
    if (model.m_knockMode == EPropKnockMode_Bend)
    {
        // With a limit of 50, strength 30 bends the prop; strength 60 frees its body if it has
        // one, and otherwise knocks it loose. m_noBend rules out bending at any strength.
        if (strength < model.m_bendLimit && impact.m_noBend == 0)
            action = EPropHitAction_Bend;
        else if (hasBody)
            action = EPropHitAction_FreeBentBody;
    }
    else if (model.m_knockMode == EPropKnockMode_Hinge)
    {
        if (strength < model.m_bendLimit)
            action = EPropHitAction_Hinge;
        else if (hasBody)
            action = EPropHitAction_ReleaseHinged;
    }
    switch (action)
    {
    // Reports nothing although an action is returned, and leaves m_continues as the caller set it.
    case EPropHitAction_FreeBentBody:
        impact.m_result = EPropHitResult_Nothing;
        break;
    case EPropHitAction_Bend:
        impact.m_result = EPropHitResult_Moved;
        impact.m_continues = 1;
        break;
    default:
        impact.m_result = EPropHitResult_Moved;
        impact.m_continues = 0;
        break;
    }
    return action;
}

float PropBendStep(const Vector4& impulse)
{
    // Grows linearly with the impulse, capped so that one step cannot exceed the whole allowed
    // bend.
    return std::min(PropPhysics::kBendCap, PropPhysics::kBendGain * impulse.Length3());
}

namespace
{
/// Row-vector rotation by `angle` about the unit axis.
Matrix44 AxisRotation(const Vector4& axis, float angle)
{
    // The axis must have unit length. A quarter turn about z gives row 0 = (0, 1, 0), taking x to
    // y.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    Matrix44 m = Matrix44::Identity();
    m.m_rows[0] = {t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0.0f};
    m.m_rows[1] = {t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0.0f};
    m.m_rows[2] = {t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0.0f};
    return m;
}

Matrix44 RotationPart(const Matrix44& m)
{
    Matrix44 r = m;
    r.m_rows[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    return r;
}

/// The matrix with its rotation replaced, keeping `pivot` where it was.
Matrix44 TurnAboutPivot(const Matrix44& current, const Matrix44& turn, const Vector4& pivot)
{
    // The translation is left out here because row 3 is worked out separately below.
    Matrix44 out = Matrix44::Multiply(RotationPart(current), turn);
    // The body's origin relative to the pivot turns with it.
    const Vector4 offset{current.m_rows[3].x - pivot.x, current.m_rows[3].y - pivot.y, current.m_rows[3].z - pivot.z, 0.0f};
    // With the pivot at (1, 0, 0) and the origin at (3, 0, 0), a quarter turn about z takes the
    // offset (2, 0, 0) to (0, 2, 0), putting the origin at (1, 2, 0).
    const Vector4 turned{offset.x * turn.m_rows[0].x + offset.y * turn.m_rows[1].x + offset.z * turn.m_rows[2].x,
                         offset.x * turn.m_rows[0].y + offset.y * turn.m_rows[1].y + offset.z * turn.m_rows[2].y,
                         offset.x * turn.m_rows[0].z + offset.y * turn.m_rows[1].z + offset.z * turn.m_rows[2].z, 0.0f};
    out.m_rows[3] = {pivot.x + turned.x, pivot.y + turned.y, pivot.z + turned.z, 1.0f};
    return out;
}
} // namespace

float PropRotationAngle(const Matrix44& from, const Matrix44& to)
{
    // trace(from^T to) = 1 + 2 cos(angle) for rotation rows.
    float trace = 0.0f;
    trace += from.m_rows[0].Dot3(to.m_rows[0]);
    trace += from.m_rows[1].Dot3(to.m_rows[1]);
    trace += from.m_rows[2].Dot3(to.m_rows[2]);
    // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp. The angle
    // is unsigned, from 0 to pi.
    return std::acos(std::clamp((trace - 1.0f) * 0.5f, -1.0f, 1.0f));
}

Matrix44 BendPropMatrix(const Matrix44& placement, const Matrix44& current, const Vector4& pivot, const Vector4& axis,
                        float angle)
{
    Vector4 unit = axis;
    unit.w = 0.0f;
    const float length = unit.Length3();
    // A zero or NaN axis has no direction to turn about, so the pose is kept.
    if (!(length > 0.0f))
        return current;
    unit = unit.Scale3(1.0f / length);
    Matrix44 bent = TurnAboutPivot(current, AxisRotation(unit, angle), pivot);
    // Measured from the original placement rather than the current pose, so repeated small bends
    // share one cap.
    const float total = PropRotationAngle(placement, bent);
    if (total > PropPhysics::kBendCap)
    {
        // If the cap were 1.0 and the total 1.25, the excess share would be 0.2 and the turn back
        // 0.25.
        const float excess = (total - PropPhysics::kBendCap) / total;
        // Back along the turn: the bends are about the joint's axis, so the excess share of the total
        // is undone about the same axis.
        const float back = angle >= 0.0f ? -excess * total : excess * total;
        bent = TurnAboutPivot(bent, AxisRotation(unit, back), pivot);
    }
    return bent;
}
