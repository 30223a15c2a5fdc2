#pragma once

// How play starts a film from below the game: the in-game root's film launcher installs itself
// here, and missions start films through it.
namespace FilmStarter
{
using Start = void (*)(const char* name, bool loop, bool holdLastFrame);

/// Null removes the starter.
void Install(Start start);
/// Starts the film; false, nothing started, without a starter.
bool Play(const char* name, bool loop, bool holdLastFrame);
} // namespace FilmStarter
