#include "core/input/InputEnvelopePlayer.h"

#include <algorithm>

namespace
{
/// Below this a value marks the loop start.
constexpr float kLoopStartMarker = -1.01f;
/// From kLoopStartMarker up to this a value jumps back to the loop start.
constexpr float kLoopJumpMarker = -0.01f;
/// Below this (and not a marker) a value ends the channel.
constexpr float kEndThreshold = 0.0001f;
/// Markers one step may pass before a level: a loop whose body holds no level would otherwise
/// spin for ever.
constexpr int kMaxMarkersPerStep = 4;
}  // namespace

void InputEnvelopePlayer::Start(int channel, const float* values)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    m_cursor[channel] = values;
    m_loopStart[channel] = nullptr;
    m_level[channel] = 0.0f;
}

void InputEnvelopePlayer::Advance()
{
    for (int channel = 0; channel < kChannelCount; ++channel)
        AdvanceChannel(channel);
}

void InputEnvelopePlayer::AdvanceChannel(int channel)
{
    const float*& cursor = m_cursor[channel];
    for (int markers = 0; cursor != nullptr && markers <= kMaxMarkersPerStep; ++markers)
    {
        const float value = *cursor;
        if (value < kLoopStartMarker)
        {
            m_loopStart[channel] = ++cursor;
            continue;
        }
        if (value < kLoopJumpMarker)
        {
            // A jump with no loop mark before it has nowhere to go: the list ends there.
            cursor = m_loopStart[channel];
            continue;
        }
        if (value < kEndThreshold)
            break;
        m_level[channel] = std::min(value, 1.0f);
        ++cursor;
        return;
    }
    cursor = nullptr;
    m_loopStart[channel] = nullptr;
    m_level[channel] = 0.0f;
}

float InputEnvelopePlayer::Level() const
{
    return std::clamp(m_level[0] + m_level[1], 0.0f, 1.0f);
}

bool InputEnvelopePlayer::IsPlaying() const
{
    return m_cursor[0] != nullptr || m_cursor[1] != nullptr;
}

void InputEnvelopePlayer::Stop()
{
    for (int channel = 0; channel < kChannelCount; ++channel)
        Start(channel, nullptr);
}
