#pragma once

#include <cstdint>

/// The renderer's parameters the game flow sets: whether a movie plays (parameter 1, a byte) and
/// the video playback state (parameter 27).
void SetMoviePlayingParameter(int32_t playing);
void SetVideoPlaybackParameter(int32_t state);

/// Video playback states: a film plays; none plays (the state a film's end leaves).
inline constexpr int32_t kVideoStatePlaying = 1;
inline constexpr int32_t kVideoStateEnded = 2;
