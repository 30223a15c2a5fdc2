// One view's frame of model draws: 5,000 requests turned into packets, parameter sets and queue
// entries, then the queue sorted. Submission does no device work, so no graphics device is made.

#include "render/queue/DrawSubmission.h"
#include "render/queue/DrawSubmitModel.h"
#include "render/device/FrameArena.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/RenderPacket.h"
#include "render/core/RenderParameters.h"
#include "render/queue/RenderQueue.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/core/ViewParameters.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr uint32_t kRequests = 5000;
// With 3 groups each, the 8 models make 24 groups, and every group gets its own material.
constexpr uint32_t kModels = 8;
constexpr uint32_t kGroupsPerModel = 3;
constexpr float kSceneRadius = 120.0f;   ///< metres around the camera
/// Bins of the scene's materials: opaque, alpha, trees, full bright.
constexpr std::array<uint32_t, 6> kBins = {5, 5, 16, 12, 38, 33};

/// A scene of a few models of several groups each, their materials registered, and the requests.
class SubmissionScene
{
public:
    // Each table is resized to its full length before pointers into it are stored, because a later
    // growth would move the elements and leave those pointers dangling.
    SubmissionScene()
    {
        m_tweakables.FillDefaults();
        // Set after the defaults are filled in, so that the fill cannot overwrite it.
        m_tweakables.SetValue(ERendererTweakable_EnableShadowCulling, 1);
        const uint32_t groups = kModels * kGroupsPerModel;
        m_groups.resize(groups);
        m_renderMaterials.resize(groups);
        m_lists.resize(groups);
        for (uint32_t g = 0; g < groups; ++g)
        {
            // The six bins repeat over the groups, so even models get 5, 5, 16 and odd ones 12,
            // 38, 33: group 7, in model 2, takes kBins[1] = 5. The render material and every pass
            // block carry the same bin.
            const uint32_t bin = kBins[g % kBins.size()];
            m_renderMaterials[g].m_renderBin = uint8_t(bin);
            m_lists[g] = {&m_renderMaterials[g], 1};
            auto material = std::make_unique<MaterialParameterSet>(0x00100000u + g, 0);
            auto blocks = std::make_unique<MaterialPassBlock[]>(MaterialParameterSet::kPassCount);
            for (uint32_t pass = 0; pass < MaterialParameterSet::kPassCount; ++pass)
                blocks[pass].m_renderBin = bin;
            material->m_variantCount = 1;
            // Taken before the move below empties `blocks`; moving the owner leaves the array
            // where it is, so the pointer stays good.
            material->m_passBlocks = blocks.get();
            material->m_ownedBlocks = std::move(blocks);
            // The registry is given a raw pointer, while m_materials keeps the ownership. The key
            // must equal the group's m_materialHandle set below.
            m_registry.Insert(EResourceCategory_ParameterSet, material.get());
            m_materials.push_back(std::move(material));
            m_groups[g].m_materialHandle = 0x00100000u + g;
            m_groups[g].m_materialList = &m_lists[g];
            // Only seven buffer handles serve the 24 groups, so groups 0, 7, 14 and 21 share one.
            m_groups[g].m_geometry.m_vertexBuffer = PoolHandle(g % 7);
        }
        m_entries.resize(kModels);
        m_models.resize(kModels);
        for (uint32_t m = 0; m < kModels; ++m)
        {
            // First group and group count: model 2 gets {6, 3, 0}, its groups being 6 to 8 of the
            // table that all models share.
            m_entries[m] = {m * kGroupsPerModel, kGroupsPerModel, 0};
            m_models[m].m_box = &m_box;
            m_models[m].m_lists[0] = {DrawRequestFlags::kLowDetail | DrawRequestFlags::kHighDetail, &m_entries[m], 1};
            m_models[m].m_groups = m_groups.data();
            m_models[m].m_groupCount = groups;
            m_models[m].m_lightingKind = m % 3;
        }
        // The fixed seed gives the same places on each run, so that timings can be compared.
        std::mt19937 random(77);
        std::uniform_real_distribution<float> place(-kSceneRadius, kSceneRadius);
        m_requests.resize(kRequests);
        for (uint32_t i = 0; i < kRequests; ++i)
        {
            DrawRequest& request = m_requests[i];
            request = DrawRequest{};
            request.m_world = Matrix44::Identity();
            // x and z are drawn separately, which fills a square, not a circle: a corner lies
            // about 170 m from the camera at the origin.
            request.m_world.m_rows[3] = {place(random), 0.0f, place(random), 1.0f};
            request.m_flags = DrawRequestFlags::kLowDetail;
            // Submit uses the handle as an index into m_models, so it must stay below kModels;
            // each model gets 625 requests.
            request.m_handle = i % kModels;
        }
        m_view.SetCamera(Matrix44::Identity());
        m_submitter.SetViewId(1);
        m_queue->Create();
        DrawSubmissionServices services;
        services.m_queue = m_queue.get();
        services.m_registry = &m_registry;
        services.m_tweakables = &m_tweakables;
        services.m_parameters = &m_parameters;
        services.m_state = &m_state;
        m_submission = std::make_unique<DrawSubmission>(m_submitter, m_view, services);
    }
    // Runs before any member is destroyed, so the submission and the queue both still exist here.
    ~SubmissionScene() { m_queue->Destroy(); }

    // Clears what the previous frame left in the arena, the packet ids and the queue before
    // submitting, so that each iteration repeats the same work instead of adding to the last.
    void Submit()
    {
        FrameArena::Instance().Reset();
        ResetRenderPacketIds();
        m_queue->Clear();
        m_queue->ResetBuffers();
        m_submission->BeginFrame();
        for (const DrawRequest& request : m_requests)
            m_submission->DrawModel(request, nullptr, &m_models[request.m_handle]);
        m_submission->EndFrame();
    }
    RenderQueue& GetQueue() { return *m_queue; }

private:
    ResourceRegistry m_registry;
    RendererTweakableTable m_tweakables;
    RenderParameterBlock m_parameters;
    RendererState m_state;
    DrawSubmitter m_submitter;
    ViewParameters m_view;
    std::unique_ptr<RenderQueue> m_queue = std::make_unique<RenderQueue>();
    // Declared after the queue, the view and the services it was given, so it is destroyed before
    // them.
    std::unique_ptr<DrawSubmission> m_submission;
    RenderSubmodel m_box;
    std::vector<std::unique_ptr<MaterialParameterSet>> m_materials;
    std::vector<RenderMaterial> m_renderMaterials;
    std::vector<RenderMaterialList> m_lists;
    std::vector<PrimitiveGroup> m_groups;
    std::vector<ModelDrawEntryInfo> m_entries;
    std::vector<DrawSubmitModel> m_models;
    std::vector<DrawRequest> m_requests;
};

// The scene is built outside the timed loop. Items are requests, not queue entries; the entry
// count is that of the last frame.
void BM_SubmitModels(benchmark::State& state)
{
    SubmissionScene scene;
    for (auto _ : state)
    {
        scene.Submit();
        KeepResult(scene.GetQueue().GetDrawList()->GetCount());
    }
    state.counters["entries"] = double(scene.GetQueue().GetDrawList()->GetCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequests);
}
BENCHMARK(BM_SubmitModels)->Unit(benchmark::kMicrosecond);

// Submits again before each sort, so that the sort gets a newly filled queue. The time covers
// both; subtracting BM_SubmitModels gives roughly the cost of the sort.
void BM_SubmitAndSortModels(benchmark::State& state)
{
    SubmissionScene scene;
    for (auto _ : state)
    {
        scene.Submit();
        scene.GetQueue().Sort();
        KeepResult(scene.GetQueue().GetDrawList()->begin());
    }
    state.counters["entries"] = double(scene.GetQueue().GetDrawList()->GetCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequests);
}
BENCHMARK(BM_SubmitAndSortModels)->Unit(benchmark::kMicrosecond);
} // namespace
