/*
 * Turns positions into cells of the streamed maps and gives the cell search its successors, step
 * costs and estimates. RefreshRegions must bind the maps before Locate can place a cell. In a
 * search, Expand picks directions, Neighbour crosses cell and region edges, and StepCost tests
 * obstacles and then the ground code. Codes come through a row cache indexed by tables kept with
 * the maps, so even reading a cell changes state. SetTargetSpeed has to precede SetObstacles,
 * which derives its time scale from it.
 */
#include "ai/pursuit/navigation/NavGrid.h"

#include "ai/population/roads/RoadNetwork.h"
#include "ai/pursuit/navigation/TrailSet.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kSide = 0.8660254f;
// Ordered round the circle in steps of 60 degrees, so Expand can turn by adding to the index
// modulo 6; the offset tables must keep this order.
constexpr float kDirections[6][2] = {{-kSide, 0.5f}, {-kSide, -0.5f}, {0.0f, -1.0f},
                                     {kSide, -0.5f}, {kSide, 0.5f},   {0.0f, 1.0f}};
/// Neighbour offsets (column, row) by direction, for even and odd columns.
constexpr int32_t kEvenOffsets[6][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {0, 1}};
constexpr int32_t kOddOffsets[6][2] = {{-1, 1}, {-1, 0}, {0, -1}, {1, 0}, {1, 1}, {0, 1}};
/// The node class of a located cell by its code.
constexpr uint8_t kLocatedClass[8] = {0, 1, 2, 0, 4, 5, 0, 0};
/// The codes a mover of each class may step into, and the class a step leaves it in.
constexpr uint8_t kStepMask[8] = {0, 3, 7, 0, 6, 0, 0, 7};
// Indexed by the masked code. Code 5 depends on the mover: class 1 masks it to 1, class 4 to 4,
// while classes 2 and 7 keep 5 and come out as 7.
constexpr uint8_t kSteppedClass[8] = {0, 1, 2, 0, 4, 7, 0, 0};
// The root of 1.25: a step into another column covers 2.4 m in x and 1.2 m in z, 2.683 m in all.
constexpr float kColumnChange = 1.118034f;
constexpr float kFacingWeight = kPi * 0.5f * 2.118034f;

bool IsRoadAndOpenPair(uint8_t a, uint8_t b)
{
    return (a == 1 && b == 4) || (a == 4 && b == 1);
}

int32_t GridWidthOf(uint32_t regionCount)
{
    switch (regionCount)
    {
    case 144:
        return 12;
    case 169:
        return 13;
    case 196:
        return 14;
    case 225:
        return 15;
    case 256:
        return 16;
    default:
        return int32_t(std::floor(std::sqrt(float(regionCount)) + 0.1f));
    }
}

/// (1 - cos of the angle between the unit direction and the vector) × the facing weight; 0 for a
/// vector of no length.
float FacingPenalty(float directionX, float directionZ, float x, float z)
{
    const float length = std::sqrt(x * x + z * z);
    if (!(length > 0.0f))
        return 0.0f;
    const float cosine = (directionX * x + directionZ * z) / length;
    return (1.0f - cosine) * kFacingWeight;
}

// Chords of the square root, exact at 0, 50, 100, 200, 400, 800 and 1600 and low in between: 25
// gives 3.54. Past 1600 the last chord runs above the root.
float ApproximateRoot(float d)
{
    if (d < 50.0f)
        return d * 0.14142136f;
    if (d < 100.0f)
        return d * 0.058578644f + 4.1421356f;
    if (d < 200.0f)
        return d * 0.041421354f + 5.8578644f;
    if (d < 400.0f)
        return d * 0.029289322f + 8.284271f;
    if (d < 800.0f)
        return d * 0.020710677f + 11.715729f;
    return d * 0.014644661f + 16.568542f;
}
} // namespace

bool NavGrid::Region::Holds(float x, float z, int32_t& column, int32_t& row) const
{
    if (m_id < 0 || m_data == nullptr || !(x >= m_x0 && x < m_x0 + NavMapFormat::kRegionSize))
        return false;
    const float across = (x - m_x0) * NavMapFormat::kInverseCellSize;
    column = across < 0.0f ? 0 : (across >= 319.0f ? 319 : int32_t(across));
    // The z window moves with the column: a point 1 m inside the south edge is held in column 0
    // but not in column 1, where 768.5 m still counts as row 319.
    const float shift = (column & 1) != 0 ? 1.2f : 0.0f;
    if (!(z >= m_z0 + shift && z < m_z0 + shift + NavMapFormat::kRegionSize))
        return false;
    const float along = (z - m_z0) * NavMapFormat::kInverseCellSize - 0.5f * float(column & 1);
    row = along < 0.0f ? 0 : (along >= 319.0f ? 319 : int32_t(along));
    return true;
}

NavGrid::NavGrid(GebrChunkManager::Slot* maps, uint32_t regionCount, uint8_t estimateMode, bool turnRestriction,
                 uint32_t seed)
    : m_maps(maps), m_gridWidth(GridWidthOf(regionCount)), m_estimateMode(estimateMode),
      m_turnRestriction(turnRestriction), m_random(seed)
{
}

bool NavGrid::RefreshRegions()
{
    bool any = false;
    for (uint32_t i = 0; i < kSlotCount; ++i)
    {
        Region& region = m_regions[i];
        // Reset before the checks, so a skipped slot keeps id -1 and no data, and Holds rejects
        // it.
        region = Region{};
        region.m_x0 = region.m_z0 = kEmptyOrigin;
        if (m_maps == nullptr)
            continue;
        GebrChunkManager::Slot& slot = m_maps[i];
        float x0 = 0.0f;
        float z0 = 0.0f;
        std::memcpy(&x0, &slot.m_header[1], sizeof(x0));
        std::memcpy(&z0, &slot.m_header[2], sizeof(z0));
        // A map without its row offsets, or placed nowhere, stays unbound.
        if (!slot.m_slot.IsBound() || slot.m_size < NavMapFormat::kOffsetTableBytes || !std::isfinite(x0) ||
            !std::isfinite(z0))
            continue;
        region.m_x0 = x0;
        region.m_z0 = z0;
        region.m_id = int32_t(slot.m_header[0]);
        region.m_data = slot.m_slot.m_data;
        region.m_size = slot.m_size;
        region.m_bindCount = slot.m_bindCount;
        region.m_rowTable = &slot.m_slot;
        any = true;
    }
    return any;
}

void NavGrid::SetObstacles(const ObstacleSet* obstacles)
{
    m_obstacles = obstacles;
    if (obstacles == nullptr || obstacles->m_count == 0)
        return;
    const float ownSpeed = obstacles->m_entries[0].m_speed;
    // With own speed v and target speed V this is (1 - 5/V)v + 5. At v = V it is V, so the scale
    // is the 1/V seconds a metre takes; for V = 20 and v = 10 it is 12.5, giving 0.08 s a metre.
    const float denominator = (1.0f - m_timeFactor * 5.0f) * ownSpeed + 5.0f;
    const float scale = denominator != 0.0f ? std::fabs(1.0f / denominator) : 0.0f;
    m_obstacleTimeScale = std::isfinite(scale) ? scale : 0.0f;
}

void NavGrid::SetTargetSpeed(float targetSpeed)
{
    // A standing or unknown target speed counts as 0.1 m/s, so the factor stays finite.
    const float speed = std::fabs(targetSpeed);
    m_timeFactor = speed >= 0.1f ? 1.0f / speed : 10.0f;
}

uint8_t NavGrid::DirectionOfHeading(float heading)
{
    if (!(heading >= -kPi && heading <= kPi))
        return NavCell::kNoDirection;
    // Heading 0 is +z and positive turns towards +x. Direction 2 straddles the seam at plus and
    // minus pi, so both its ends are taken first and the later tests need only upper bounds.
    if (heading > 5.0f * kPi / 6.0f || heading <= -5.0f * kPi / 6.0f)
        return 2;
    if (heading <= -kPi / 2.0f)
        return 1;
    if (heading <= -kPi / 6.0f)
        return 0;
    if (heading <= kPi / 6.0f)
        return 5;
    if (heading <= kPi / 2.0f)
        return 4;
    return 3;
}

void NavGrid::DirectionVector(uint8_t direction, float& x, float& z)
{
    x = direction < 6 ? kDirections[direction][0] : 0.0f;
    z = direction < 6 ? kDirections[direction][1] : 0.0f;
}

int32_t NavGrid::FindSlot(int32_t region) const
{
    // Unbound slots carry id -1, so a negative region would otherwise match one of them.
    if (region < 0)
        return -1;
    for (uint32_t i = 0; i < kSlotCount; ++i)
        if (m_regions[i].m_id == region)
            return int32_t(i);
    return -1;
}

NavCell NavGrid::Locate(const Vector4& position, uint8_t classHint, float heading, int32_t& slotHint)
{
    NavCell cell;
    cell.m_direction = DirectionOfHeading(heading);
    cell.m_turn = 0;
    cell.m_x = position.x;
    cell.m_z = position.z;
    cell.m_column = 0;
    cell.m_row = 0;
    cell.m_region = -1;
    cell.m_class = classHint;
    int32_t column = 0;
    int32_t row = 0;
    int32_t found = -1;
    // The caller's hint is tried first and replaced by the slot found. If no map holds the
    // position, the hint stays and the cell keeps region -1.
    if (slotHint >= 0 && slotHint < int32_t(kSlotCount) &&
        m_regions[slotHint].Holds(position.x, position.z, column, row))
        found = slotHint;
    for (int32_t i = int32_t(kSlotCount) - 1; found < 0 && i >= 0; --i)
        if (m_regions[i].Holds(position.x, position.z, column, row))
            found = i;
    if (found < 0)
        return cell;
    slotHint = found;
    const Region& region = m_regions[found];
    cell.m_column = column;
    cell.m_row = row;
    cell.m_region = region.m_id;
    cell.m_x = region.m_x0 + (float(column) + 0.5f) * NavMapFormat::kCellSize;
    cell.m_z = region.m_z0 + float(row) * NavMapFormat::kCellSize + ((column & 1) != 0 ? 2.4f : 1.2f);
    const uint8_t codeClass = kLocatedClass[GetCellCode(found, row, column)];
    // The hint narrows code 5: hint 4 gives 4, while hint 7 leaves 5 for the road network. A hint
    // sharing no bit yields to the map, so hint 4 on code 1 gives 1.
    const uint8_t combined = uint8_t(codeClass & classHint);
    cell.m_class = combined != 0 ? combined : codeClass;
    if (cell.m_class == 5)
    {
        // Road and open ground both: the road network says which.
        cell.m_class = 4;
        if (m_network != nullptr && !m_network->IsEmpty())
        {
            // Class 1 needs a different section 10 m higher and the same one 10 m lower, as on the
            // lower of two stacked roads. Other answers, or no network, leave 4.
            const RoadQueryResult here = m_network->FindNearestSection(position, true, true);
            const RoadQueryResult above =
                m_network->FindNearestSection(Vector4{position.x, position.y + 10.0f, position.z, 1.0f}, true, true);
            const RoadQueryResult below =
                m_network->FindNearestSection(Vector4{position.x, position.y - 10.0f, position.z, 1.0f}, true, true);
            if (here.m_section != above.m_section && here.m_section == below.m_section)
                cell.m_class = 1;
        }
    }
    return cell;
}

uint8_t NavGrid::GetCellCode(int32_t slot, int32_t row, int32_t column)
{
    if (slot < 0 || slot >= int32_t(kSlotCount) || row < 0 || row >= NavMapFormat::kCells || column < 0 ||
        column >= NavMapFormat::kCells)
        return 0;
    Region& region = m_regions[slot];
    if (region.m_data == nullptr || region.m_rowTable == nullptr)
        return 0;
    uint8_t* const table = reinterpret_cast<uint8_t*>(region.m_rowTable->m_state);
    // The table byte may name a cache slot that has since taken another row, so slot, bind count,
    // row and data must all agree. With 256 slots, even a stale byte stays in bounds.
    CacheSlot* cached = &m_cache[table[row]];
    if (cached->m_slot != slot || cached->m_bindCount != region.m_bindCount || cached->m_row != row ||
        cached->m_data != region.m_data)
    {
        // The evicted row keeps its table byte; the check above exposes it at its next lookup.
        const uint32_t chosen = m_random.Next() % kCacheSlots;
        // Rows still held from the map's earlier data go.
        for (CacheSlot& old : m_cache)
            if (old.m_slot == slot && old.m_row == row)
                old.m_slot = -1;
        cached = &m_cache[chosen];
        cached->m_slot = slot;
        cached->m_bindCount = region.m_bindCount;
        cached->m_row = row;
        cached->m_data = region.m_data;
        // A failed decode is cached too, as a row of zeros, so its cells read as blocked.
        NavMapFormat::DecodeRow(region.m_data, region.m_size, row, cached->m_words);
        table[row] = uint8_t(chosen);
        ++region.m_rowTable->m_count;
        ++m_decodes;
    }
    return NavMapFormat::GetCode(cached->m_words, column);
}

NavCell NavGrid::Neighbour(const NavCell& cell, uint8_t direction) const
{
    NavCell next = cell;
    next.m_class = NavCell::kAnyClass;
    next.m_direction = direction;
    next.m_trail = NavCell::kNoTrail;
    if (direction >= 6)
        return next;
    const bool odd = (cell.m_column & 1) != 0;
    const int32_t dx = (odd ? kOddOffsets : kEvenOffsets)[direction][0];
    const int32_t dy = (odd ? kOddOffsets : kEvenOffsets)[direction][1];
    next.m_column = cell.m_column + dx;
    next.m_row = cell.m_row + dy;
    next.m_x = cell.m_x + float(dx) * NavMapFormat::kCellSize;
    next.m_z = cell.m_z + (dx == 0 ? float(dy) : float(dy) + 0.5f - float(cell.m_column & 1)) * NavMapFormat::kCellSize;
    if (next.m_region < 0)
        return next;
    // Ids rise by one along x and fall by the grid width along z: at width 12, leaving row 319 of
    // region 30 enters row 0 of region 18. StepCost finds no way into a region that no slot holds.
    if (next.m_column >= NavMapFormat::kCells)
    {
        next.m_column -= NavMapFormat::kCells;
        next.m_region += 1;
    }
    else if (next.m_column < 0)
    {
        next.m_column += NavMapFormat::kCells;
        next.m_region -= 1;
    }
    if (next.m_row >= NavMapFormat::kCells)
    {
        next.m_row -= NavMapFormat::kCells;
        next.m_region -= m_gridWidth;
    }
    else if (next.m_row < 0)
    {
        next.m_row += NavMapFormat::kCells;
        next.m_region += m_gridWidth;
    }
    return next;
}

bool NavGrid::IsBlockedByObstacle(const NavCell& from, const NavCell& to, float pathLength) const
{
    if (m_obstacles == nullptr || m_obstacles->m_count == 0)
        return false;
    const ObstacleEntry& own = m_obstacles->m_entries[0];
    // Seconds until the mover arrives, with half a second of its own speed added as distance: 20 m
    // at 10 m/s and scale 0.08 give 2 s, in which a 5 m/s obstacle moves 10 m.
    const float ahead = (pathLength + 0.5f * own.m_speed) * m_obstacleTimeScale;
    for (uint32_t i = 1; i < m_obstacles->m_count; ++i)
    {
        const ObstacleEntry& obstacle = m_obstacles->m_entries[i];
        // Judged by the cell being left, because StepCost settles the class in the entered cell
        // only after this test.
        if (IsRoadAndOpenPair(from.m_class, obstacle.m_class))
            continue;
        const float centreX = obstacle.m_x + obstacle.m_velocityX * ahead;
        const float centreZ = obstacle.m_z + obstacle.m_velocityZ * ahead;
        const float x = to.m_x - centreX;
        const float z = to.m_z - centreZ;
        const float lengthwise = x * obstacle.m_forwardX + z * obstacle.m_forwardZ;
        const float crosswise = x * obstacle.m_forwardZ - z * obstacle.m_forwardX;
        // Both boxes are taken as aligned with the obstacle. Lengths get a fifth extra: two 4.5 m
        // vehicles block within 5.4 m, not 4.5 m.
        if (std::fabs(crosswise) < (obstacle.m_width + own.m_width) * 0.5f &&
            std::fabs(lengthwise) < (obstacle.m_length + own.m_length) * 0.6f)
            return true;
    }
    return false;
}

float NavGrid::StepCost(const NavCell& from, NavCell& to, float pathLength)
{
    float cost = kNoWay;
    if (!IsBlockedByObstacle(from, to, pathLength))
    {
        const int32_t slot = FindSlot(to.m_region);
        if (slot >= 0)
        {
            const uint8_t code = GetCellCode(slot, to.m_row, to.m_column);
            const uint8_t allowed = uint8_t(code & kStepMask[from.m_class & 7]);
            const uint8_t stepped = kSteppedClass[allowed];
            if (allowed != 0 && !IsRoadAndOpenPair(from.m_class, stepped))
            {
                to.m_class = stepped;
                cost = NavMapFormat::kCellSize;
            }
        }
    }
    if (to.m_column != from.m_column)
        cost *= kColumnChange;
    return cost;
}

float NavGrid::Estimate(const NavCell& a, const NavCell& b) const
{
    if (a.Matches(b))
        return 0.0f;
    const float x = b.m_x - a.m_x;
    const float z = b.m_z - a.m_z;
    float d = x * x + z * z;
    if (a.m_direction < 6)
        d += FacingPenalty(kDirections[a.m_direction][0], kDirections[a.m_direction][1], x, z);
    if (b.m_direction < 6)
    {
        const float forwardX = kDirections[b.m_direction][0];
        const float forwardZ = kDirections[b.m_direction][1];
        // Beside the goal or just behind it: close in from afar.
        const float points[3][2] = {{b.m_x + forwardZ * 4.8f, b.m_z - forwardX * 4.8f},
                                    {b.m_x - forwardZ * 4.8f, b.m_z + forwardX * 4.8f},
                                    {b.m_x - forwardX * 4.8f, b.m_z - forwardZ * 4.8f}};
        for (const auto& point : points)
        {
            const float px = a.m_x - point[0];
            const float pz = a.m_z - point[1];
            if (px * px + pz * pz < 3.6f * 3.6f)
            {
                // A centre in one of these discs is at most 4.8 + 3.6 = 8.4 m from b, its square
                // at most 70.56. Subtracting makes nearer cells dearer: 2.4 m gives 135.36 instead
                // of 5.76, before facing penalties.
                d = 141.12f - d;
                // The discs overlap, for example 2.4 m sideways and 2.4 m back; a second
                // subtraction would undo the first.
                break;
            }
        }
        d += FacingPenalty(forwardX, forwardZ, x, z);
    }
    switch (m_estimateMode)
    {
    case 0:
        return d;
    case 1:
        return ApproximateRoot(d);
    default:
        return 0.0f;
    }
}

// Returns whether the step is passable, even if the search then refuses it and failed is set. The
// multiplier follows the passability test, so it cannot discount a closed step.
bool NavGrid::AddSuccessor(Search& search, const NavCell& cell, uint8_t direction, int8_t turn, float g,
                           float multiplier, bool& failed)
{
    NavCell next = Neighbour(cell, direction);
    next.m_turn = turn;
    const float cost = StepCost(cell, next, g);
    if (!(cost < kSearchImpassable))
        return false;
    if (!search.AddSuccessor(next, g + cost * multiplier))
        failed = true;
    return true;
}

bool NavGrid::Expand(Search& search, const NavCell& cell, float g)
{
    // A cell without a direction counts as facing 0 and opens only 5, 0 and 1.
    const uint8_t k = cell.m_direction < 6 ? cell.m_direction : 0;
    bool allowed[5] = {false, true, true, true, false}; // turns -2..+2
    int32_t leftOut = 0;
    // Holds back a second turn the same way: after -1 only 0 and +1 are offered, which limits how
    // tightly a path can curve.
    if (m_turnRestriction && cell.m_turn < 0)
    {
        allowed[1] = false;
        leftOut = -1;
    }
    else if (m_turnRestriction && cell.m_turn >= 1)
    {
        allowed[3] = false;
        leftOut = 1;
    }
    // Turned steps cost less than their length: from direction 5 to 4 it is 2.147 after a straight
    // step and 2.317 after a turn, against 2.4 straight on.
    const float turnMultiplier = cell.m_turn != 0 ? 0.86338997f : 0.8f;
    bool failed = false;
    bool added = false;
    for (int32_t turn = -2; turn <= 2 && !failed; ++turn)
    {
        if (!allowed[turn + 2])
            continue;
        const uint8_t direction = uint8_t((k + 6 + turn) % 6);
        added |= AddSuccessor(search, cell, direction, int8_t(turn), g, turn == 0 ? 1.0f : turnMultiplier, failed);
    }
    if (m_trails != nullptr && !failed)
    {
        for (uint32_t i = 0; i < m_trails->GetCount() && !failed; ++i)
        {
            const NavTrail& trail = m_trails->GetTrail(i);
            // A trail is one jump from its first cell to its last, without ground or obstacle
            // tests; 5 cells cost 40. A single cell would lead back to itself.
            if (trail.m_count > 1 && trail.m_cells[0].Matches(cell))
            {
                added = true;
                if (!search.AddSuccessor(trail.m_cells[trail.m_count - 1], g + float(trail.m_count - 1) * 10.0f))
                    failed = true;
            }
        }
    }
    // The held-back turn is the last resort when no step is open and no trail starts here, at
    // undiscounted cost.
    if (!added && leftOut != 0 && !failed)
        AddSuccessor(search, cell, uint8_t((k + 6 + leftOut) % 6), int8_t(leftOut), g, 1.0f, failed);
    return !failed;
}
