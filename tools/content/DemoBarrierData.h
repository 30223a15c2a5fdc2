#pragma once

#include <cstdint>
#include <vector>

class PropTableWriter;

namespace DemoCityData
{
struct Table;
}

/// The demo city's barrier arms ("Barrier" lines of the city table): placed like buildings, after
/// them in their region's block, where the static world looks for animated placements. Each
/// barrier model gets a kinematic entry of its own PROP table and a looping animation record: the
/// arm swings up about its middle and back down.
namespace DemoBarrierData
{
inline constexpr uint8_t kPropTableVersion = 3;
inline constexpr uint8_t kAnimationTableVersion = 4;
/// The swing: up to this angle (radians) about the model's z axis and back, eased.
inline constexpr float kSwingAngle = 1.3f;
/// Seconds of one way up or down.
inline constexpr float kSwingSeconds = 4.0f;
/// Physics flags of the entry: hittable and kinematic.
inline constexpr uint8_t kPhysicsFlags = 0x21;

/// True when the table places the model as a barrier.
bool IsBarrierModel(const DemoCityData::Table& table, uint32_t model);
/// The PROP table of the barrier models (empty when there are none).
std::vector<uint8_t> BuildPropTable(const DemoCityData::Table& table);
/// Adds the barrier models' entries to the city's PROP table.
void AddPropEntries(const DemoCityData::Table& table, PropTableWriter& writer);
/// The "ANOD" table of the barrier models (empty when there are none).
std::vector<uint8_t> BuildAnimationTable(const DemoCityData::Table& table);
}
