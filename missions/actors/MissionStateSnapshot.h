#pragma once

// The player's state as a mission starts: the player's character actor saves it into the one
// snapshot, and a retry after a failure puts it back.

/// Saves the player's character actor's state into the snapshot; false (nothing saved) when the
/// player has no character instance in the world.
bool SaveMissionStateSnapshot();
/// Puts the saved state back after the mission was reloaded; true when nothing was saved or all
/// came back, false when the respawn must reload the level instead (the saved mission vehicle has
/// gone).
bool RestoreMissionStateSnapshot();
/// Forgets the saved state.
void ClearMissionStateSnapshot();
