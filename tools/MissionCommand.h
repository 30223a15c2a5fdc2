#pragma once

/// "tamsol-data mission FILE": reads the missions of a mission package (each asset's "EM__"
/// entry) or of a bare chunk archive holding "EM__" entries as the game's mission instance does,
/// and prints one JSON line per mission: its id, asset id (null in a bare archive), strings,
/// counters, actor sets, sound banks, streamed bank, animation, and each actor and node with its
/// record words, wires and properties. argv[1] is the command. Answers the exit code: 0 (nothing
/// printed for an archive without missions); 1 when the file cannot be read or a mission is
/// refused (after one line naming the file, the asset and why); 2 on bad usage.
int RunMissionCommand(int argc, char** argv);

extern const char* const kMissionUsage;
