#pragma once

// The speech queue (service 104) that notes every list it is asked to start and what its voice
// began to play, then plays the list as the real queue does.

#include "sound/SoundVoice.h"
#include "sound/game/SpeechQueue.h"

#include <cstdint>
#include <utility>
#include <vector>

class RecordingSpeechQueue final : public SpeechQueue
{
public:
    void Start(const int32_t* codes, int count) override
    {
        m_started.emplace_back(codes, codes + (count > 0 ? count : 0));
        SpeechQueue::Start(codes, count);
        const Voice* const voice = GetHandle().GetVoice();
        m_firstPlayed.emplace_back(voice != nullptr ? voice->GetBank() : -1, voice != nullptr ? voice->GetSound() : -1);
    }

    const std::vector<std::vector<int32_t>>& GetStarted() const { return m_started; }
    /// For each list started, the bank slot and sound its first code began to play ((-1, -1): none).
    const std::vector<std::pair<int, int>>& GetFirstPlayed() const { return m_firstPlayed; }
    void Forget()
    {
        m_started.clear();
        m_firstPlayed.clear();
    }

private:
    std::vector<std::vector<int32_t>> m_started;
    std::vector<std::pair<int, int>> m_firstPlayed;
};
