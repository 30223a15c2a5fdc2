/*
 * Answers which ground lies under a point by offering the surfaces of ground grids to a
 * GroundChoice. QueryGround resets the shared result, runs Visit with the choice as acceptor and
 * copies the outcome, so a returned reference shows the newest query, not the one it came from.
 * Visit reads the grids given to SetGrids, or else the chunks of the manager set by Enter or
 * SetChunkSource; one of the three must come first for a query to find ground.
 */
#include "world/static/GroundBsp.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "world/chunks/ChunkManager.h"
#include "world/static/GroundDataChunk.h"
#include "world/static/GroundGrid.h"

#include <cmath>

namespace
{
/// A surface this far above the point still counts as the ground under it.
constexpr float kStepAbove = 0.5f;

/// The ground acceptor's state: the best surface so far and the highest type-17 surface.
struct GroundChoice
{
    float m_queryHeight = 0.0f;
    float m_best = GroundBsp::kNoGround;
    float m_type17 = GroundBsp::kNoGround;
    GroundCandidate m_surface;

    /// Whether the candidate is accepted.
    bool Offer(const GroundCandidate& candidate)
    {
        const float h = candidate.m_height;
        if (h == GroundBsp::kNoGround)
            return false;
        if (candidate.m_surfaceType == GroundBsp::kType17)
        {
            if (h > m_type17)
                m_type17 = h;
            // Counts as accepted although m_best stays as it was, so this grid still ends the
            // search.
            return true;
        }
        const float reach = m_queryHeight + kStepAbove;
        // A best above reach is a stopgap that the next candidate replaces. At query height 10 the
        // reach is 10.5: candidates 12, 8, 9 and 11 make the best 12, then 8, then 9, and 11 is
        // refused.
        if (!((h > m_best && h < reach) || m_best > reach || m_best == GroundBsp::kNoGround))
            return false;
        m_best = h;
        m_surface = candidate;
        return true;
    }
};
} // namespace

GroundBsp* GroundBsp::GetMade()
{
    return GetService<GroundBsp>(EWorldService_GroundBsp);
}

void GroundBsp::Enter()
{
    m_manager = GetService<ChunkManager>(EService_GroundDataManager);
}

void GroundBsp::SetGrids(const GroundGrid* const* grids, uint32_t count)
{
    m_grids = grids;
    m_gridCount = grids != nullptr ? count : 0;
}

template <typename Accept>
void GroundBsp::Visit(float x, float z, Accept&& accept) const
{
    // The first grid that accepted a candidate answers; later grids are not asked.
    const auto ask = [&](const GroundGrid& grid) {
        const GroundCellHit hit = grid.FindCell(x, z);
        if (hit.m_kind < 0)
            return false;
        bool accepted = false;
        // The |= offers each surface to accept; a short-circuiting || would stop calling it after
        // the first one taken.
        grid.VisitSurfaces(hit, x, z, [&](const GroundCandidate& candidate) { accepted |= accept(candidate); });
        return accepted;
    };
    if (m_grids != nullptr)
    {
        for (uint32_t i = 0; i < m_gridCount; ++i)
            if (m_grids[i] != nullptr && ask(*m_grids[i]))
                return;
        return;
    }
    if (m_manager == nullptr)
        return;
    uint32_t asked = 0;
    for (uint32_t i = 0; i < m_manager->HandlerCount() && asked < kMaxChunks; ++i)
    {
        const auto* chunk = dynamic_cast<const GroundDataChunk*>(m_manager->Handler(i));
        if (chunk == nullptr || !chunk->Grid().IsAttached())
            continue;
        // Only chunks with an attached grid count towards the limit of nine.
        ++asked;
        if (ask(chunk->Grid()))
            return;
    }
}

const GroundQueryResult& GroundBsp::QueryGround(const Vector4& position)
{
    m_result = GroundQueryResult();
    m_result.m_queryHeight = position.y;
    // The negated tests also return no ground for NaN; exactly 5760 is still inside.
    if (!(std::fabs(position.x) <= kWorldLimit) || !(std::fabs(position.z) <= kWorldLimit))
        return m_result;
    GroundChoice choice;
    choice.m_queryHeight = position.y;
    Visit(position.x, position.z, [&](const GroundCandidate& candidate) { return choice.Offer(candidate); });
    m_result.m_groundHeight = choice.m_best;
    m_result.m_type17Height = choice.m_type17;
    // Without ground the defaults stand, an upward normal and surface type 0, though the type-17
    // height may be set.
    if (choice.m_best != kNoGround)
    {
        m_result.m_normal = Vector4(choice.m_surface.m_normalX, choice.m_surface.m_normalY, choice.m_surface.m_normalZ,
                                    0.0f);
        m_result.m_surfaceType = choice.m_surface.m_surfaceType;
    }
    return m_result;
}

float GroundBsp::GetHeightBelow(const Vector4& position)
{
    return QueryGround(position).m_groundHeight;
}

void GroundBsp::PhysicsGround(const Vector4& point, GroundSample& out)
{
    GroundBsp* const ground = GetMade();
    if (ground == nullptr)
    {
        // The same answer as a query that finds nothing.
        out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
        out.m_height = kNoGround;
        out.m_surface = 0;
        return;
    }
    const GroundQueryResult& result = ground->QueryGround(point);
    out.m_normal = result.m_normal;
    out.m_height = result.m_groundHeight;
    out.m_surface = int32_t(result.m_surfaceType);
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<GroundBsp>, EWorldService_GroundBsp); }};
