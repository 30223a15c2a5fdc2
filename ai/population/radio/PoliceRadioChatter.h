#pragma once

#include "ai/population/radio/PoliceRadioWorld.h"
#include "ai/population/radio/RadioSampleList.h"
#include "core/maths/RandomGenerator.h"

#include <array>
#include <cstdint>

/// The message kinds the police radio says. The police ask for one by stamping the tick on it; the
/// radio picks the most pressing fresh kind once the air has been quiet long enough.
enum ERadioKind : int32_t
{
    ERadioKind_Death = 0,
    ERadioKind_OutOfPlay = 1,
    ERadioKind_PursuitStart = 2,
    ERadioKind_SearchOver = 3,
    ERadioKind_VehicleExit = 4,
    ERadioKind_CallFive = 5,
    ERadioKind_CallSix = 6,
    ERadioKind_TrafficNote = 7,
    ERadioKind_FootNote = 8,
    ERadioKind_FromVehicleNote = 9,
    ERadioKind_Heading = 10,
    ERadioKind_District = 11,
    ERadioKind_VehicleEntry = 12,
    /// A unit came: 13 + `ERadioUnit`.
    ERadioKind_UnitCame = 13,
    ERadioKind_FirstExit = 18,
    ERadioKind_InvestigationArrival = 19,
    ERadioKind_Idle = 20,
};

/// Which kind of unit the dispatch sent (added to `ERadioKind_UnitCame`).
enum ERadioUnit : int32_t
{
    ERadioUnit_Patrol = 0,
    ERadioUnit_FootBlock = 1,
    ERadioUnit_RoadBlock = 2,
    ERadioUnit_PoliceUnit = 3,
    ERadioUnit_Heavy = 4,
};

/// The police radio: a record inside the police service of what the police told it (each note
/// stamps its message kind with the radio's tick and sets the attribute it speaks of), and the voice
/// that, once per world step, picks the kind most worth saying, composes it from numbered speech
/// samples and hands the list to the speech queue (service 104).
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
    /// Ticks each sample of the last message holds the air, and the quiet wanted after it.
    static constexpr int32_t kTicksPerSample = 120;
    static constexpr float kSilenceTicks = 480.0f;
    static constexpr float kSilenceOffset = 0.75f;
    /// Silence beyond which the radio asks itself for an idle call.
    static constexpr float kIdleSilence = 4.0f;

    /// One row of the priority table: how long a request stays fresh, how long a kind waits after
    /// it was last said, and its weight.
    struct KindPriority
    {
        uint32_t m_window;
        uint32_t m_gap;
        int32_t m_weight;
    };
    static const std::array<KindPriority, kKindCount> kPriorities;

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

    /// Where the speech reads the player and the police's offender test (null: the running world,
    /// nobody an offender).
    void SetWorld(const PoliceRadioWorld* world) { m_world = world; }

    /// One world step: the tick moves on, the quiet is measured and the most pressing fresh kind
    /// may be said.
    void Update();
    /// Composes the kind's message and starts it on the speech queue; an empty message says nothing.
    /// Answers the number of samples said.
    int32_t Say(int32_t kind);
    /// Asks for the kind now.
    void Request(int32_t kind);
    uint32_t GetTick() const { return m_tick; }
    /// The priority the kind has now with the given silence (0 when not asked for since last said).
    float PriorityOf(int32_t kind, float silence) const;
    /// The silence factor now, before clamping.
    float RawSilence() const;

    // ---- What the police tell (each stamps its kind) ----
    /// A firing offence of the player (table 0 traffic, 1 on foot, 2 from a vehicle) and its row.
    void NoteOffence(int32_t table, int32_t row);
    void NoteInvestigationReport(int32_t table, int32_t row);
    void NoteDistrict(int32_t district);
    void NoteHeading(int32_t heading);
    void NoteDeath();
    void NoteOutOfPlay();
    void NotePursuitStart();
    /// The search is over: said at once.
    void NoteSearchOver();
    void NoteVehicleEntry();
    void NoteVehicleExit();
    /// A unit came after the offender on channel 0 (`ERadioUnit`).
    void NoteUnitKind(int32_t unit);
    /// The first officers got out of their vehicle at the target.
    void NoteOfficersOut();
    /// A unit arrived at the investigation point.
    void NoteInvestigationArrival();
    /// Whether the police pursue the player on channel 0.
    void NoteContact(bool contact)
    {
        m_contact = contact ? 1 : 0;
        m_contactTick = m_tick;
    }
    /// The player died or went out of play (speech of the chase stops), or is back in play.
    void SetSuppressed(bool suppressed) { m_suppress = suppressed ? 1 : 0; }
    /// The earlier era's form of the calls.
    void SetAlternateForm(bool alternate) { m_alternateForm = alternate ? 1 : 0; }
    /// The pursuit is over: its start is forgotten and the radio falls quiet.
    void ResetPursuit();
    void SetActive() { m_active = true; }

    const RowNote& GetOffence() const { return m_offence; }
    const RowNote& GetInvestigationReport() const { return m_investigation; }
    const ValueNote& GetDistrict() const { return m_district; }
    const ValueNote& GetHeading() const { return m_heading; }
    uint32_t GetDeathTick() const { return m_requested[ERadioKind_Death]; }
    uint32_t GetOutOfPlayTick() const { return m_requested[ERadioKind_OutOfPlay]; }
    uint32_t GetPursuitStartTick() const { return m_requested[ERadioKind_PursuitStart]; }
    uint32_t GetSearchOverTick() const { return m_searchOver; }
    uint32_t GetVehicleEntryTick() const { return m_requested[ERadioKind_VehicleEntry]; }
    uint32_t GetVehicleExitTick() const { return m_requested[ERadioKind_VehicleExit]; }
    const ValueNote& GetUnitKind() const { return m_unitKind; }
    uint32_t GetOfficersOutTick() const { return m_requested[ERadioKind_FirstExit]; }
    bool HasContact() const { return m_contact != 0; }
    bool IsActive() const { return m_active; }
    /// The last message composed and started (empty before the first).
    const RadioSampleList& GetLastMessage() const { return m_lastMessage; }
    int32_t GetLastKind() const { return m_lastKind; }

    // ---- Sample appenders ----
    void AppendAttributeA(RadioSampleList& list) const;
    void AppendAttributeB(RadioSampleList& list) const;
    void AppendAttributeC(RadioSampleList& list);
    void AppendAttributeD(RadioSampleList& list) const;
    void AppendAttributeE(RadioSampleList& list) const;
    void AppendVehicleModel(RadioSampleList& list) const;
    void AppendDescription(RadioSampleList& list, bool attributeA, bool attributeB, bool model);
    /// The sample a radio flag of the vehicle sound parameters names (-1: none).
    static int32_t ModelSampleOfRadioFlag(uint32_t flag);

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
    /// Whether the chase calls may be said: contact and not suppressed.
    bool MayCall() const { return m_contact != 0 && m_suppress == 0; }
    void Compose(int32_t kind, RadioSampleList& list);
    /// A description by attribute C (7), D (8) or E (9).
    void ComposeDescription(int32_t kind, RadioSampleList& list);
    void ComposeIdle(RadioSampleList& list);
    bool Chance(float probability) { return m_random.NextUnitFloat() < probability; }
    const PoliceRadioWorld& World() const;

    uint32_t m_tick = 1;
    const PoliceRadioWorld* m_world = nullptr;
    RowNote m_offence;
    RowNote m_investigation;
    ValueNote m_district;
    ValueNote m_heading;
    ValueNote m_unitKind;
    uint32_t m_searchOver = kNever;
    uint32_t m_contactTick = kNever;
    bool m_active = false;
    RadioSampleList m_lastMessage;
    int32_t m_lastKind = -1;
};
