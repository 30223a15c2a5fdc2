/*
 * Shares police members out among the targets of one dispatch cycle by weight. Each record holds
 * one weight per member, and members are matched to records by comparing them. Sending a member
 * lowers the record's remaining units, and withdrawing one zeroes that member's column and marks
 * the records contested, so that a rescale can fit the other weights to the units still wanted. A
 * null target marks a closed record, which sums, choices and rescaling skip.
 */
#include "ai/pursuit/police/PursuitAssignment.h"

void PursuitAssignment::Close()
{
    // The contested, assigned and priority flags keep their values here; only Clear puts them back
    // to their defaults.
    m_target = nullptr;
    m_felony = 0.0f;
    m_remaining = 0;
    m_requested = 0;
    m_weights.fill(0.0f);
}

void PursuitAssignment::ScaleWeightsTo(float units, bool soleMemberWins)
{
    float total = 0.0f;
    for (float weight : m_weights)
        total += weight;
    // Nobody has a weight: nothing to share out (and nothing to divide by).
    if (!(total > 0.0f))
        return;
    if (soleMemberWins)
    {
        for (float& weight : m_weights)
        {
            // Exact comparison works because adding zeros leaves a float unchanged: with
            // non-negative weights, one equals the total only when the others add nothing to it.
            if (weight == total)
            {
                weight = kSoleWeight;
                return;
            }
        }
    }
    // Weights 1 and 3 scaled to 2 units give a scale of 0.5 and become 0.5 and 1.5.
    const float scale = units / total;
    for (float& weight : m_weights)
        weight *= scale;
}

void PursuitAssignments::Clear()
{
    m_records.fill(PursuitAssignment{});
}

float PursuitAssignments::TotalFor(uint32_t member) const
{
    float total = 0.0f;
    for (const PursuitAssignment& record : m_records)
        if (record.m_target != nullptr)
            total += record.m_weights[member];
    return total;
}

uint32_t PursuitAssignments::BestTargetFor(uint32_t member) const
{
    uint32_t best = kNone;
    float bestWeight = 0.0f;
    for (uint32_t k = 0; k < kCount; ++k)
    {
        const PursuitAssignment& record = m_records[k];
        if (record.m_target == nullptr)
            continue;
        const float weight = record.m_weights[member];
        const bool tieToPriority =
            best != kNone && weight == bestWeight && record.m_priority != 0 && m_records[best].m_priority == 0;
        // The best weight starts at zero, so a member with no positive weight gets kNone. On equal
        // weights the earlier record stays unless only the later one has priority.
        if (weight > bestWeight || tieToPriority)
        {
            best = k;
            bestWeight = weight;
        }
    }
    return best;
}

void PursuitAssignments::Withdraw(uint32_t member)
{
    for (PursuitAssignment& record : m_records)
    {
        record.m_weights[member] = 0.0f;
        record.m_contested = 1;
    }
}

void PursuitAssignments::CountSent(uint32_t index, bool carriesPassenger)
{
    PursuitAssignment& record = m_records[index];
    const uint32_t sent = carriesPassenger ? 2u : 1u;
    // Clamped at zero: one unit left and two sent would otherwise wrap to 255 in the byte.
    record.m_remaining = static_cast<uint8_t>(record.m_remaining > sent ? record.m_remaining - sent : 0u);
    record.m_assigned = 1;
    if (record.m_remaining != 0)
        return;
    bool anyLeft = false;
    for (float& weight : record.m_weights)
    {
        if (weight < kLeftoverWeight)
            weight = 0.0f;
        // The sent member's own weight counts here too unless Withdraw has already zeroed it, and
        // can keep the record open.
        anyLeft = anyLeft || weight > 0.0f;
    }
    if (!anyLeft)
        record.m_target = nullptr;
}

void PursuitAssignments::RescaleContested()
{
    for (PursuitAssignment& record : m_records)
        if (record.m_target != nullptr && record.m_contested != 0)
            record.ScaleWeightsTo(static_cast<float>(record.m_remaining), record.m_assigned == 0);
}

uint32_t PursuitAssignments::MostWanted() const
{
    uint32_t best = kNone;
    for (uint32_t k = 0; k < kCount; ++k)
    {
        const PursuitAssignment& record = m_records[k];
        if (record.m_target == nullptr || record.m_remaining == 0)
            continue;
        if (best == kNone || record.m_remaining > m_records[best].m_remaining ||
            (record.m_remaining == m_records[best].m_remaining && record.m_priority != 0 &&
             m_records[best].m_priority == 0))
            best = k;
    }
    return best;
}
