/*
 * Draws the traffic agents that have no live vehicle and handles which vehicle models the traffic
 * uses. Drawing walks the category lists, keeps the nearest agents in a bounded sorted list, then
 * blends each one's pose and draws it with its lamps. The model functions walk the same lists: one
 * scores the held models by how near and how visible their agents are, the others move the agents
 * of one model to a loaded replacement. The agents' snapshots are the shared state, as drawing
 * reads the definition, colour and poses that a replacement rewrites.
 */
#include "ai/population/traffic/TrafficPopulation.h"

#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceTable.h"
#include "render/services/VisualEffectSeams.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/bodies/VehicleDrawTarget.h"
#include "vehicles/bodies/VehicleLodSelect.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/seams/PresentationSeams.h"
#include "ai/population/traffic/TrafficHazards.h"

#include <algorithm>
#include <cmath>

namespace
{
/// The paint index a traffic car's colour value holds.
constexpr uint32_t kPaintIndexBits = 7;

// One candidate for drawing; the agent is borrowed from its category list. Entries that are not
// visible are listed too, so that their pose and draw mode are still updated.
struct DrawEntry
{
    TrafficAgent* m_agent = nullptr;
    float m_distanceSquared = 0.0f;
    bool m_visible = false;
};

/// The sorted draw list: ascending distance; when full, a nearer agent takes the farthest's place.
class DrawList
{
public:
    void Insert(const DrawEntry& entry)
    {
        if (m_count == TrafficPopulation::kMaxDrawn)
        {
            // The last entry is the farthest, so a newcomer at the same distance or beyond is
            // refused. Otherwise the last entry is dropped, which leaves room for the shift below
            // to stay inside the array.
            if (entry.m_distanceSquared >= m_entries[m_count - 1].m_distanceSquared)
                return;
            --m_count;
        }
        // Finds the first entry that is strictly farther, so equal distances keep their order of
        // insertion. With 4, 9, 25 in the list, a new 9 goes to index 2 and 25 moves to index 3.
        uint32_t at = uint32_t(std::upper_bound(m_entries, m_entries + m_count, entry,
                                                [](const DrawEntry& a, const DrawEntry& b) {
                                                    return a.m_distanceSquared < b.m_distanceSquared;
                                                }) -
                               m_entries);
        std::copy_backward(m_entries + at, m_entries + m_count, m_entries + m_count + 1);
        m_entries[at] = entry;
        ++m_count;
    }
    uint32_t Count() const { return m_count; }
    const DrawEntry& At(uint32_t n) const { return m_entries[n]; }

private:
    DrawEntry m_entries[TrafficPopulation::kMaxDrawn];
    uint32_t m_count = 0;
};

/// The lamps a snapshot lights, ended by the end marker.
uint32_t GatherLamps(const EntitySnapshot& snapshot, uint16_t* out)
{
    uint32_t count = 0;
    auto add = [&](const auto& lamps) {
        for (const int32_t lamp : lamps)
            out[count++] = uint16_t(lamp);
    };
    if (snapshot.m_headlamps != 0)
        add(TrafficLamps::kHeadlamps);
    if (snapshot.m_brakeLamps != 0)
        add(TrafficLamps::kBrakeLamps);
    // Only one indicator group is lit; the first wins when both flags are set.
    if (snapshot.m_indicator1 != 0)
        add(TrafficLamps::kIndicators1);
    else if (snapshot.m_indicator2 != 0)
        add(TrafficLamps::kIndicators2);
    out[count] = VehicleLodSelect::kEndOfLitIds;
    return count;
}
} // namespace

void TrafficPopulation::DrawVirtualAgents(RenderView& view)
{
    const Camera* const camera = GetCurrentCamera();
    if (camera == nullptr)
        return;
    const Matrix44 cameraMatrix = camera->GetMatrix();
    const Vector4 eye = cameraMatrix.m_rows[3];
    // The camera looks along the negative of its third row, so a positive dot product with this
    // vector means in front of the camera.
    const Vector4 viewing = cameraMatrix.m_rows[2].Negate3();
    const bool beams = VehicleDrawServices::Get().m_mood->GetVehicleHeadlightBeams();
    static DrawList s_list;
    // The list is static and keeps its entries between calls, so it has to be emptied before each
    // gathering.
    s_list = DrawList{};
    for (CategoryList& list : m_categories)
    {
        for (uint32_t n = 0; n < list.Count(); ++n)
        {
            TrafficAgent& agent = list.At(n);
            // Agents with a live vehicle are left out here, as are those without a definition,
            // which the drawing below dereferences.
            if (agent.GetLiveVehicle() != nullptr || agent.GetDefinition() == nullptr)
                continue;
            float reach = agent.GetInterestRadius();
            Vector4 point = agent.GetPosition();
            if (beams)
            {
                // Stretches the sphere forwards to cover the beams. A reach of 4 gives an extra of
                // (2 + 20) * 0.5 = 11: the centre moves 11 ahead and the reach becomes 15, so the
                // sphere still ends 4 behind the agent and now extends 26 in front.
                const float extra = (0.5f * reach + 20.0f) * 0.5f;
                reach += extra;
                point = point.Add3(agent.GetForward().Scale3(extra));
            }
            const Vector4 offset = point.Subtract(eye);
            const float distanceSquared = offset.Dot3(offset);
            // An agent counts as visible when its point is in front of the camera, or when the eye
            // is inside its sphere. The second test keeps a close agent whose centre is just
            // behind the eye.
            s_list.Insert({&agent, distanceSquared, offset.Dot3(viewing) > 0.0f || distanceSquared < reach * reach});
        }
    }
    if (s_list.Count() == 0)
        return;
    RenderViewDrawTarget target(view);
    static VehicleLodSelect s_select;
    s_select.SetCamera(target);
    const GameClock* const clock = GameClock::Get();
    for (uint32_t n = 0; n < s_list.Count(); ++n)
    {
        const DrawEntry& entry = s_list.At(n);
        TrafficAgent& agent = *entry.m_agent;
        // The pose is refreshed for unseen entries as well. The distances above were taken from
        // the pose stored before this point. Without a clock the next pose is used directly.
        agent.GetSnapshot().m_current =
            clock != nullptr ? agent.GetBlendedPose(clock->m_worldTickCount, clock->m_interpolationFraction)
                             : agent.GetSnapshot().m_next;
        // Cleared before the visibility test, so a listed agent that is not drawn reads as 0.
        agent.GetSnapshot().m_drawMode = 0;
        if (!entry.m_visible)
            continue;
        uint16_t lamps[16];
        GatherLamps(agent.GetSnapshot(), lamps);
        agent.GetSnapshot().m_drawMode =
            s_select.Draw(agent.GetSnapshot().m_current, int32_t(agent.GetSnapshot().m_colour & kPaintIndexBits),
                          target, *agent.GetDefinition(), lamps, nullptr);
    }
    s_select.Finish();
}

uint32_t TrafficPopulation::GetLeastWantedModel() const
{
    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    const VehicleSystem* const vehicles = VehicleSystem::Get();
    if (cache == nullptr)
        return kNoModel;
    constexpr int32_t kMaxModels = 16;
    uint32_t models[kMaxModels];
    // The count is held to the array's size whatever the cache returns, so the loop stays within
    // the 16 slots.
    const int32_t count = std::clamp(cache->GetHeldModels(models, kMaxModels), 0, kMaxModels);
    const Camera* const camera = GetCurrentCamera();
    // Without a camera the scoring is done from the origin, looking along negative z.
    const Matrix44 cameraMatrix = camera != nullptr ? camera->GetMatrix() : Matrix44::Identity();
    const Vector4 viewing = cameraMatrix.m_rows[2].Negate3();
    uint32_t best = kNoModel;
    float bestScore = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        // Reserved models are passed over and can never be the result. If every held model is
        // reserved, or none is held, kNoModel is returned.
        if (vehicles != nullptr && vehicles->IsModelReserved(models[i]))
            continue;
        // Without a loaded replacement every model weighs the same.
        constexpr float kWeight = 400.0f;
        float score = 0.0f;
        for (const CategoryList& list : m_categories)
        {
            for (uint32_t n = 0; n < list.Count(); ++n)
            {
                const VehicleDefinition* const definition = list.At(n).GetDefinition();
                if (definition == nullptr || definition->GetModelId() != models[i])
                    continue;
                const Vector4 offset = list.At(n).GetPosition().Subtract(cameraMatrix.m_rows[3]);
                const float d2 = offset.Dot3(offset);
                // Near agents add more, and those in front count over a longer range. At 100
                // units, one in front adds 160000 - 10000 = 150000 and one behind adds the minimum
                // of 10. The minimum keeps a model in distant use above an unused one, which
                // scores 0.
                score += offset.Dot3(viewing) > 0.0f ? std::max(10.0f, kWeight * kWeight - d2)
                                                     : std::max(10.0f, 10000.0f - d2);
            }
        }
        // The first candidate is taken whatever its score, and on a tie the earlier model stays.
        if (best == kNoModel || score < bestScore)
        {
            best = models[i];
            bestScore = score;
        }
    }
    return best;
}

bool TrafficPopulation::ReplaceModelInCategory(uint32_t model, uint32_t category)
{
    const uint32_t replacement = FindClosestLoadedVehicleModel(model);
    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    const VehicleDefinition* const definition =
        replacement != kNoModel && cache != nullptr ? cache->GetDefinition(replacement) : nullptr;
    // False means there is no usable replacement or the category is out of range. A category with
    // no agent of the model still returns true.
    if (definition == nullptr || category >= kCategoryCount)
        return false;
    CategoryList& list = m_categories[category];
    for (uint32_t n = 0; n < list.Count(); ++n)
    {
        TrafficAgent& agent = list.At(n);
        const VehicleDefinition* const old = agent.GetDefinition();
        if (old == nullptr || old->GetModelId() != model)
            continue;
        // Comes before the snapshot is edited: with a vehicle attached, GetDefinition would answer
        // from the vehicle, and a later Detach would overwrite the poses raised below.
        MakeAgentVirtual(agent);
        EntitySnapshot& snapshot = agent.GetSnapshot();
        const float rise = definition->GetRestHeight(false) - old->GetRestHeight(false);
        // All three poses are raised by the same amount, so the blend does not drift in height.
        // Going from a rest height of 0.5 to 0.8 lifts each by 0.3.
        for (Matrix44* pose : {&snapshot.m_previous, &snapshot.m_next, &snapshot.m_current})
            pose->m_rows[3].y += rise;
        snapshot.m_definition = definition;
        // The paint is matched from the old model's palette index, so it has to be looked up with
        // both models.
        snapshot.m_colour =
            uint32_t(FindClosestPaintColour(model, int32_t(snapshot.m_colour & kPaintIndexBits), replacement));
        snapshot.SetBoxFrom(definition);
    }
    return true;
}

bool TrafficPopulation::ReplaceModel(uint32_t model)
{
    for (uint32_t category = 0; category < kCategoryCount; ++category)
    {
        // Stops at the first category that fails; agents already changed in earlier categories
        // keep their new model.
        if (!ReplaceModelInCategory(model, category))
            return false;
    }
    return true;
}
