#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"

#include <cstdint>

class RandomGenerator;

/// Pedestrian class bits: the class word of a pedestrian.
enum EPedestrianClass : int32_t
{
    EPedestrianClass_Ordinary = 0x1,
    EPedestrianClass_Bold = 0x2,
    EPedestrianClass_Officer = 0x4,
};

/// Service 40: which reaction a pedestrian of a class shows to the events that just happened.
/// Made and destroyed by the pedestrian manager; nothing in it changes after construction.
class PedestrianTypeTables
{
public:
    static constexpr uint32_t kClassBits = 3;
    static constexpr uint32_t kEventBits = 15;
    static constexpr uint32_t kEntries = kClassBits * (kEventBits + 1);
    static constexpr uint32_t kMaxCandidates = 45;

    /// A list of reaction kinds one of which is drawn.
    struct OptionList
    {
        const uint8_t* m_values = nullptr;
        uint32_t m_count = 0;
    };

    PedestrianTypeTables();

    /// The event word after the priority rows: what a stronger event masks away.
    static uint16_t FilterEvents(uint16_t events);
    /// One reaction kind (1-36; 0 keeps strolling) for the class word and the event word, drawn
    /// with the generator. `boldEnabled` keeps class bit 0x2; without it a bold pedestrian reacts as an
    /// ordinary one.
    int32_t PickReaction(int32_t classWord, uint16_t events, bool boldEnabled, RandomGenerator& random);
    /// The entry of class bit i (1-3) and event bit j (1-15).
    const OptionList& Entry(uint32_t classBit, uint32_t eventBit) const { return m_table[classBit + 3 * eventBit]; }

private:
    OptionList m_table[kEntries + kClassBits];
    uint8_t m_candidates[kMaxCandidates] = {};
    uint32_t m_candidateCount = 0;
};

TAMSOL_SERVICE_TYPE(EWorldService_PedestrianTypeTables, PedestrianTypeTables);
