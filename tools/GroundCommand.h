#pragma once

/// "tamsol-data ground FILE X Z": the ground under (X, Z) over the GRTD chunks of the city layout
/// FILE, as the game answers it for a point high above: height, normal, surface type and the kind of
/// the cell. argv[1] is "ground". Answers the exit code: 0; 1 when the file or a ground chunk in it
/// is damaged (after one line naming the file and why); 2 on bad usage.
int RunGroundCommand(int argc, char** argv);

extern const char* const kGroundUsage;
