// One view's culling: the culler reset with the near rectangle of a 75° view, 20 occluders
// (walls around the camera) fed in, then 1,000 model boxes tested against frustum and occluders.

#include "render/services/VisibilityCuller.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int kOccluders = 20;
constexpr int kBoxes = 1000;
constexpr float kNearDepth = 0.51f;
constexpr float kHalfTangent = 0.766f;   ///< tan of half the 75° field of view
constexpr float kAspect = 1.777f;
constexpr float kSceneDepth = 200.0f;    ///< metres ahead of the camera
constexpr float kWallTop = 10.0f;        ///< metres; walls stand from 2 below the ground up

// Corners run bottom left, bottom right, top right, top left, the same order as the near rectangle
// in Build.
struct Outline
{
    Vector4 m_a[4];
};

/// The walls and boxes of one frame, made once from a fixed seed.
class CullScene
{
public:
    CullScene()
    {
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> depth(5.0f, 25.0f);
        std::uniform_real_distribution<float> across(-0.7f, 0.7f);
        std::uniform_real_distribution<float> width(3.0f, 8.0f);
        for (Outline& wall : m_walls)
        {
            // The camera looks along negative z, so a depth of 20 m becomes z = -20.
            const float z = -depth(random);
            // The sideways draw is a share of the depth: 0.5 at 20 m gives x = 10. Its limit of
            // 0.7 is below kHalfTangent, so every wall's centre lies within the view's width.
            const float x = across(random) * -z;
            const float half = width(random) * 0.5f;
            wall = {{{x - half, -2.0f, z, 1.0f}, {x + half, -2.0f, z, 1.0f}, {x + half, kWallTop, z, 1.0f},
                     {x - half, kWallTop, z, 1.0f}}};
        }
        std::uniform_real_distribution<float> boxDepth(1.0f, kSceneDepth);
        // Reaches past kHalfTangent, so some boxes stand beside the view and the frustum test has
        // something to reject.
        std::uniform_real_distribution<float> boxAcross(-1.0f, 1.0f);
        std::uniform_real_distribution<float> size(0.5f, 3.0f);
        m_boxes.resize(kBoxes);
        for (Box& box : m_boxes)
        {
            const float z = -boxDepth(random);
            const float x = boxAcross(random) * -z;
            // Half the side: the box stands on y = 0 and is twice this high. A box at depth 1 with
            // a half of 3 reaches 2 m behind the camera.
            const float half = size(random);
            // The bits of i choose the side: 1 for x, 2 for y, 4 for z. Corner 5 is at +x, on the
            // ground, at +z.
            for (int i = 0; i < 8; ++i)
                box.m_corners[i] = {x + ((i & 1) != 0 ? half : -half), (i & 2) != 0 ? 2.0f * half : 0.0f,
                                    z + ((i & 4) != 0 ? half : -half), 1.0f};
        }
    }

    void Build(VisibilityCuller& culler) const
    {
        // Half width 0.766 * 0.51 = 0.39 m and half height 0.22 m, placed around the eye height of
        // 1.5 m.
        const float h = kHalfTangent * kNearDepth;
        const float v = kHalfTangent / kAspect * kNearDepth;
        culler.Reset({0.0f, 1.5f, 0.0f, 1.0f});
        culler.AddOccluder({-h, 1.5f - v, -kNearDepth, 1.0f}, {h, 1.5f - v, -kNearDepth, 1.0f},
                           {h, 1.5f + v, -kNearDepth, 1.0f}, {-h, 1.5f + v, -kNearDepth, 1.0f});
        culler.EnableFrustum(true);
        for (const Outline& wall : m_walls)
            culler.AddOccluder(wall.m_a[0], wall.m_a[1], wall.m_a[2], wall.m_a[3]);
    }

    // The constructor above can already use this type, as member function bodies are compiled with
    // the whole class known.
    struct Box
    {
        Vector4 m_corners[VisibilityCuller::kBoxCorners];
    };
    const std::vector<Box>& GetBoxes() const { return m_boxes; }

private:
    Outline m_walls[kOccluders];
    std::vector<Box> m_boxes;
};

void BM_AddTwentyOccluders(benchmark::State& state)
{
    const CullScene scene;
    VisibilityCuller culler;
    for (auto _ : state)
    {
        scene.Build(culler);
        KeepResult(culler.GetVolumeCount());
    }
    // Read after the loop, so it tells the volumes of the last pass.
    state.counters["volumes"] = double(culler.GetVolumeCount());
}
BENCHMARK(BM_AddTwentyOccluders);

void BM_TestThousandBoxes(benchmark::State& state)
{
    const CullScene scene;
    VisibilityCuller culler;
    // Built once outside the loop, so only the box tests are timed.
    scene.Build(culler);
    int visible = 0;
    for (auto _ : state)
    {
        // Restarted in each pass, so the counter shows the visible boxes of one pass and not a
        // sum.
        visible = 0;
        // The occlusion test is skipped for a box outside the frustum, so the time depends on how
        // many boxes the first test rejects.
        for (const CullScene::Box& box : scene.GetBoxes())
            visible += culler.IsBoxInFrustum(box.m_corners) && !culler.IsBoxOccluded(box.m_corners) ? 1 : 0;
        KeepResult(visible);
    }
    state.counters["visible"] = double(visible);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBoxes);
}
BENCHMARK(BM_TestThousandBoxes);
} // namespace
