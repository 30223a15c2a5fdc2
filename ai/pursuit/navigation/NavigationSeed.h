#pragma once

#include <cstdint>

/// Where the navigation's random generators (the road planner's, the goal planners' and the row
/// caches') take their seeds from: the performance counter in seconds × 12345 with bit 0 set,
/// unless a source was put in its place (tests and replays make the choices repeatable).
using NavigationSeedSource = uint32_t (*)();

/// Puts a source in the counter's place; null: the counter again.
void SetNavigationSeedSource(NavigationSeedSource source);
/// The next seed.
uint32_t NextNavigationSeed();
