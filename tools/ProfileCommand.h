#pragma once

/// "tamsol-data profile FILE": checks a save file as the game loads it (header, payload size,
/// checksum and every field check) and prints, one "key: value" per line, its header fields and
/// the payload's fields. The level index is checked against the largest level list the game
/// reads. A refused file gives one line naming it and the game's reason, exit code 1.
int RunProfileCommand(int argc, char** argv);

/// "tamsol-data userconfig FILE": checks a user configuration file as the game reads it and
/// prints every field as "key: value", with " -> default" after a value the game replaces. A
/// refused file gives one line naming it and the game's reason, exit code 1.
int RunUserConfigCommand(int argc, char** argv);

extern const char* const kProfileUsage;
