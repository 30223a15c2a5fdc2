#pragma once

/// "tamsol-data levels FILE": reads FILE with the game's own reader of the level list, as the game
/// reads "Cities\Levels.txt", and prints what the list holds as one JSON object: the level count,
/// the forced start level (-1 for none), each level record, the start points and the zoom settings;
/// texts as the records hold them (cut to their sizes), floats with 9 significant digits. argv[1]
/// is "levels". Answers the exit code: 0; 1 when the load fails (after one line naming the file
/// and why); 2 on bad usage.
int RunLevelsCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kLevelsUsage;
