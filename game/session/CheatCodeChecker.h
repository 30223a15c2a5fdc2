#pragma once

#include "sound/SoundHandle.h"

#include <cstdint>

/// The codes the pause menu's code page takes: a code typed exactly (case and length) earns its
/// reward of the profile; the all-weapons and all-vehicles codes also switch their reward on and
/// act at once.
class CheatCodeChecker
{
public:
    static constexpr int kNoMatch = -1;
    static constexpr int kAllWeaponsReward = 10;
    static constexpr int kAllVehiclesReward = 11;
    /// The confirmation sound.
    static constexpr int kSoundSlot = 0;
    static constexpr int kSoundId = 3;

    struct Code
    {
        int32_t m_reward;
        char m_text[12];
    };
    static const Code kCodes[8];

    CheatCodeChecker() = default;
    ~CheatCodeChecker() { m_sound.Stop(); }
    CheatCodeChecker(const CheatCodeChecker&) = delete;
    CheatCodeChecker& operator=(const CheatCodeChecker&) = delete;

    /// The reward of the code the text is, applied; -1 when it is none. Kept as the last result.
    int Check(const char16_t* text);
    int GetLastResult() const { return m_lastResult; }

private:
    void Apply(int reward);

    int m_lastResult = kNoMatch;
    OneShotSound m_sound;
};
