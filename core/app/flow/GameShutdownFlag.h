#pragma once

/// The process-wide byte that tells the game flow the whole game is quitting: set when the root
/// game state exits, cleared when it is entered. The in-game root reads it to leave a level
/// at once instead of through its leave state. Main thread only.
bool IsGameShuttingDown();
void SetGameShuttingDown(bool shuttingDown);
