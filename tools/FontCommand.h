#pragma once

/// "tamsol-data font FILE": reads a font bank file (its first entry an inner archive holding the
/// "FBNK" entry) with the game's reader and prints the glyph count, then one line per glyph: the
/// character code in hex and the record's ten metric bytes. argv[1] is "font". Answers the exit
/// code: 0, 1 on a damaged or unreadable file (after one line naming it and what is wrong), 2 on
/// bad usage.
int RunFontCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kFontUsage;
