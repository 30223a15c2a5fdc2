#pragma once

/// "tamsol-data save FILE": reads one save file's header with the game's own reader and prints,
/// one per line as "key: value", its magic, version, header size, extra block size, payload size,
/// title, name and description (texts in UTF-8, control characters and '\' escaped). argv[1] is
/// "save". Answers the exit code: 0, 1 on a damaged or unreadable file (after one line naming it
/// and what is wrong), 2 on bad usage.
int RunSaveCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kSaveUsage;
