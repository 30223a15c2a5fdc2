#pragma once

/// "tamsol-data strings FILE": reads one localised string table file with the game's reader and
/// prints one line per entry: the five-digit id, a tab and the text in UTF-8, as the file holds
/// it (icon escapes and line breaks unchanged). argv[1] is "strings". Answers the exit code: 0,
/// 1 on a damaged or unreadable file (after one line naming it and what is wrong), 2 on bad usage.
int RunStringsCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kStringsUsage;
