#pragma once

#include <cstddef>
#include <cstdint>

/// One binding slot: an input code (a button) or an axis index, and a flag byte (a button: 1
/// inverts it; an axis: 1 takes its positive half, 0 its negative half).
struct InputBinding
{
    uint16_t m_code = 0;
    uint8_t m_isButton = 0;
    uint8_t m_flag = 0;
};

enum EInputBindingKind : uint8_t
{
    EInputBindingKind_Button = 0,   ///< the smaller of the two slot values
    EInputBindingKind_Axis = 1,     ///< slot 1's value minus slot 0's
};

/// The bindings of one action: its kind, the slot count (always 2) and two slots.
struct InputBindingRecord
{
    static constexpr uint8_t kSlotCount = 2;

    uint8_t m_kind = 0;
    uint8_t m_slotCount = 0;
    uint8_t m_reserved[2] = {};
    InputBinding m_slots[kSlotCount];
};
static_assert(sizeof(InputBinding) == 4);
static_assert(sizeof(InputBindingRecord) == 12);

/// The action domains of the binding table.
enum EInputDomain : int
{
    EInputDomain_Frontend = 0,
    EInputDomain_Simulation = 1,
    EInputDomain_Visuals = 2,
    EInputDomain_Count = 3,
};

/// A domain's place among the actions: the ids of its records (first to end, end excluded) and
/// the ids that are real actions (its _Begin marker owns the first record but is no action).
struct InputDomainRange
{
    int m_firstId;
    int m_endId;
    int m_firstAction;
    int m_lastAction;

    uint32_t RecordCount() const { return uint32_t(m_endId - m_firstId); }
    bool HasRecord(int action) const { return action >= m_firstId && action < m_endId; }
    bool HasAction(int action) const { return action >= m_firstAction && action <= m_lastAction; }
};

inline constexpr InputDomainRange kInputDomainRanges[EInputDomain_Count] = {
    {4, 48, 5, 47},
    {49, 102, 50, 101},
    {103, 112, 104, 111},
};

/// A domain's block of the table: its record count, then its records.
template <uint32_t RecordCount>
struct InputBindingBlock
{
    static constexpr uint32_t kRecordCount = RecordCount;

    uint32_t m_count = 0;
    InputBindingRecord m_records[RecordCount];
};

/// The game's bindings of the three domains, 1284 bytes; the profile stores it byte for byte.
struct InputBindingTable
{
    static constexpr size_t kBytes = 1284;

    InputBindingBlock<44> m_frontend;
    InputBindingBlock<53> m_simulation;
    InputBindingBlock<9> m_visuals;

    /// A domain's count word, which its records follow; null for a domain outside 0-2.
    uint32_t* DomainBlock(int domain);
    const uint32_t* DomainBlock(int domain) const;
    /// The first record of a domain; null for a domain outside 0-2.
    InputBindingRecord* DomainRecords(int domain);
    const InputBindingRecord* DomainRecords(int domain) const;
};
static_assert(sizeof(InputBindingTable) == InputBindingTable::kBytes);

/// Makes a record unbound: a button action whose slot 0 never fires (0x8000) and whose slot 1
/// always does (0x8001). The flag bytes and the reserved bytes are left as they are.
void MakeUnbound(InputBindingRecord& record);

/// Whether a code is an input the input service has (a key, mouse, joystick or pad button, or
/// one of the two fixed codes).
bool IsKnownButtonCode(uint32_t code);
/// Whether a stored record can be read as it stands: kind 0 or 1, two slots, each a known button
/// or an axis index below 15, with a flag of 0 or 1.
bool IsValidBindingRecord(const InputBindingRecord& record);
