#pragma once

// MNTYPE_PLAYER_PROFILE_CONTROL: changes the player's profile from a mission: money, a level switch,
// the mission's grade and record, the game's completion, and autosaves.
#include "missions/graph/MissionNode.h"
#include "sound/SoundHandle.h"

#include <cstdint>

class PlayerProfileControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 271;
    /// Bank slot 0's sounds of money given and taken.
    static constexpr int kMoneySoundSlot = 0;
    static constexpr int kMoneyGivenSound = 4;
    static constexpr int kMoneyTakenSound = 5;
    /// The HUD's best lap time (minutes, seconds, hundredths) and race position.
    static constexpr int32_t kBestLapItem = 73;
    static constexpr int32_t kRacePositionItem = 74;
    static constexpr int32_t kTopGrade = 3;

    enum EActivity : int32_t
    {
        EActivity_AddMoney = 1,
        EActivity_TakeMoney = 2,
        EActivity_LevelSwitch = 3,
        EActivity_TopGrade = 6,
        EActivity_Record = 8,
        EActivity_FirstGrade = 9,
        EActivity_Complete = 10,
        EActivity_Autosave = 11,
    };

    /// A record's word: minutes in the low 16 bits, then seconds and hundredths as signed bytes.
    static uint32_t PackRecord(int32_t minutes, int32_t seconds, int32_t hundredths);
    /// Whether record `a` is below record `b`: by minutes, then seconds, then hundredths.
    static bool IsRecordLower(uint32_t a, uint32_t b);
    /// The race missions, whose record is the best lap; the extra ones also keep a race position.
    static bool IsRaceMission(int32_t missionId);
    static bool IsExtraMission(int32_t missionId);

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    void ChangeMoney(int64_t change, int sound);
    void SwitchLevel();
    void RecordResult();

    int32_t m_activity = 0;
    int32_t m_value = 0;
    SoundHandle m_sound;
};
