/*
 * Holds the on-foot AI's whole state in fixed arrays, so tracking and grouping characters needs no
 * allocation by this class, and a request beyond a limit is refused. The storage owns the records,
 * while the record list, the groups and the speech turn point into it. Other code works through
 * the FootCharacterAi interface, and the getters show the state from outside. The object must not
 * be copied, as the copy's pointers would lead into the original's storage.
 */
#pragma once

#include "ai/population/onfoot/FootCharacterRecord.h"
#include "ai/population/onfoot/ObstacleCylinder.h"
#include "core/maths/RandomGenerator.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/seams/SimulationSeams.h"

#include <array>
#include <cstdint>

class CharacterInterface;
class TargetableObject;

/// A gathering point and the records wandering round it.
struct FootPositionGroup
{
    static constexpr uint32_t kMembers = 8;
    // Cleared together with the rest when the last member leaves. A free entry is reused for any
    // later point.
    bool m_used = false;
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_count = 0;
    // The first m_count entries are filled and the others are null. The records belong to the AI
    // object, not to the group.
    std::array<FootCharacterRecord*, kMembers> m_members{};
};

/// The records surrounding one target, each with its slot on the ring.
struct FootTargetGroup
{
    static constexpr uint32_t kMembers = 10;
    static constexpr int32_t kStartCountdown = 300;
    bool m_used = false;
    TargetableObject* m_target = nullptr;
    // Drawn once when the group is made, as a random share of a full turn, so groups do not share
    // one orientation.
    float m_startAngle = 0.0f;
    int32_t m_countdown = kStartCountdown;
    bool m_flag = false;
    uint32_t m_count = 0;
    std::array<FootCharacterRecord*, kMembers> m_members{};
    std::array<Vector4, kMembers> m_slots{};
    // Drawn when a member joins, as 1 plus up to 6.
    std::array<float, kMembers> m_ringRadius{};
    /// The target as the members aim at it when they engage.
    TargetRef m_aim;
};

/// The on-foot AI of the officers out of their vehicles (the global object behind
/// FootCharacterAi::Shared once installed).
class OnFootOfficerAi final : public FootCharacterAi
{
public:
    static constexpr uint32_t kMaxRecords = 48;
    static constexpr uint32_t kMaxPositionGroups = 4;
    static constexpr uint32_t kMaxTargetGroups = 5;
    static constexpr uint32_t kMaxObstacles = 48;
    static constexpr uint32_t kFirstSeed = 123435;
    static constexpr uint32_t kReseedFactor = 12345;

    /// Reads the performance counter (ticks) and its frequency (ticks per second).
    using CounterSource = int64_t (*)();
    using FrequencySource = float (*)();

    OnFootOfficerAi();

    /// The object the game runs (installed as FootCharacterAi::Shared).
    static OnFootOfficerAi& Global();
    /// Where the reseed reads the time from (null: the platform's performance counter).
    static void SetCounterSource(CounterSource counter, FrequencySource frequency);

    void Initialise(int64_t startCounter) override;
    // Makes any record pointer that a caller still holds refer to a blank record.
    void Reset() override;
    void Update(uint32_t stepPhase, bool eraNow) override;

    // Null has three causes: a null character, no free record, or a character that was in a group
    // and has just left it.
    FootCharacterRecord* Track(CharacterInterface* character) override;
    FootCharacterRecord* TrackAndActivate(CharacterInterface* character) override;
    // Sets the seat to board and marks the character as not on foot. Null means that it had no
    // record and none could be made.
    FootCharacterRecord* SetVehicleSeat(CharacterInterface* character, VehicleBody* vehicle, int32_t seat) override;
    void RemoveCharacter(CharacterInterface* character) override;
    // False for a null target, a full group, no free group or no free record. Being in the group
    // already counts as success.
    bool AssignToGroup(CharacterInterface* character, TargetableObject* target) override;
    bool AssignToPositionGroup(CharacterInterface* character, const Vector4& point) override;
    void DisbandTargetGroup(TargetableObject* target) override;
    void CancelBoarding(VehicleBody* vehicle) override;
    void ClearCharacterFlag(CharacterInterface* character) override;
    void GiveWeapon(CharacterInterface* character, int32_t definition) override;
    bool HasTrackedCharacterNear(const Vector4& point, float squaredRadius) const override;

    uint32_t GetRecordCount() const { return m_recordCount; }
    // Here n is a place in the list and not a storage slot. Removing a record moves the later ones
    // down, so do not keep n across a removal.
    const FootCharacterRecord* GetRecord(uint32_t n) const { return n < m_recordCount ? m_records[n] : nullptr; }
    FootCharacterRecord* FindRecord(const CharacterInterface* character);
    uint32_t GetPositionGroupCount() const { return m_positionGroupCount; }
    uint32_t GetTargetGroupCount() const { return m_targetGroupCount; }
    const FootTargetGroup* FindTargetGroup(const TargetableObject* target) const;
    int32_t GetSpeechCountdown() const { return m_speechCountdown; }
    /// The record that had the speech turn in the last update (none: nobody).
    const FootCharacterRecord* GetSpeechTurn() const { return m_speechTurn; }
    uint32_t GetObstacleCount() const { return m_obstacleCount; }
    // The AI's own generator, not a copy: each draw taken through it changes the AI's later
    // choices.
    RandomGenerator& GetRandom() { return m_random; }

private:
    FootCharacterRecord* MakeRecord(CharacterInterface* character);
    FootCharacterRecord* FindOrMake(CharacterInterface* character);
    void LeaveGroups(FootCharacterRecord& record);
    void EraseRecord(uint32_t index);
    void ResetWeapon(FootCharacterRecord& record, int32_t definition);

    void BuildObstacles();
    void AddObstacle(const CharacterInterface* character);
    void PickSpeechTurn();
    void UpdateRecord(FootCharacterRecord& record, bool eraNow);

    std::array<FootCharacterRecord, kMaxRecords> m_storage{};
    // True for exactly the slots that m_records points to. MakeRecord and EraseRecord change both
    // together.
    std::array<bool, kMaxRecords> m_storageUsed{};
    // Packed at the front, in the order the records were made, with null behind the last.
    std::array<FootCharacterRecord*, kMaxRecords> m_records{};
    uint32_t m_recordCount = 0;
    std::array<FootPositionGroup, kMaxPositionGroups> m_positionGroups{};
    // The number of groups marked as used. They may lie anywhere in the array, so loops go over
    // the whole array and test m_used.
    uint32_t m_positionGroupCount = 0;
    std::array<FootTargetGroup, kMaxTargetGroups> m_targetGroups{};
    uint32_t m_targetGroupCount = 0;
    std::array<ObstacleCylinder, kMaxObstacles> m_obstacles{};
    std::array<const CharacterInterface*, kMaxObstacles> m_obstacleOwners{};
    uint32_t m_obstacleCount = 0;
    uint32_t m_baseObstacleCount = 0;
    RandomGenerator m_random;
    int32_t m_speechCountdown = 0;
    // EraseRecord clears this when its record goes, so it does not point at a freed slot.
    FootCharacterRecord* m_speechTurn = nullptr;
    // Chooses the weapon a new record starts with. A record that already exists keeps its weapon
    // when this changes, until GiveWeapon replaces it.
    bool m_eraNow = true;
};
