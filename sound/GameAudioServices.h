#pragma once

// The game audio services the sound manager makes for a level, at their least: each takes its
// block of the game data and is updated, stopped and cleared when the manager says, and none
// plays anything yet. Their sounds come with their own code: the character sounds, the vehicle
// sounds, the music, the environment and the speech.

#include "core/maths/Vector4.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/GameSoundData.h"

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

/// The music channel (service 105).
class MusicChannel final : public GameAudioService
{
public:
    void Update() {}
};

/// The vehicle sound parameters (service 106), read from the level's vehicle sound file.
class VehicleSoundParams final : public GameAudioService
{
public:
    /// Remembers the file's name; reading it comes with the vehicle sounds.
    void Load(const char* name) { m_loadedName = name; }
    const char* GetLoadedName() const { return m_loadedName; }

private:
    const char* m_loadedName = nullptr;
};

/// The vehicles' sound sets (service 96).
class VehicleSoundSets final : public GameAudioService
{
public:
    /// The first (coupling) and second (uncoupling) paired cue of the sound set bound to the
    /// vehicle; nothing plays while no set is bound to it. Sound sets are bound with the vehicle
    /// sounds; until then the cues asked for are only counted.
    void PlayFirstPairedCue(const void* vehicle) { AskCue(vehicle, 0); }
    void PlaySecondPairedCue(const void* vehicle) { AskCue(vehicle, 1); }
    int GetPairedCueCount(int cue) const { return cue == 0 || cue == 1 ? m_pairedCues[cue] : 0; }
    const void* GetLastPairedCueVehicle() const { return m_lastPairedCueVehicle; }

private:
    void AskCue(const void* vehicle, int cue)
    {
        if (vehicle == nullptr)
            return;
        ++m_pairedCues[cue];
        m_lastPairedCueVehicle = vehicle;
    }

    int m_pairedCues[2] = {};
    const void* m_lastPairedCueVehicle = nullptr;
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

/// The AI's one-shot sounds (service 98).
class AiOneShotSounds final : public GameAudioService
{
};

/// Sounds placed in the world (service 100).
class PositionalSounds final : public GameAudioService
{
};

/// The tyre and rolling tables by surface (service 101).
class SurfaceSoundTables final : public GameAudioService
{
};

/// The music selection (service 102).
class MusicPlaylist final : public GameAudioService
{
public:
    void ClearSelection() {}
};

/// The listener's surroundings and reverb (service 103).
class SoundEnvironment final : public GameAudioService
{
public:
    void Update() {}
    void SwitchOff() {}
};

/// The speech queue (service 104).
class SpeechQueue final : public GameAudioService
{
public:
    void Detach() { Clear(); }
};

/// The effect sounds the manager owns directly.
class EffectSounds final : public GameAudioService
{
};

TAMSOL_SERVICE_TYPE(EService_MusicChannel, MusicChannel);
TAMSOL_SERVICE_TYPE(EService_VehicleSoundParams, VehicleSoundParams);
TAMSOL_SERVICE_TYPE(EService_VehicleSoundSets, VehicleSoundSets);
TAMSOL_SERVICE_TYPE(EService_CharacterSoundBank, CharacterSoundBank);
TAMSOL_SERVICE_TYPE(EService_AiOneShotSounds, AiOneShotSounds);
TAMSOL_SERVICE_TYPE(EService_PositionalSounds, PositionalSounds);
TAMSOL_SERVICE_TYPE(EService_SurfaceSoundTables, SurfaceSoundTables);
TAMSOL_SERVICE_TYPE(EService_MusicPlaylist, MusicPlaylist);
TAMSOL_SERVICE_TYPE(EService_SoundEnvironment, SoundEnvironment);
TAMSOL_SERVICE_TYPE(EService_SpeechQueue, SpeechQueue);
