#pragma once

/// "tamsol-data characters FILE": reads the character spool package FILE and prints, per asset, the
/// character type and its skinned model's vertices and bones ("type T: V vertices, bones B", B the
/// highest bone index a vertex names plus one). argv[1] is "characters". Answers the exit code: 0;
/// 1 when the package or a model is damaged (after one line naming the file and why); 2 on bad usage.
int RunCharactersCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kCharactersUsage;
