/*
 * Condenses a live vehicle's damage into compact records and spreads such a summary back over the
 * parts. MakeBodyState is the hub: it collects the damage summary, crack counts, paint, tint and
 * damage values, and the state and snapshot methods size or write what it returns.
 * ApplyDamageSummary is the way back and loses detail: the parts were reduced to four corner
 * values and one impact total, so each part's values are estimated from where it sits in the box.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/MarkStore.h"
#include "vehicles/bodies/VehicleDamageRecord.h"
#include "vehicles/bodies/VehiclePartGeometry.h"
#include "vehicles/bodies/VehicleStateRecord.h"
#include "vehicles/dynamics/DynamicsCreationRecord.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>
#include <cmath>

namespace
{
/// A summary shows damage from these on.
constexpr float kShownCornerDamage = 0.125f;
constexpr float kShownImpactSum = 0.03125f;
/// Crack counts are kept only when the vehicle has more than this many.
constexpr int32_t kKeptCrackTotal = 16;

/// The translation of the inverse of a rest matrix: where the part sits in the body.
Vector4 RestPositionOf(const Matrix44& rest)
{
    // With unit rows at right angles, the inverse's translation is minus the dot product of each
    // row with t. For an unrotated part with t = (1, 0, -2) this gives (-1, 0, 2). The shortcut
    // does not hold for a scaled matrix.
    const Vector4& t = rest.m_rows[3];
    return Vector4{-rest.m_rows[0].Dot3(t), -rest.m_rows[1].Dot3(t), -rest.m_rows[2].Dot3(t), 1.0f};
}

/// The value within [0, 1]; 0 when not finite.
float InUnitRange(float value)
{
    // std::clamp hands a NaN straight back because its comparisons fail, so finiteness is tested
    // first. An infinite value becomes 0, not 1.
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

/// 2 × a ÷ (a + b), 0 when the sum is 0.
float ShareOf(float a, float b)
{
    // The two shares of a pair add up to 2: values 0.6 and 0.2 give 1.5 and 0.5, equal values give
    // 1 each.
    const float sum = a + b;
    return sum != 0.0f ? 2.0f * a / sum : 0.0f;
}
} // namespace

// The clamp keeps a definition with more parts than VehiclePartSet holds from running loops past
// the part array. Without a definition there are no slots.
int32_t StandardVehicle::GetPartSlotCount() const
{
    return m_definition != nullptr ? std::clamp(m_definition->GetPartCount(), 0, VehiclePartSet::kPartCount) : 0;
}

// Fills out in any case; the result says whether the damage is enough to show. Without a part set,
// corners and wheels are still reported.
bool StandardVehicle::SummariseDamage(DamageSummary& out) const
{
    out = DamageSummary{};
    const int32_t parts = GetPartSlotCount();
    float sumA = 0.0f;
    float sumB = 0.0f;
    float impactSum = 0.0f;
    if (m_parts != nullptr)
    {
        for (int32_t slot = 0; slot < parts; ++slot)
        {
            const VehiclePartRecord& part = m_parts->m_parts[slot];
            // A detached part counts as fully damaged on both sides and adds at least 1 to the
            // impact sum, whatever its own values say.
            if (part.m_state >= EPartState_Detached)
            {
                out.m_detachedMask |= 1u << slot;
                sumA += 1.0f;
                sumB += 1.0f;
                impactSum += std::max(part.m_impactSum, 1.0f);
            }
            else
            {
                sumA += part.m_sideDamageA;
                sumB += part.m_sideDamageB;
                impactSum += part.m_impactSum;
            }
            if (part.m_glassLevel == 1)
                out.m_glassLevel1Mask |= 1u << slot;
            else if (part.m_glassLevel == 2)
                out.m_glassLevel2Mask |= 1u << slot;
        }
    }
    // The mean runs over undamaged slots too, so one detached part among ten raises it by 0.1.
    // Each corner then takes the larger of its own value and the mean of its side.
    const float meanA = parts > 0 ? sumA / float(parts) : 0.0f;
    const float meanB = parts > 0 ? sumB / float(parts) : 0.0f;
    out.m_frontA = std::max(m_cornerDamage[0], meanA);
    out.m_frontB = std::max(m_cornerDamage[1], meanB);
    out.m_rearA = std::max(m_cornerDamage[2], meanA);
    out.m_rearB = std::max(m_cornerDamage[3], meanB);
    out.m_impactSum = impactSum;
    for (int32_t wheel = 0; wheel < kWheelCount; ++wheel)
    {
        if (m_wheels[wheel].m_wheelLost != 0)
            out.m_wheelLostMask = uint16_t(out.m_wheelLostMask | (1u << wheel));
        if (m_wheels[wheel].m_tyreFlat != 0)
            out.m_tyreFlatMask = uint16_t(out.m_tyreFlatMask | (1u << wheel));
    }
    return out.m_frontA >= kShownCornerDamage || out.m_frontB >= kShownCornerDamage ||
           out.m_rearA >= kShownCornerDamage || out.m_rearB >= kShownCornerDamage || out.m_detachedMask != 0 ||
           out.m_wheelLostMask != 0 || out.m_tyreFlatMask != 0 || out.m_impactSum >= kShownImpactSum ||
           out.m_glassLevel1Mask != 0 || out.m_glassLevel2Mask != 0;
}

bool StandardVehicle::GatherCrackCounts(CrackCounts& out) const
{
    out = CrackCounts{};
    if (m_definition == nullptr || !m_definition->GetModel().HasGlass() || m_effectState == nullptr)
        return false;
    for (int32_t slot = 0; slot < MarkStore::kPartCount && slot < CrackCounts::kPartCount; ++slot)
    {
        int32_t count = 0;
        for (const MarkStore::KindSlots& kind : m_effectState->GetPart(slot).m_kinds)
            for (const uint8_t cracks : kind.m_crackCounts)
                count += cracks;
        // The count goes into a byte, so it stops at 255 instead of wrapping: 260 cracks would
        // otherwise be stored as 4.
        out.m_counts[slot] = uint8_t(std::min(count, 255));
    }
    return true;
}

VehicleBodyState StandardVehicle::MakeBodyState() const
{
    VehicleBodyState state;
    state.m_hasSummary = SummariseDamage(state.m_summary);
    state.m_hasCrackCounts = GatherCrackCounts(state.m_crackCounts) && state.m_crackCounts.GetTotal() > kKeptCrackTotal;
    // Counts that are not kept, such as a total of exactly 16, are cleared so that the state
    // carries no numbers it says it lacks.
    if (!state.m_hasCrackCounts)
        state.m_crackCounts = CrackCounts{};
    state.m_wrecked = m_wrecked != 0 || m_exploded != 0;
    state.m_tint[0] = m_tint.x;
    state.m_tint[1] = m_tint.y;
    state.m_tint[2] = m_tint.z;
    // The missing-paint value is tested before the mask, or it would turn into an ordinary index.
    // The mask keeps the low four bits: index 18 is stored as 2.
    state.m_paintIndex = m_paintIndex == kNoPaint ? VehicleBodyState::kNoPaint : uint8_t(m_paintIndex & 15u);
    state.m_limit = m_limits[0];
    state.m_damage = m_damage;
    state.m_damageExtra = m_damageExtra;
    return state;
}

size_t StandardVehicle::WriteState(std::span<uint8_t> destination) const
{
    return WriteVehicleBodyState(MakeBodyState(), destination);
}

int32_t StandardVehicle::GetStateSize() const
{
    return int32_t(MakeBodyState().GetSize());
}

void StandardVehicle::ApplyDamageSummary(const DamageSummary& summary)
{
    if (!AcquireParts() || m_definition == nullptr)
        return;
    const int32_t parts = GetPartSlotCount();
    const Vector4 box = m_definition->GetBoxSize();
    // The shares steer impact towards the more damaged end of each side. When both ends of a side
    // are 0, both shares are 0 and that side hands out no impact.
    const float fA = ShareOf(summary.m_frontA, summary.m_rearA);
    const float rA = ShareOf(summary.m_rearA, summary.m_frontA);
    const float fB = ShareOf(summary.m_frontB, summary.m_rearB);
    const float rB = ShareOf(summary.m_rearB, summary.m_frontB);
    const float impactPerPart = parts > 0 ? summary.m_impactSum / float(parts) : 0.0f;
    for (int32_t slot = 0; slot < parts; ++slot)
    {
        VehiclePartRecord& part = m_parts->m_parts[slot];
        const uint32_t bit = 1u << slot;
        if ((summary.m_detachedMask & bit) != 0)
        {
            // The state is written directly rather than through SetPartState, and the part's glass
            // level and damage values stay as they are.
            part.m_state = EPartState_Detached;
            continue;
        }
        if ((summary.m_glassLevel2Mask & bit) != 0)
            SetPartGlassLevel(slot, 2, true);
        else if ((summary.m_glassLevel1Mask & bit) != 0)
            SetPartGlassLevel(slot, 1, true);

        const VehicleModelPart* const placement = m_definition->GetModel().GetPart(slot);
        const Vector4 rest = placement != nullptr ? RestPositionOf(RestMatrixOf(*placement)) : Vector4{};
        // k weighs the front: the body's front lies towards +z. A box without length or width
        // leaves the part where the middle of the body would be.
        const float k = std::clamp(box.z != 0.0f ? 0.5f + rest.z / box.z : 0.5f, 0.0f, 1.0f);
        // q weighs side A, which lies towards -x: in a box 2 wide, a part at x = -1 gets q = 1.
        // Unlike k it is not clamped, so a part outside the box can get a negative share, which
        // ends as 0 below.
        const float q = box.x != 0.0f ? 0.5f - rest.x / box.x : 0.5f;
        // A stored summary comes from outside: side damages stay within [0, 1], impact sums finite
        // and not negative.
        part.m_sideDamageA = InUnitRange((1.0f - k) * summary.m_rearA + k * summary.m_frontA);
        part.m_sideDamageB = InUnitRange((1.0f - k) * summary.m_rearB + k * summary.m_frontB);
        // Blends rear and front by k, then sides B and A by q. With fA = 1.5 and an impact total
        // of 4 over 8 parts, a part at the very front on side A (k = 1, q = 1) gets 0.5 × 1.5 =
        // 0.75.
        const float share = ((1.0f - k) * rB + k * fB) * (1.0f - q) + ((1.0f - k) * rA + k * fA) * q;
        const float impact = impactPerPart * share;
        part.m_impactSum = std::isfinite(impact) ? std::max(impact, 0.0f) : 0.0f;
    }
}

void StandardVehicle::FillDamageRecord(VehicleDamageRecord& out) const
{
    const int32_t parts = GetPartSlotCount();
    for (int32_t slot = 0; slot < parts; ++slot)
    {
        const VehiclePartRecord* const part = m_parts != nullptr ? &m_parts->m_parts[slot] : nullptr;
        out.m_sideDamage[slot][0] = part != nullptr ? part->m_sideDamageA : 0.0f;
        out.m_sideDamage[slot][1] = part != nullptr ? part->m_sideDamageB : 0.0f;
        out.m_partStates[slot] = part != nullptr ? int32_t(part->m_state) : 0;
        out.m_glassLevels[slot] = part != nullptr ? int32_t(part->m_glassLevel) : 0;
    }
    for (int32_t light = 0; light < kLightCount; ++light)
        out.m_lightBroken[light] = m_lights[light].m_broken;
    for (int32_t wheel = 0; wheel < kWheelCount; ++wheel)
    {
        out.m_tyreFlat[wheel] = m_wheels[wheel].m_tyreFlat;
        out.m_wheelLost[wheel] = m_wheels[wheel].m_wheelLost;
    }
    CrackCounts counts;
    if (m_effectState == nullptr || !GatherCrackCounts(counts))
        return;
    for (int32_t slot = 0; slot < parts; ++slot)
        out.m_crackSums[slot] = counts.m_counts[slot];
}

// --- The whole record ------------------------------------------------------------------------------

RecordLayout StandardVehicle::GetSnapshotSize(int32_t flags) const
{
    RecordLayout layout;
    size_t dynamics = 0;
    if ((flags & VehicleStateSnapshot::kWithoutDynamics) == 0 && m_dynamics != nullptr)
        dynamics = size_t(m_dynamics->GetSnapshotSize());
    layout.m_size = int32_t(GetVehicleStateRecordSize(dynamics, MakeBodyState()));
    layout.m_alignment = 4;
    return layout;
}

size_t StandardVehicle::WriteSnapshot(std::span<uint8_t> destination, uint32_t /*ignored*/, int32_t flags)
{
    const VehicleBodyState body = MakeBodyState();
    if ((flags & VehicleStateSnapshot::kWithoutDynamics) != 0 || m_dynamics == nullptr)
        return WriteVehicleStateRecord(destination, {}, VehicleStateRecordHeader::kAbsent, body);
    DynamicsCreationRecord record;
    DynamicsSnapshotHeader header;
    m_dynamics->WriteSnapshot(record, header);
    const size_t size = std::min(size_t(m_dynamics->GetSnapshotSize()), sizeof(record.m_bytes));
    // Adds the record's own header to the first block's size, so the word also counts the bytes in
    // front of the dynamics data.
    const auto motionWord = uint16_t(header.m_firstBlockSize + VehicleStateRecordHeader::kSize);
    return WriteVehicleStateRecord(destination, std::span<const uint8_t>(record.m_bytes, size), motionWord, body);
}
