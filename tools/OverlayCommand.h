#pragma once

/// "tamsol-data overlay FILE": reads an overlay file (".BIN") as the game's overlay set finishes its
/// load and prints what the set holds as one JSON object: the item count, the reference size as
/// used and each item's fields. argv[1] is the command. Answers the exit code: 0; 1 when the file
/// cannot be read or the game would read it as an empty set because it is damaged (after one line
/// naming the file and why); 2 on bad usage.
int RunOverlayCommand(int argc, char** argv);

extern const char* const kOverlayUsage;
