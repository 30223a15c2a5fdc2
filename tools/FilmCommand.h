#pragma once

/// "tamsol-data film FILE": opens the film as the game's video system does and prints one JSON
/// object: {"width": W, "height": H, "frames": N, "rate": 25, "tracks": [{"rate": R, "channels": C},
/// ...]}. argv[1] is "film". Answers the exit code: 0, 1 for a file the game refuses (after one line
/// naming it and why), 2 on bad usage.
int RunFilmCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kFilmUsage;
