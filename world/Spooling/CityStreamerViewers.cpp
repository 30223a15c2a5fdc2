/*
 * Turns viewer positions into load priorities, which are arrival times: distance divided by speed,
 * with 0 for something already within reach. UpdateCityPriorities resets the records around the
 * viewers, lowers them to the new times, collects the records not yet loaded into m_needed in
 * order of urgency, and switches zones on or off. The helpers share a window of grid cells around
 * a position, which VisitWindow walks. Viewers are kept as plain pointers and are not deleted
 * here.
 */
#include "world/Spooling/CityStreamer.h"

#include "world/Spooling/CityLayoutReader.h"
#include "world/Spooling/StreamViewer.h"
#include "world/Spooling/StreamViewerTracker.h"

#include <algorithm>
#include <cmath>

// ---- Viewers -----------------------------------------------------------------------------------

float CityStreamer::ClampedSpeed(const StreamViewer& viewer)
{
    // LowerArrivalTimes divides by this speed, so a viewer that stands still is given the minimum
    // instead.
    return std::max(viewer.GetSpeed(), StreamViewer::kMinSpeed);
}

bool CityStreamer::AddViewer(StreamViewer* viewer, bool main)
{
    // A null viewer, a full list and a viewer already added are refused, and the main viewer then
    // stays unchanged.
    if (viewer == nullptr || m_viewers.size() >= kMaxViewers ||
        std::find(m_viewers.begin(), m_viewers.end(), viewer) != m_viewers.end())
        return false;
    m_viewers.push_back(viewer);
    if (main)
        m_mainViewer = viewer;
    return true;
}

void CityStreamer::RemoveViewer(StreamViewer* viewer)
{
    const auto found = std::find(m_viewers.begin(), m_viewers.end(), viewer);
    if (found == m_viewers.end())
        return;
    // The area is reset while the viewer can still be asked for its position, so the arrival times
    // it caused there do not linger.
    ResetViewerArea(*viewer);
    m_viewers.erase(found);
    if (m_mainViewer == viewer)
        m_mainViewer = m_viewers.empty() ? nullptr : m_viewers.front();
}

int CityStreamer::GetMainViewerIndex() const
{
    const auto found = std::find(m_viewers.begin(), m_viewers.end(), m_mainViewer);
    // Without a main viewer in the list the answer is 0, even when the list is empty.
    return found != m_viewers.end() ? int(found - m_viewers.begin()) : 0;
}

void CityStreamer::UpdateViewerTracker()
{
    if (m_tracker != nullptr)
        m_tracker->Update(true);
}

Vector4 CityStreamer::GetMainViewerPosition() const
{
    float x = 0.0f;
    float z = 0.0f;
    if (m_mainViewer != nullptr)
        m_mainViewer->GetPosition(x, z);
    return Vector4{x, 0.0f, z, 1.0f};
}

void CityStreamer::CellOf(float x, float z, int& row, int& column) const
{
    // Rows grow with x from the west edge and columns grow as z falls from the north edge. A point
    // 1.5 cells below the north edge is in column 1; floor puts one half a cell above it in column
    // -1, where a plain cast would give 0.
    row = int(std::floor((x - m_westEdge) / kCellSize));
    column = int(std::floor((z - m_northEdge) / -kCellSize));
}

template <typename Visit>
void CityStreamer::VisitWindow(float x, float z, Visit visit)
{
    int row = 0;
    int column = 0;
    CellOf(x, z, row, column);
    // Clamping the centre, not the cells, keeps the window at its full size near the edge of the
    // grid.
    row = std::clamp(row, kWindowLow, kWindowHigh);
    column = std::clamp(column, kWindowLow, kWindowHigh);
    for (int r = row - kWindowHalf; r <= row + kWindowHalf; ++r)
        for (int c = column - kWindowHalf; c <= column + kWindowHalf; ++c)
        {
            const uint32_t cell = uint32_t(r) * kGrid + uint32_t(c);
            const uint8_t superRegion = m_superRegionTable[cell];
            // Neighbouring cells can name the same super region, so a visitor may get one record
            // several times and has to cope with that. Table values of 0 or past the record count
            // give null.
            visit(r, c, m_regions[cell],
                  superRegion != 0 && superRegion < kSuperRegionRecords ? &m_superRegions[superRegion] : nullptr);
        }
}

void CityStreamer::ResetWindowPriorities(float x, float z)
{
    VisitWindow(x, z, [](int, int, StreamEntityRecord& region, StreamEntityRecord* superRegion) {
        region.ResetPriority();
        if (superRegion != nullptr)
            superRegion->ResetPriority();
    });
}

void CityStreamer::ResetViewerArea(const StreamViewer& viewer)
{
    float x = 0.0f;
    float z = 0.0f;
    viewer.GetPosition(x, z);
    ResetWindowPriorities(x, z);
    for (uint32_t i = 0; i < kInteriorRecords; ++i)
    {
        m_extInteriors[i].ResetPriority();
        m_intInteriors[i].ResetPriority();
    }
}

void CityStreamer::LowerArrivalTimes(const StreamViewer& viewer)
{
    float x = 0.0f;
    float z = 0.0f;
    viewer.GetPosition(x, z);
    const float speed = ClampedSpeed(viewer);
    const float radius = viewer.GetRadius();
    auto lower = [](StreamEntityRecord& record, float time) {
        record.LowerPriority(time);
        record.m_inArea = true;
    };
    for (uint32_t i = 0; i < m_interiorCount; ++i)
    {
        const CityLayoutIndex::Interior& interior = m_interiors[i];
        // Distance is measured to the interior's rim, and 0 inside it. At 100 from the centre with
        // an interior radius of 20, d is 80; a viewer radius of 30 and a speed of 10 then give the
        // outer record a time of 5.
        const float d = std::max(0.0f, std::hypot(x - interior.m_x, z - interior.m_z) - interior.m_radius);
        lower(m_extInteriors[i], std::max(0.0f, d - radius) / speed);
        lower(m_intInteriors[i], interior.m_innerValue > 0.0f ? std::max(0.0f, d - kInnerReach) / speed : kInnerDisabled);
    }
    // Where the viewer stands, in cells.
    const float cellX = (x - m_westEdge) / kCellSize;
    const float cellZ = (z - m_northEdge) / -kCellSize;
    VisitWindow(x, z, [&](int r, int c, StreamEntityRecord& region, StreamEntityRecord* superRegion) {
        // The gap to the cell's nearest edge, 0 within its span. With cellX at 2.5, row 4 gives
        // 1.5, row 2 gives 0 and row 1 gives 0.5.
        const float dx = std::max({float(r) - cellX, 0.0f, cellX - float(r + 1)});
        const float dz = std::max({float(c) - cellZ, 0.0f, cellZ - float(c + 1)});
        const float t = std::max(0.0f, std::sqrt(dx * dx + dz * dz) * kCellSize - radius) / speed;
        // A region without an entity keeps its reset priority.
        if (region.m_entityIndex != StreamEntityRecord::kNone)
            lower(region, t);
        if (superRegion != nullptr)
            lower(*superRegion, t);
    });
}

void CityStreamer::AddNeeded(StreamEntityRecord* record)
{
    // Records without a block in the layout are never needed; the list keeps 96 and the rest wait.
    if (record->m_entityIndex == StreamEntityRecord::kNone || IsLoaded(*record) || m_needed.size() >= kMaxNeeded ||
        Holds(m_needed, record))
        return;
    m_needed.push_back(record);
}

void CityStreamer::UpdateCityPriorities()
{
    m_needed.clear();
    for (StreamViewer* viewer : m_viewers)
        viewer->Update();
    if (!m_hasLayout)
        return;
    for (StreamViewer* viewer : m_viewers)
        ResetViewerArea(*viewer);
    // This needs its own pass after the resets: windows can overlap, and a later viewer's reset
    // would wipe the times an earlier one had set.
    for (StreamViewer* viewer : m_viewers)
        LowerArrivalTimes(*viewer);
    m_permRegion.ResetPriority();
    // The permanent region is needed wherever the viewers are. Being added first, it also stays
    // ahead of other records at 0, because the sort is stable.
    m_permRegion.LowerPriority(0.0f);
    AddNeeded(&m_permRegion);
    for (StreamViewer* viewer : m_viewers)
    {
        for (uint32_t i = 0; i < m_interiorCount; ++i)
        {
            AddNeeded(&m_extInteriors[i]);
            AddNeeded(&m_intInteriors[i]);
        }
        float x = 0.0f;
        float z = 0.0f;
        viewer->GetPosition(x, z);
        VisitWindow(x, z, [&](int, int, StreamEntityRecord& region, StreamEntityRecord* superRegion) {
            AddNeeded(&region);
            if (superRegion != nullptr)
                AddNeeded(superRegion);
        });
    }
    std::stable_sort(m_needed.begin(), m_needed.end(), [](const StreamEntityRecord* a, const StreamEntityRecord* b) {
        return a->m_priority < b->m_priority;
    });
    for (Zone& zone : m_zones)
    {
        const bool active = zone.m_record != nullptr && zone.m_record->m_priority == 0.0f && IsLoaded(*zone.m_record);
        // The store is told about changes alone; a zone without a store is passed over.
        if (active == zone.m_active || zone.m_store == nullptr)
            continue;
        zone.m_active = active;
        if (active)
            zone.m_store->Activate();
        else
            zone.m_store->Deactivate();
    }
}

void CityStreamer::UpdateRequestPriorities()
{
    for (StreamEntityRecord* record : m_listA)
        record->m_priority = RequestPriority(*record, false);
    for (StreamEntityRecord* record : m_listC)
        record->m_priority = RequestPriority(*record, false);
    for (StreamEntityRecord* record : m_listB)
        record->m_priority = RequestPriority(*record, true);
}
