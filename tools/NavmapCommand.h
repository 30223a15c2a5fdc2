#pragma once

extern const char* const kNavmapUsage;

/// tamsol-data navmap FILE REGION [--at X Z]: a city layout region's navigation map.
int RunNavmapCommand(int argc, char** argv);
