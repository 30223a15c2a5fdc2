#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// A stored vehicle state record of the demo car, as a profile or a garage slot keeps it.
struct DemoVehicleStateSeed
{
    std::string m_name;
    std::vector<uint8_t> m_bytes;
};

/// The demo car's state records written with the game's own state record writer: undamaged, one
/// detached part, crack counts, wrecked, an old version-4 record and one cut short. They seed the
/// state record's fuzz target.
std::vector<DemoVehicleStateSeed> MakeDemoVehicleStateSeeds();
