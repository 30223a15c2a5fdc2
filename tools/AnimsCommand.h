#pragma once

/// "tamsol-data anims FILE": attaches the animation package FILE as the game does (its skeletons,
/// its clip index and every clip set) and prints, per skeleton, "skeleton I: B bones, L locators",
/// per set "set ID: C clips", then "index: N entries, R registered" and last "tables: era E, K keys,
/// M missing" (the era by the file name, as a level's animations name chooses it; M the keys of that
/// era's clip tables without a clip). argv[1] is "anims". Answers the exit code: 0; 1 when the
/// package is damaged or M > 0 (after one line naming the file and why); 2 on bad usage.
int RunAnimsCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kAnimsUsage;
