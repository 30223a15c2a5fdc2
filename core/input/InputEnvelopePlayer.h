#pragma once

#include <cstdint>

/// Plays rumble presets on one motor: two channels, each stepping one value of its preset per poll.
/// The motor's level is the sum of both channels' levels, clamped to [0, 1].
class InputEnvelopePlayer
{
public:
    static constexpr int kChannelCount = 2;

    /// Starts the channel (0 or 1) at the first value of the list; null silences it.
    void Start(int channel, const float* values);
    /// Steps each playing channel by one value.
    void Advance();
    /// The motor's level, in [0, 1].
    float Level() const;
    /// Whether any channel is still playing.
    bool IsPlaying() const;
    /// Silences both channels.
    void Stop();

private:
    void AdvanceChannel(int channel);

    const float* m_cursor[kChannelCount] = {};
    const float* m_loopStart[kChannelCount] = {};
    float m_level[kChannelCount] = {};
};
