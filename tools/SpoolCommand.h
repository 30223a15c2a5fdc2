#pragma once

/// "tamsol-data spool FILE": reads the spool package FILE as the game reads its index and prints
/// the id count, each loader group's buffer size and loader count, then one line per id: the id in
/// hex, its archive entry, its group, the entry's tag and the buffer the entry needs. argv[1] is
/// "spool". Answers the exit code: 0; 1 when the file is not a package, its index is damaged or an
/// asset needs more than its group's buffer (after one line naming the file and why); 2 on bad
/// usage.
int RunSpoolCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kSpoolUsage;
