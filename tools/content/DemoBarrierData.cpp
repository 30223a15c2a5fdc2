/*
 * Turns the city table's barrier placements into two binary tables, one of prop entries and one of
 * looping swing animations. Both go through the same set of distinct models and the same id
 * packing, so a model's prop entry and animation record carry the same id.
 */
#include "tools/content/DemoBarrierData.h"

#include "tools/content/AnimationTableWriter.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/PropTableWriter.h"

#include <cmath>
#include <set>

namespace
{
/// Seconds of a cycle per unit of a record's stored amount.
constexpr float kSecondsPerAmount = 327.0f / 32767.0f;
constexpr uint8_t kPingPong = 1;
constexpr uint8_t kEased = 2;

// The set folds repeated placements of a model into one and yields them in ascending order, so
// each model gets a single entry however many barriers use it.
std::set<uint32_t> BarrierModels(const DemoCityData::Table& table)
{
    std::set<uint32_t> models;
    for (const DemoCityData::Placement& barrier : table.m_barriers)
        models.insert(barrier.m_model);
    return models;
}

uint32_t ModelId(const DemoCityData::Table& table, uint32_t model)
{
    // The table number fills the high half: table 5, model 3 gives 0x50003. A model number above
    // 0xFFFF would spill into the table's bits.
    return table.m_modelTable << 16 | model;
}
} // namespace

namespace DemoBarrierData
{
// Takes the bare model number, not the packed id.
bool IsBarrierModel(const DemoCityData::Table& table, uint32_t model)
{
    for (const DemoCityData::Placement& barrier : table.m_barriers)
        if (barrier.m_model == model)
            return true;
    return false;
}

std::vector<uint8_t> BuildPropTable(const DemoCityData::Table& table)
{
    if (BarrierModels(table).empty())
        return {};
    PropTableWriter writer(table.m_modelTable);
    AddPropEntries(table, writer);
    return writer.Write();
}

// Only appends to the caller's writer, which the caller must still write out; without barriers it
// adds nothing.
void AddPropEntries(const DemoCityData::Table& table, PropTableWriter& writer)
{
    for (const uint32_t model : BarrierModels(table))
    {
        // Driven by its animator: no body of its own yet, so nothing knocks it about.
        PropTableModel entry;
        entry.m_modelId = ModelId(table, model);
        entry.m_physicsFlags = kPhysicsFlags;
        writer.AddModel(entry);
    }
}

std::vector<uint8_t> BuildAnimationTable(const DemoCityData::Table& table)
{
    const std::set<uint32_t> models = BarrierModels(table);
    if (models.empty())
        return {};
    AnimationTableWriter writer(table.m_modelTable);
    for (const uint32_t model : models)
    {
        // The 4 s swing gives an amount of 4 * 32767 / 327 = 400.8, stored as 401; a swing beyond
        // about 654 s would overflow the 16 bits.
        AnimationRecordSpec record;
        record.m_modelId = ModelId(table, model);
        record.m_rotation = {0.0f, 0.0f, kSwingAngle, 0.0f};
        // A ping-pong cycle is twice the amount's time: up, then down.
        record.m_rotationAmount = uint16_t(std::lround(kSwingSeconds / kSecondsPerAmount));
        record.m_rotationMode = kPingPong;
        record.m_rotationCurve = kEased;
        record.m_translationMode = 0;
        writer.AddRecord(record);
    }
    return writer.Write();
}
}
