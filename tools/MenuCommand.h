#pragma once

extern const char* const kMenuUsage;

/// tamsol-data menu FILE: what the menu reader holds of a menu file (header, size table, screens
/// and widget trees) as JSON; a damaged file gives one line naming it and exit code 1.
int RunMenuCommand(int argc, char** argv);
