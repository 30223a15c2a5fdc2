#include "app/demo/DemoOccluders.h"

#include "core/files/ChunkLoader.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/services/OcclusionCuller.h"

#include <cmath>

namespace
{
/// Polls a load or detach may take before it counts as lost (the file reads advance as it polls).
constexpr int kMaxPolls = 1000000;
/// The package is the archive's first entry.
constexpr uint32_t kPackageEntry = 0;

bool PollUntilDone(ChunkLoader& loader)
{
    for (int polls = 0; polls < kMaxPolls; ++polls)
    {
        if (loader.Poll())
            return true;
        if (loader.HasLoadFailed())
            return false;
    }
    return false;
}

/// The unit box turned by the wall's yaw, scaled along its axes and standing at (x, 0, z).
Matrix44 TurnedBox(float x, float z, float width, float height, float depth)
{
    const float c = std::cos(DemoOccluders::kWallYaw);
    const float s = std::sin(DemoOccluders::kWallYaw);
    Matrix44 world = Matrix44::Identity();
    world.m_rows[0] = {c * width, 0.0f, -s * width, 0.0f};
    world.m_rows[1] = {0.0f, height, 0.0f, 0.0f};
    world.m_rows[2] = {s * depth, 0.0f, c * depth, 0.0f};
    world.m_rows[3] = {x, 0.0f, z, 1.0f};
    return world;
}
} // namespace

DemoOccluders::~DemoOccluders()
{
    Stop();
}

bool DemoOccluders::Start()
{
    Stop();
    // The level's services may have made the culler already: the demo then uses theirs.
    m_culler = GetService<OcclusionCuller>(EService_OcclusionCuller);
    m_ownsCuller = m_culler == nullptr;
    if (m_ownsCuller)
        m_culler = StoreCreatedService<OcclusionCuller>(EService_OcclusionCuller);
    m_loader = CreateObjectOfType<ChunkLoader>(EObjectType_ChunkLoader);
    ChunkResource* resources[] = {m_culler};
    const bool loaded = m_culler != nullptr && m_loader != nullptr && m_archive.OpenStreamed(kArchivePath) &&
                        m_loader->Init(resources, resources + 1, 0, nullptr) &&
                        m_loader->LoadEntry(&m_archive, kPackageEntry) && PollUntilDone(*m_loader);
    if (!loaded)
    {
        Stop();
        return false;
    }
    return true;
}

void DemoOccluders::Stop()
{
    if (m_loader != nullptr)
    {
        m_loader->NotifyBeforeDetach();
        m_loader->DetachAll();
        PollUntilDone(*m_loader);
        // The loader gives its set back to the culler as it goes.
        DeleteObject(m_loader);
        m_loader = nullptr;
    }
    m_archive.Close();
    if (m_culler != nullptr && m_ownsCuller)
        DestroyService<OcclusionCuller>(EService_OcclusionCuller);
    m_culler = nullptr;
    m_ownsCuller = false;
}

void DemoOccluders::BeginView(RenderView& view)
{
    if (m_culler != nullptr)
        m_culler->BeginView(view);
}

void DemoOccluders::EndView(RenderView& view)
{
    if (m_culler != nullptr)
        m_culler->EndView(view);
}

Matrix44 DemoOccluders::WallMatrix()
{
    // The unit box is centred on x and z: the wall's middle stays where its base is placed.
    return TurnedBox(kWallX, kWallZ, 2.0f * kWallHalfWidth, kWallHeight, 2.0f * kWallHalfThickness);
}

Matrix44 DemoOccluders::HiddenBoxMatrix()
{
    // Straight behind the wall, away from the camera along the wall's local z axis.
    const float x = kWallX - std::sin(kWallYaw) * kHiddenBoxDistance;
    const float z = kWallZ - std::cos(kWallYaw) * kHiddenBoxDistance;
    return TurnedBox(x, z, 1.0f, 1.0f, 1.0f);
}
