#pragma once

/// "tamsol-data handling CLASS [FILE]": the handling block a definition of the class (0-13, or A or
/// B for the reference blocks) holds after FILE is applied as a handling file the way the game
/// reads one: 293 lines of the index, a tab and the stored word as 0x and 8 hex digits, and for
/// float values a tab and the value to 9 significant digits. Answers the exit code: 0; 1 when the
/// game would not read FILE (missing, over 4096 bytes, not a handling image), after one line naming
/// it; 2 on bad usage.
int RunHandlingCommand(int argc, char** argv);

/// "tamsol-data vehicle FILE": each entry of a handling file (index, value as float and hex), or
/// for a chunk archive (or spool package) holding vehicle models each model's header, nodes and what
/// a definition takes from it (wheels, box size, rest height). Answers 0; 1 for a damaged file after
/// one line naming it; 2 on bad usage.
int RunVehicleCommand(int argc, char** argv);

/// The usage lines of the commands.
extern const char* const kHandlingUsage;
extern const char* const kVehicleUsage;
