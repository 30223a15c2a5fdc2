#pragma once

// The game audio services the sound manager makes for a level. Those below are still at their
// least: each takes its block of the game data and is updated, stopped and cleared when the
// manager says, and none plays anything yet (the character sounds, the music, the environment and
// the effect sounds); the others have their own headers, included here.

#include "core/maths/Vector4.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/GameSoundData.h"
#include "sound/game/AiOneShotSounds.h"
#include "sound/game/PositionalSounds.h"
#include "sound/game/SpeechQueue.h"
#include "sound/music/MusicPlaylist.h"
#include "sound/vehicle/SurfaceSoundTables.h"
#include "sound/vehicle/VehicleSoundParams.h"
#include "sound/vehicle/VehicleSoundSets.h"

/// What every one of them keeps: the game data it was given.
class GameAudioService
{
public:
    void Attach(const GameSoundData& data) { m_data = data; }
    void Clear() { m_data = GameSoundData{}; }
    bool HasData() const { return m_data.IsPresent(); }
    void UpdateAt(const Vector4& listener, int counter) { (void)listener, (void)counter; }
    void StopAll() {}

protected:
    GameSoundData m_data;
};

/// The characters' sounds (service 97).
class CharacterSoundBank final : public GameAudioService
{
public:
    /// The voice index entry that types without voice data have.
    static constexpr int32_t kNoVoiceEntry = 0;

    void Shutdown() { Clear(); }
    /// A character says a phrase of a speech category. Until the voices are read, the request is
    /// only counted and remembered.
    void Say(const void* speaker, int32_t category)
    {
        ++m_phrasesAsked;
        m_lastSpeaker = speaker;
        m_lastCategory = category;
    }
    /// Every voice of the character stops.
    void StopVoicesOf(const void* speaker)
    {
        ++m_voiceStops;
        m_lastStopped = speaker;
    }
    /// The voice index entry of a character type.
    int32_t GetIndexEntry(int32_t /*characterType*/) const { return kNoVoiceEntry; }

    int32_t GetPhrasesAsked() const { return m_phrasesAsked; }
    int32_t GetLastCategory() const { return m_lastCategory; }
    const void* GetLastSpeaker() const { return m_lastSpeaker; }
    int32_t GetVoiceStops() const { return m_voiceStops; }
    const void* GetLastStopped() const { return m_lastStopped; }

private:
    int32_t m_phrasesAsked = 0;
    int32_t m_lastCategory = -1;
    const void* m_lastSpeaker = nullptr;
    int32_t m_voiceStops = 0;
    const void* m_lastStopped = nullptr;
};

/// The listener's surroundings and reverb (service 103).
class SoundEnvironment final : public GameAudioService
{
public:
    void Update() {}
    void SwitchOff() {}
};

/// The effect sounds the manager owns directly.
class EffectSounds final : public GameAudioService
{
};

TAMSOL_SERVICE_TYPE(EService_CharacterSoundBank, CharacterSoundBank);
TAMSOL_SERVICE_TYPE(EService_SoundEnvironment, SoundEnvironment);
