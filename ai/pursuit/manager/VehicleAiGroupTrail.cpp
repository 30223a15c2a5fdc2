// Laying the target's trail into the shared trail set, so cell searches can jump along the way the
// target took across open ground.
#include "ai/pursuit/driving/VehicleAi.h"
#include "ai/pursuit/manager/VehicleAiGroup.h"
#include "ai/pursuit/navigation/NavGrid.h"
#include "ai/pursuit/navigation/SearchNodePool.h"
#include "ai/pursuit/navigation/TrailSet.h"

#include <cmath>

namespace
{
/// How far the target goes from the last trail point before its cell is looked up again (√2.88 m).
constexpr float kTrailMoveSq = 2.88f;
constexpr float kStepsPerSecond = 120.0f;
/// Expansions of the short search that settles a cell no map covers.
constexpr uint32_t kSettleExpansions = 10;
constexpr uint8_t kOpenClass = 0;
} // namespace

NavCell VehicleAiGroup::SettleCell(const NavCell& cell) const
{
    // A short search from the last trail point toward the new cell: its first step says what
    // ground the target has reached.
    NavGrid::Search search;
    search.Bind(m_shared->m_avoidGrid, m_shared->m_cellNodes);
    search.Start(m_trailCell, cell);
    if (search.Run(kSettleExpansions) != ESearchState_Found)
        search.TakeBestPartial(false);
    NavCell settled = cell;
    const NavCell* first = search.First();
    const NavCell* step = first != nullptr ? search.Next() : nullptr;
    if (step != nullptr)
        settled = *step;
    else if (first != nullptr)
        settled = *first;
    search.Release();
    return settled;
}

void VehicleAiGroup::BeginTrail(const NavCell& first)
{
    NavTrail& trail = m_shared->m_trails->AddTrail();
    TrailSet::AddCell(trail, first);
    m_trailId = trail.m_id;
}

void VehicleAiGroup::AppendToTrail(const NavCell& cell, bool renewWhenFull)
{
    NavTrail* const trail = m_trailId != NavCell::kNoTrail ? m_shared->m_trails->Find(m_trailId) : nullptr;
    if (trail == nullptr)
        return;
    TrailSet::AddCell(*trail, cell);
    if (renewWhenFull && trail->m_count >= NavTrail::kCapacity)
        BeginTrail(cell);
}

void VehicleAiGroup::LayTrail(const Sample& sample)
{
    if (m_shared == nullptr || m_shared->m_avoidGrid == nullptr || m_shared->m_trails == nullptr ||
        m_shared->m_cellNodes == nullptr)
        return;
    const float speed = std::fabs(sample.m_speed);
    if (speed <= 0.0f)
        return;
    const float dx = sample.m_position.x - m_trailCell.m_x;
    const float dz = sample.m_position.z - m_trailCell.m_z;
    if (dx * dx + dz * dz > kTrailMoveSq)
    {
        NavCell cell =
            m_shared->m_avoidGrid->Locate(sample.m_position, NavCell::kAnyClass, sample.m_heading, m_trailSlotHint);
        if (cell.m_class == NavCell::kAnyClass && m_trailCell.m_class != NavCell::kAnyClass)
            cell = SettleCell(cell);
        if (m_trailCell.m_class != kOpenClass && cell.m_class == kOpenClass)
        {
            m_trailCountdown = kTrailSpacing;
            BeginTrail(m_trailCell);
        }
        else if (m_trailCell.m_class == kOpenClass && cell.m_class != kOpenClass)
        {
            AppendToTrail(cell, false);
        }
        m_trailCell = cell;
    }
    if (m_trailCell.m_class != kOpenClass || m_trailId == NavCell::kNoTrail)
        return;
    m_trailCountdown -= speed / kStepsPerSecond;
    if (m_trailCountdown > 0.0f)
        return;
    m_trailCountdown = kTrailSpacing;
    AppendToTrail(m_trailCell, true);
}
