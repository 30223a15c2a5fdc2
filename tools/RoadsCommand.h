#pragma once

/// "tamsol-data roads FILE": the road network of FILE (a road-network export, or a city layout whose
/// blocks hold an "AIEX" entry) as the game checks and reads it: graph sizes, table counts, and each
/// section's lanes, turns, pedestrian paths, extra shapes and signals. argv[1] is "roads". Answers
/// the exit code: 0; 1 when the file is missing or damaged (after one line naming it and why); 2 on
/// bad usage.
int RunRoadsCommand(int argc, char** argv);

extern const char* const kRoadsUsage;
