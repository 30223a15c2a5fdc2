#pragma once

#include "core/maths/RandomGenerator.h"

#include <array>
#include <cstdint>

/// The police radio's record: what the police told it and when (in its own ticks), and the fields
/// its speech reads. It keeps the notes; choosing a message and speaking it is left to the police
/// units' radio voice.
class PoliceRadioChatter
{
public:
    static constexpr int32_t kKindCount = 21;
    static constexpr uint32_t kNever = 0;
    static constexpr int32_t kNoAttributeD = 19;
    static constexpr int32_t kNoAttributeE = 11;
    static constexpr int32_t kNoAttributeB = 9;
    static constexpr int32_t kNoAttributeC = 18;
    /// The heading of an offender that stands still.
    static constexpr int32_t kStationaryHeading = 9;

    /// A table and row with the tick it was told.
    struct RowNote
    {
        int32_t m_table = -1;
        int32_t m_row = -1;
        uint32_t m_tick = kNever;
    };
    /// A value with the tick it was told.
    struct ValueNote
    {
        int32_t m_value = -1;
        uint32_t m_tick = kNever;
    };

    PoliceRadioChatter();

    /// One world step: the tick counter moves on.
    void Update() { ++m_tick; }
    uint32_t GetTick() const { return m_tick; }

    void NoteOffence(int32_t table, int32_t row) { m_offence = RowNote{table, row, m_tick}; }
    void NoteInvestigationReport(int32_t table, int32_t row) { m_investigation = RowNote{table, row, m_tick}; }
    void NoteDistrict(int32_t district) { m_district = ValueNote{district, m_tick}; }
    void NoteHeading(int32_t heading) { m_heading = ValueNote{heading, m_tick}; }
    void NoteDeath() { m_death = m_tick; }
    void NoteOutOfPlay() { m_outOfPlay = m_tick; }
    void NotePursuitStart() { m_pursuitStart = m_tick; }
    void NoteSearchOver() { m_searchOver = m_tick; }
    void NoteVehicleEntry() { m_vehicleEntry = m_tick; }
    void NoteVehicleExit() { m_vehicleExit = m_tick; }
    void NoteUnitKind(int32_t kind) { m_unitKind = ValueNote{kind, m_tick}; }
    void NoteOfficersOut() { m_officersOut = m_tick; }
    void NoteContact(bool contact)
    {
        m_contact = contact ? 1 : 0;
        m_contactTick = m_tick;
    }
    /// The pursuit is over: its start is forgotten and the radio falls quiet.
    void ResetPursuit()
    {
        m_pursuitStart = kNever;
        m_active = false;
    }
    void SetActive() { m_active = true; }

    const RowNote& GetOffence() const { return m_offence; }
    const RowNote& GetInvestigationReport() const { return m_investigation; }
    const ValueNote& GetDistrict() const { return m_district; }
    const ValueNote& GetHeading() const { return m_heading; }
    uint32_t GetDeathTick() const { return m_death; }
    uint32_t GetOutOfPlayTick() const { return m_outOfPlay; }
    uint32_t GetPursuitStartTick() const { return m_pursuitStart; }
    uint32_t GetSearchOverTick() const { return m_searchOver; }
    uint32_t GetVehicleEntryTick() const { return m_vehicleEntry; }
    uint32_t GetVehicleExitTick() const { return m_vehicleExit; }
    const ValueNote& GetUnitKind() const { return m_unitKind; }
    uint32_t GetOfficersOutTick() const { return m_officersOut; }
    bool HasContact() const { return m_contact != 0; }
    bool IsActive() const { return m_active; }

    // The fields the speech reads.
    uint8_t m_contact = 0;
    uint8_t m_suppress = 0;
    int32_t m_attributeD = kNoAttributeD;
    int32_t m_attributeE = kNoAttributeE;
    uint8_t m_alternateForm = 0;
    int32_t m_attributeB = kNoAttributeB;
    int32_t m_attributeA = 0;
    int32_t m_attributeC = kNoAttributeC;
    uint32_t m_lastMessageTick = kNever;
    int32_t m_lastMessageSamples = 0;
    std::array<uint32_t, kKindCount> m_requested{};
    std::array<uint32_t, kKindCount> m_said{};
    RandomGenerator m_random;

private:
    uint32_t m_tick = 0;
    RowNote m_offence;
    RowNote m_investigation;
    ValueNote m_district;
    ValueNote m_heading;
    uint32_t m_death = kNever;
    uint32_t m_outOfPlay = kNever;
    uint32_t m_pursuitStart = kNever;
    uint32_t m_searchOver = kNever;
    uint32_t m_vehicleEntry = kNever;
    uint32_t m_vehicleExit = kNever;
    ValueNote m_unitKind;
    uint32_t m_officersOut = kNever;
    uint32_t m_contactTick = kNever;
    bool m_active = false;
};
