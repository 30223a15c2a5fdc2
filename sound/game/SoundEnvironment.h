#pragma once

#include "core/maths/Vector4.h"
#include "sound/GameSoundData.h"

#include <cstdint>

class SoundSystem;

/// The listener's reverb that the world asks for (service 103): the default from the game data,
/// the request mission scripts may change, and the setting last sent to the sound system, which
/// follows the request every fifth step. The pause menu switches it off.
class SoundEnvironment
{
public:
    /// A reverb preset (-1: none) and its three values; the preset and the first value reach the
    /// device, the first setting the preset's reverb level.
    struct Setting
    {
        int32_t m_preset = -1;
        float m_values[3] = {0.0f, 0.0f, 0.0f};
        bool operator==(const Setting&) const = default;
    };

    /// The sound system it sends to (null: the game's).
    void SetSoundSystem(SoundSystem* sound) { m_sound = sound; }
    /// The default from the game data's block (none without it); applied at once.
    void LoadDefault(const GameSoundData& data);
    void Set(int32_t preset, float value0, float value1, float value2);
    void RestoreDefault() { m_requested = m_default; }
    /// One world step; acts when the counter is 0.
    void Update(const Vector4& listener, int counter);
    /// The pause menu: no reverb until the next update applies the request again.
    void Disable();
    /// Sends no reverb, keeping the settings.
    void Shutdown();

    const Setting& GetDefault() const { return m_default; }
    const Setting& GetApplied() const { return m_applied; }
    const Setting& GetRequested() const { return m_requested; }

private:
    void Send(const Setting& setting);

    SoundSystem* m_sound = nullptr;
    Setting m_default;
    Setting m_applied;
    Setting m_requested;
};
