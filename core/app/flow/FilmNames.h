#pragma once

#include <cstdint>

/// The films launched from play, as the missions see them: the name of the film under way (the
/// pending name) and the name of the last film that finished, which reads "invalid" while a film
/// runs. Process-wide; main thread only.
namespace FilmNames
{
/// Characters kept of a pending name.
inline constexpr uint32_t kPendingChars = 255;
/// What the last finished name reads while a film runs.
inline constexpr const char* kUnderWay = "invalid";

/// The pending name becomes the name given (cut at kPendingChars), the last finished name "invalid".
void BeginFilm(const char* name);
/// The pending film has finished: the last finished name becomes the pending name.
void FinishFilm();
const char* GetPending();
const char* GetLastFinished();
/// Both names empty (a new game).
void Clear();
} // namespace FilmNames
