#pragma once

/// "tamsol-data lzrw3a pack IN OUT" and "tamsol-data lzrw3a unpack IN OUT": one packed block,
/// header first. argv[1] is "lzrw3a". Answers the exit code: 0, 1 on a refused file (after one
/// line naming it and what is wrong), 2 on bad usage.
int RunLzrw3aCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kLzrw3aUsage;
