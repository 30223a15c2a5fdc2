/*
 * Counts the phrase requests and voice stops made to a character sound bank and keeps the latest
 * arguments of each, then passes the call to the base bank unchanged, so callers still get its
 * real answer. Earlier arguments are overwritten, and nothing resets the counts.
 */
#pragma once

// A character sound bank without a phrase file that notes what the characters ask of it.

#include "sound/game/CharacterSoundBank.h"

#include <cstdint>

class RecordingCharacterVoices final : public CharacterSoundBank
{
public:
    RecordingCharacterVoices() : CharacterSoundBank(nullptr) {}

    int32_t Say(const CharacterInterface* speaker, int32_t category) override
    {
        ++m_phrasesAsked;
        m_lastSpeaker = speaker;
        m_lastCategory = category;
        return CharacterSoundBank::Say(speaker, category);
    }
    void StopVoicesOf(const CharacterInterface* speaker) override
    {
        ++m_voiceStops;
        m_lastStopped = speaker;
        CharacterSoundBank::StopVoicesOf(speaker);
    }

    int32_t GetPhrasesAsked() const { return m_phrasesAsked; }
    int32_t GetLastCategory() const { return m_lastCategory; }
    const CharacterInterface* GetLastSpeaker() const { return m_lastSpeaker; }
    int32_t GetVoiceStops() const { return m_voiceStops; }
    const CharacterInterface* GetLastStopped() const { return m_lastStopped; }

private:
    int32_t m_phrasesAsked = 0;
    // Starts at -1; check the phrase count to tell "never asked" from a request that passed -1.
    int32_t m_lastCategory = -1;
    const CharacterInterface* m_lastSpeaker = nullptr;
    int32_t m_voiceStops = 0;
    const CharacterInterface* m_lastStopped = nullptr;
};
