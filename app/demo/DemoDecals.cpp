/*
 * Keeps two sets of ground quads: marks in a decal batch that ages, and one shadow per crate,
 * rebuilt from the crate's current transform. Start makes both batches and joins the ticker, whose
 * Fire calls age the marks and lay a new ring once they are gone. Draw refills the shadows before
 * drawing them, so they follow the crates. The scene is only borrowed and has to stay alive until
 * Stop.
 */
#include "app/demo/DemoDecals.h"

#include "app/demo/DemoScene.h"
#include "core/registry/DeleteObject.h"
#include "core/time/JobQueue.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/Ticker.h"
#include "render/services/DynamicBufferTable.h"
#include "render/services/DynamicVertexBuffer.h"
#include "render/resources/RenderContainerBuffer.h"

#include <algorithm>
#include <cmath>

namespace
{
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
/// Shadows are a soft dark grey (the marks take the batch's own white).
const Vector4 kShadowColour{0.0f, 0.0f, 0.0f, 0.45f};
/// Sizes the marks take in turn, metres.
constexpr float kMarkSizes[] = {0.9f, 1.3f, 0.7f, 1.1f, 1.6f, 0.8f};
} // namespace

DemoDecals::~DemoDecals()
{
    Stop();
}

bool DemoDecals::Start(const DemoScene& scene)
{
    Stop();
    DynamicBufferTable* const table = GetDynamicBufferTable();
    if (table == nullptr || !m_decals.Initialise(kDecalCount, kMaxDecalSize, kTextureHandle))
        return false;
    m_shadowBuffer = table->Create(EBufferTopology_QuadList, 1, kShadowCapacity * QuadBatch::kVerticesPerQuad,
                                   kTextureHandle);
    // The marks' batch already exists here, so a failure has to undo it too. Stop copes with the
    // half-made state because it tests the ticker entry and the shadow buffer before touching
    // them.
    if (m_shadowBuffer == nullptr ||
        !m_shadows.Initialise(kShadowCapacity, m_shadowBuffer->GetDrawHandle(0), kTextureHandle,
                              m_shadowBuffer->GetResource(), nullptr))
    {
        Stop();
        return false;
    }
    m_scene = &scene;
    LayMarks();
    if (Ticker* const ticker = GetService<Ticker>(EService_Ticker))
        ticker->AddEntry(*this, kUpdateRate);
    return true;
}

void DemoDecals::Stop()
{
    // Leave the ticker first, so that no Fire reaches batches that have been released.
    if (Ticker* const ticker = GetService<Ticker>(EService_Ticker); ticker != nullptr && IsInTicker())
        ticker->RemoveEntry(*this);
    // Noted before the releases, since m_shadowBuffer is null by the time the job queue is
    // considered. A Stop with nothing made then leaves the queue alone.
    const bool hadBuffers = m_decals.GetBuffer() != nullptr || m_shadowBuffer != nullptr;
    m_decals.Release();
    m_shadows.Release();
    if (m_shadowBuffer != nullptr)
    {
        if (DynamicBufferTable* const table = GetDynamicBufferTable())
            table->Release(m_shadowBuffer);
        else
            DeleteObject(m_shadowBuffer);
        m_shadowBuffer = nullptr;
    }
    // The demo's buffers go with the scene: finish their resources' releases now rather than
    // leave the jobs to a queue that may not run again.
    if (JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue); hadBuffers && jobs != nullptr)
        jobs->Run();
    m_scene = nullptr;
}

void DemoDecals::LayMarks()
{
    const Vector4 centre{DemoScene::kStackX, 0.0f, DemoScene::kStackZ, 1.0f};
    for (uint32_t mark = 0; mark < kMarkCount; ++mark)
    {
        // Dividing by one less than the count puts the last mark exactly on the arc's end: nine
        // marks from 1.3 to 3.2 lie 0.2375 radians apart. A count of one would divide by zero.
        const float angle = kMarkArcStart + (kMarkArcEnd - kMarkArcStart) * float(mark) / float(kMarkCount - 1);
        // Every other mark a little further out, so that the ring looks scattered.
        const float radius = kMarkRadius * ((mark & 1u) != 0 ? 1.25f : 1.0f);
        const Vector4 position{centre.x + radius * std::cos(angle), 0.0f, centre.z + radius * std::sin(angle), 1.0f};
        // Six sizes serve nine marks, so mark 6 starts again at 0.9. Sizes should stay within
        // kMaxDecalSize, the largest the batch was set up for.
        m_decals.Add(position, kUp, kMarkSizes[mark % std::size(kMarkSizes)]);
    }
}

void DemoDecals::Fire()
{
    m_decals.Update();
    bool showing = false;
    // A segment with life 0 has nothing left to show. New marks wait until that holds for all
    // segments, so a ring is not laid over a fading one.
    for (uint32_t s = 0; s < DecalBatch::kSegmentCount; ++s)
        showing = showing || m_decals.GetSegment(s).m_life != 0;
    if (!showing && m_decals.GetBuffer() != nullptr)
        LayMarks();
}

void DemoDecals::RefreshShadows()
{
    if (m_scene == nullptr)
        return;
    const Vector4& half = m_scene->GetCrateHalfExtents();
    // The shadow is a square sized by the larger horizontal half extent: 0.5 by 0.4 gives 0.5 *
    // 1.4 = 0.7 metres from centre to edge.
    const float extent = std::max(half.x, half.z) * kShadowScale;
    const int32_t crates = std::min(m_scene->GetCrateCount(), int32_t(kShadowCapacity));
    for (int32_t crate = 0; crate < crates; ++crate)
    {
        // Only the centre's x and z are used, so the shadow stays at kShadowLift and does not turn
        // with the crate.
        const Vector4& at = m_scene->GetCrateTransform(crate).m_rows[3];
        const auto corner = [&](float a, float b, float u, float v) {
            return DynamicVertex{{at.x + a * extent, kShadowLift, at.z - b * extent}, {0.0f, 1.0f, 0.0f}, u, v,
                                 kShadowColour};
        };
        // The corner order of every quad: +A+B, -A+B, +A-B, -A-B with A along x and B along -z.
        m_shadows.AddQuad(corner(1, 1, 1, 0), corner(-1, 1, 0, 0), corner(1, -1, 1, 1), corner(-1, -1, 0, 1));
    }
    m_shadows.Upload();
}

void DemoDecals::Draw(RenderView& view)
{
    if (m_scene == nullptr)
        return;
    RefreshShadows();
    m_shadows.Draw(view, Matrix44::Identity(), nullptr, false, 0);
    m_decals.Draw(view);
}
