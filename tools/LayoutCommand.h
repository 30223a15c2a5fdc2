#pragma once

/// "tamsol-data layout FILE": reads the city layout FILE as the game reads its index and prints the
/// counts, the grid size, the interiors, each entity's block (archive entry, tag, buffer), the zone
/// sizes and each block's inner entries. argv[1] is "layout". Answers the exit code: 0; 1 when the
/// file is not a layout the game takes (after one line naming the file and why); 2 on bad usage.
int RunLayoutCommand(int argc, char** argv);

extern const char* const kLayoutUsage;
