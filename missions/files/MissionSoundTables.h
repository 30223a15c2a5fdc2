#pragma once

// The mission's sound chunks: the streamed speech bank of "LESB" and the sound banks of "LEPS".
#include "missions/files/MissionFileLayout.h"

#include <cstdint>

/// "LESB": the mission's streamed bank, asked for at the mission's own spool position.
class MissionStreamedBank
{
public:
    /// Reads the chunk: the bank id, or -1 (ready) when the count is 0.
    void Attach(const uint8_t* data, uint64_t size);
    /// Asks the streamer for the bank at the mission's request position; answers the ready flag.
    bool Request(int32_t missionId);
    /// True without a bank; else the streamer's answer, asked again while it is false.
    bool IsReady();
    /// Gives the bank back; the id becomes -1.
    void Release();
    int32_t GetBankId() const { return m_bankId; }

private:
    bool Ask();

    int32_t m_bankId = -1;
    int32_t m_missionId = -1;
    bool m_ready = true;
};

/// "LEPS": references to at most 48 sound banks (slots 0 to 351), held while the instance lives.
class MissionSoundBankList
{
public:
    MissionSoundBankList() = default;
    ~MissionSoundBankList();
    MissionSoundBankList(const MissionSoundBankList&) = delete;
    MissionSoundBankList& operator=(const MissionSoundBankList&) = delete;

    /// Adds a reference to each id of the chunk; keeps the ids whose reference was taken.
    void Load(const uint8_t* data, uint64_t size);
    /// Gives every kept reference back.
    void ReleaseAll();
    uint32_t Count() const { return m_count; }
    int32_t GetBankId(uint32_t index) const { return index < m_count ? m_ids[index] : -1; }

private:
    int32_t m_ids[MissionFileLayout::kMaxSoundBanks] = {};
    uint32_t m_count = 0;
};
