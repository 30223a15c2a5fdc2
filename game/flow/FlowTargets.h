#pragma once

/// Where the game flow goes after a level is left. Process-wide; main thread only.

/// The level-switch target: kProfileLevel starts the level stored in the player profile next,
/// any other value the level of that index.
inline constexpr int kProfileLevel = -1;
int GetLevelSwitchTarget();
void SetLevelSwitchTarget(int target);

/// Set when a level is left for the front end; the front end reads and clears it.
bool IsReturningToFrontEnd();
void SetReturningToFrontEnd(bool returning);
