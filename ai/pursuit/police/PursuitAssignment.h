#pragma once

#include <array>
#include <cstdint>

struct AiPursuitTargetRef;

/// One target of a dispatch cycle (an offender or the investigation) with the units it still wants
/// and the weight each available member has for it.
struct PursuitAssignment
{
    static constexpr uint32_t kMemberSlots = 10;
    /// The weight a member holding an assignment's whole total takes: it always wins.
    static constexpr float kSoleWeight = 11.0f;

    AiPursuitTargetRef* m_target = nullptr;
    float m_felony = 0.0f;
    uint8_t m_contested = 1;
    uint8_t m_remaining = 0;
    uint8_t m_requested = 0;
    uint8_t m_assigned = 0;
    /// The offender behind the record has priority (ties of weight go to it).
    uint8_t m_priority = 0;
    std::array<float, kMemberSlots> m_weights{};

    /// Empty: no target, no units, no weights.
    void Close();
    /// Scales the weights to sum to `units`; a member holding the whole total takes 11.0 instead,
    /// and weights summing to nothing stay as they are.
    void ScaleWeightsTo(float units, bool soleMemberWins);
};

/// The scratch of one dispatch cycle: the five offenders in map order, then the investigation.
class PursuitAssignments
{
public:
    static constexpr uint32_t kOffenderRecords = 5;
    static constexpr uint32_t kInvestigationRecord = 5;
    static constexpr uint32_t kCount = 6;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    /// Below this a weight is dropped once its target wants no more units.
    static constexpr float kLeftoverWeight = 0.0004f;

    void Clear();
    PursuitAssignment& operator[](uint32_t index) { return m_records[index]; }
    const PursuitAssignment& operator[](uint32_t index) const { return m_records[index]; }

    /// A member's weight summed over the records that have a target.
    float TotalFor(uint32_t member) const;
    /// The record with the member's largest weight; a tie goes to an offender with priority.
    uint32_t BestTargetFor(uint32_t member) const;
    /// Takes the member's weights off every record and marks them contested.
    void Withdraw(uint32_t member);
    /// The member is sent to the record: one unit fewer (two with a passenger aboard); once it
    /// wants none, small weights go and with none left the record closes.
    void CountSent(uint32_t record, bool carriesPassenger);
    /// Every contested record with a target gets its weights summing to its remaining units again.
    void RescaleContested();
    /// The record wanting the most units (a tie goes to an offender with priority), or kNone.
    uint32_t MostWanted() const;

private:
    std::array<PursuitAssignment, kCount> m_records{};
};
