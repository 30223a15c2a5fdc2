#pragma once

/// "tamsol-data moods FILE", "lighting FILE" and "sky FILE": read a mood list, a lighting file or
/// a sky file as the game does and print what the game holds of it: the moods with their start
/// hours and lighting files (with the starting hour and the rate); the 55 lighting values in the
/// reader's order; the sky entry's vertex, colour set and cloud counts, its version and its
/// rectangles. argv[1] is the command. Answers the exit code: 0; 1 when the file cannot be read or
/// the sky entry is refused (after one line naming the file and why); 2 on bad usage.
int RunMoodCommand(int argc, char** argv);

/// The usage lines of the commands.
extern const char* const kMoodUsage;
