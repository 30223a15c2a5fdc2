#pragma once

#include "characters/animation/CharacterTypeTable.h"
#include "characters/animation/ClipRef.h"
#include "core/maths/RandomGenerator.h"
#include "world/seams/CharacterRosterService.h"

#include <cstdint>

/// The character types the game can show (service 115): which models are resident, which era is
/// playing, the player's type, the types spawners get for their roles, the era's seven generic
/// clips, and the owner of the Character resource kind towards the spooler.
class CharacterModelRoster : public CharacterRosterService
{
public:
    enum EFlag : uint8_t
    {
        EFlag_Wanted = 0x01,
        EFlag_Locked = 0x02,
        EFlag_SwapChosen = 0x04,
        EFlag_InPackage = 0x10,
        EFlag_Resident = 0x20,
    };
    static constexpr int32_t kRowCount = CharacterTypeTable::kRowCount;
    static constexpr int32_t kMaxCandidates = 60;
    static constexpr uint16_t kNoType = 0xFFFF;
    static constexpr int32_t kEraClipCount = 7;
    static constexpr int32_t kReleaseSteps = 1200;
    static constexpr int32_t kStartPlayerType = 29;

    struct Candidate
    {
        int32_t m_type = 0;
        uint32_t m_roleMask = 0;
        int32_t m_weight = 0;
    };
    struct EraClip
    {
        ClipRef m_clip;
        float m_duration = 0.0f;
        float m_rootSpeed = 0.0f;
    };
    struct SimilarType
    {
        int32_t m_distance = 0;
        uint16_t m_type = kNoType;
        bool m_secondVariant = false;
    };

    CharacterModelRoster();
    ~CharacterModelRoster() override;

    /// The re-seed of every roster's generator after its first seeding (the game takes it from the
    /// C library's generator; tests and replays set their own). Null: the fixed seed again.
    static void SetReseedSource(uint32_t (*source)());
    /// The service, or null.
    static CharacterModelRoster* Get();

    // --- Era and player ----------------------------------------------------------------------
    int GetEra() const override { return m_era; }
    void SetEra(int era) override;
    int GetPlayerCharacterType() const override { return m_playerType; }
    void SetPlayerCharacterType(int type) override;
    void MarkPackagedTypes() override;
    const EraClip& GetEraClip(int32_t slot) const { return s_eraClips[slot]; }
    /// Looks the era's clips up again (a clip set arrived or left).
    void RefreshEraClips();

    // --- Rows ----------------------------------------------------------------------------------
    void SetTypePriorities(const int32_t* types, const uint8_t* priorities, int32_t count);
    void AddUse(int32_t type);
    void RemoveUse(int32_t type);
    /// Null for a type outside 0-205.
    const CharacterTypeRecord* GetTypeRecord(int32_t type) const;
    CharacterTypeRecord* GetTypeRecord(int32_t type);
    uint32_t GetRoleMask(int32_t type) const;
    int32_t GetOwnClipGroup(int32_t type) const;
    int32_t GetBaseClipGroup(int32_t type) const;
    uint16_t GetExtraValue(int32_t type) const;
    bool IsResident(int32_t type) const;
    bool IsInPackage(int32_t type) const;
    bool IsResidentAndWanted(int32_t type) const;
    float RandomScale(int32_t type) const;
    int32_t GetTotalUseCount() const { return m_totalUses; }

    // --- Choice of types -----------------------------------------------------------------------
    int32_t PickType(uint32_t seed, uint32_t required, uint32_t excluded, bool strict, bool equalWeights);
    int32_t FindResidentType();
    SimilarType FindSimilarType(int32_t type, uint32_t seed) const;
    /// The colour distance of two codes (0-15).
    static int32_t ColourDistance(int32_t a, int32_t b);

    // --- Step ---------------------------------------------------------------------------------
    void Update() override;

    // --- The Character kind's handler ------------------------------------------------------------
    uint16_t ChooseSwapOut(int32_t type);
    void OnRequested(int32_t type);
    void OnReleased(int32_t type);
    using SpoolKindOwner::OnLoaded;
    void OnLoaded(int32_t type, int mode);
    void SetLocked(int32_t type, bool on);
    void ClearReleasedFlag() { m_releasedThisCycle = false; }
    int32_t GetResidentCount() const { return m_residentCount; }
    int32_t GetUnlockedResidentCount() const { return m_unlockedResidentCount; }
    int32_t GetEraSpecialResidentCount() const { return m_eraSpecialResidentCount; }
    bool IsRequestPending() const { return m_requestPending; }
    int32_t GetStepCounter() const { return m_stepCounter; }
    void SetSpecialArea(bool on) { m_specialArea = on; }

    // SpoolKindOwner: the spooler's calls reach the handler above.
    int32_t AcquireSlot(uint16_t id, int mode, bool urgent) override;
    void ReleaseSlot(uint16_t id) override;
    bool AddEntity(uint16_t id, int mode) override;
    void SetEntityMode(uint16_t id, int mode) override;

private:
    void BuildList();
    bool PassesRoleRule(const CharacterTypeRecord& row) const;
    /// The era-special type to ask the spooler for, or -1.
    int32_t PickEraSpecialRequest();
    void ReleaseOne();

    static EraClip s_eraClips[kEraClipCount];

    CharacterTypeRecord m_rows[kRowCount];
    Candidate m_listA[kMaxCandidates];
    int32_t m_countA = 0;
    Candidate m_listB[kMaxCandidates];
    int32_t m_countB = 0;
    RandomGenerator m_random;
    int32_t m_residentCount = 0;
    int32_t m_eraSpecialResidentCount = 0;
    int32_t m_unlockedResidentCount = 0;
    int32_t m_totalUses = 0;
    int32_t m_playerType = kStartPlayerType;
    int32_t m_fallbackType = 0;
    bool m_listsValid = false;
    bool m_playerTypeSet = false;
    int m_era = -1;
    bool m_releasedThisCycle = false;
    bool m_requestPending = false;
    bool m_specialArea = false;
    int32_t m_stepCounter = 0;
    uint8_t m_eraThenResident[std::size(CharacterTypeTable::kEraThenList)] = {};
    uint8_t m_eraNowResident[std::size(CharacterTypeTable::kEraNowList)] = {};
};
