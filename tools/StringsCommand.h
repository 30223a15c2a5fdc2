#pragma once

/// "tamsol-data strings FILE": reads one localised string table file with the game's own reader
/// and prints what the game holds of it, one line per entry: the five-digit id, a tab and the
/// entry's text in UTF-8 as GetString answers it (icon escapes converted, up to its first zero;
/// control characters as \xNN). argv[1] is "strings". Answers the exit code: 0, 1 on a file the
/// game refuses (after one line naming it and why: it cannot be read, or it has no byte-order mark)
/// or on a damaged one (after its listing, one line naming the first damage: an odd byte length, a
/// tag without its ">", a bad id, an id without a text, a text without its end), 2 on bad usage.
/// Entries the game passes over are passed over here too.
int RunStringsCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kStringsUsage;
