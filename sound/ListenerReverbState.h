#pragma once

#include "platform/audio/AudioTypes.h"

#include <memory>

class ListenerReverb;

/// The reverb on the device's listener: sixteen room presets, the one applied and its level.
class ListenerReverbState
{
public:
    static constexpr int kPresetCount = 16;
    static constexpr int kNoPreset = -1;

    ListenerReverbState();
    ~ListenerReverbState();

    /// Takes the device's reverb (null: none) and applies preset 0 at full level.
    void Attach(std::unique_ptr<ListenerReverb> reverb);
    void Detach();
    bool IsEnabled() const { return m_reverb != nullptr; }
    /// Applies the preset (-1 switches the reverb off) at the level when either changed.
    void Apply(int preset, float value);
    int GetAppliedPreset() const { return m_applied; }
    const EaxListenerProperties& GetRow(int preset) const { return m_rows[preset]; }

    /// The preset rows as the game starts with them.
    static void MakePresetRows(EaxListenerProperties (&rows)[kPresetCount]);

private:
    std::unique_ptr<ListenerReverb> m_reverb;
    int m_applied = kNoPreset;
    float m_value = 0.0f;
    bool m_anyApplied = false;
    EaxListenerProperties m_rows[kPresetCount];
};
