#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class PositionedObject;
class SoundBank;
class SoundSystem;
class Voice;

/// What a scripted sound asks of the world's streamed sound banks. The world installs its bank
/// streamer; without one no bank can be streamed in.
class ScriptedBankSource
{
public:
    virtual ~ScriptedBankSource() = default;
    /// Whether the streamer holds the bank already.
    virtual bool HoldsBank(int32_t /*bank*/) const { return false; }
    /// Asks for the bank; false when the request must be repeated.
    virtual bool RequestBank(int32_t /*bank*/) { return false; }
    virtual void ReleaseBank(int32_t /*bank*/) {}

    /// Null restores the one that streams nothing.
    static void Install(ScriptedBankSource* source);
    static ScriptedBankSource& Get();
};

/// A sound a mission entity plays from a bank of its choosing: the bank is made present first
/// (loaded already, or streamed in), then the sound plays 2-D, at a place, following an object or
/// on the reserved speech voice. Each play needs a new preparation.
class ScriptedSound
{
public:
    ScriptedSound() = default;
    ~ScriptedSound();
    ScriptedSound(const ScriptedSound&) = delete;
    ScriptedSound& operator=(const ScriptedSound&) = delete;

    /// The sound system and bank service it uses (null: the game's).
    void SetServices(SoundSystem* sound, SoundBank* banks);
    void Prepare(int32_t bank);
    bool IsPrepared() const { return m_prepared; }
    bool IsPlaying() const { return m_playing; }
    void Update();
    void Play(int32_t sound, float volume);
    void PlayAt(int32_t sound, float volume, const Vector4& position, const Vector4& velocity);
    void PlayAttached(int32_t sound, float volume, const PositionedObject* object);
    void PlayOnReservedVoice(int32_t sound, float volume);
    void Stop();
    void StopVoice() { Stop(); }
    /// Gives back a streamed bank it asked for and forgets everything.
    void Reset();

private:
    static void OnVoiceEnd(int reason, void* self);
    SoundSystem* Sound() const;
    SoundBank* Banks() const;
    /// Starts the voice, or resets when unprepared or without one.
    void Start(Voice* voice, int32_t sound, float volume);

    SoundSystem* m_sound = nullptr;
    SoundBank* m_banks = nullptr;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 1.0f};
    Voice* m_voice = nullptr;
    const PositionedObject* m_object = nullptr;
    int32_t m_bank = -1;
    int32_t m_soundIndex = -1;
    float m_volume = 0.0f;
    bool m_preparing = false;
    bool m_streamed = false;
    bool m_accepted = false;
    bool m_prepared = false;
    bool m_playing = false;
};
