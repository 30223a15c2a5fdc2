#pragma once

#include <cstdint>

/// What a subtitle stream follows: the frame number of a film or of the subtitle player's own
/// clock, at 25 frames per second.
class SubtitleTimeSource
{
public:
    virtual ~SubtitleTimeSource() = default;

    /// The current frame; false while the source has none to give.
    virtual bool CurrentFrame(uint32_t& frame) = 0;
};
