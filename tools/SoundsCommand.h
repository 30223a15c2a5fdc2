#pragma once

/// "tamsol-data sounds FILE": a sound bank file ("BK31") prints its banks and each bank's sounds
/// (rate, frames, channels, flags, priority, loop); the game's sound rules ("GS33") print their
/// header counts and bank lists. "tamsol-data sounds FILE --wav BANK SOUND OUT" writes one sound of
/// a bank file as a WAV file. A damaged file, checked by the game's own rules: one line naming it,
/// exit code 1. argv[1] is "sounds"; answers 2 on bad usage.
int RunSoundsCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kSoundsUsage;
