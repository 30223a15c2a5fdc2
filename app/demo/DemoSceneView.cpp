#include "app/demo/DemoSceneView.h"

#include "app/demo/DemoEntryReader.h"
#include "app/demo/DemoGlow.h"
#include "app/demo/DemoScene.h"
#include "core/files/DataFileReport.h"
#include "render/services/DrawRequest.h"
#include "render/resources/ModelContainer.h"
#include "render/core/RenderParameters.h"
#include "render/services/RendererServiceFacade.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/core/ViewFog.h"
#include "render/core/ViewLighting.h"

#include <cmath>
#include <utility>
#include <string_view>

namespace
{
/// Calls a model load may take (it is not budgeted, so one is enough when the data are sound).
constexpr int kMaxLoadCalls = 8;

/// The camera: eye and target, metres.
const Vector4 kEye{36.0f, 7.0f, 47.0f, 1.0f};
const Vector4 kTarget{26.0f, 1.0f, 33.0f, 1.0f};
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

/// A low afternoon sun, warm, with a cool sky light.
const Vector4 kSunDirection{-0.6f, -0.7f, -0.4f, 0.0f};
const Vector4 kSunColour{0.95f, 0.88f, 0.75f, 1.0f};
const Vector4 kAmbientColour{0.42f, 0.45f, 0.52f, 1.0f};

/// Fog as handed to the view (which moves the near distance out and pulls the far one in):
/// clear up to about 30 m, thickest from about 60 m, where it hides up to 80 % of what lies there.
constexpr float kFogNear = 2.0f;
constexpr float kFogFar = 360.0f;
constexpr float kFogFarValue = 100.0f;

/// The shine of the roads (the highlight and reflection colour of every lit surface): the square's
/// paving and crates are matte, so none. The renderer's own default is a pure red tint.
const Vector4 kRoadShine{0.0f, 0.0f, 0.0f, 0.0f};
const Vector4 kFogColour{0.62f, 0.68f, 0.76f, 1.0f};
} // namespace

DemoSceneView::DemoSceneView() = default;

DemoSceneView::~DemoSceneView()
{
    Stop();
}

bool DemoSceneView::LoadModels()
{
    // Entry names are known only once an entry is read: each entry is read, then kept by its name.
    static constexpr const char* kNames[kModelCount] = {kBoxName, kGroundTileName, kCarName};
    static constexpr int32_t kIds[kModelCount] = {kBoxContainerId, kGroundTileContainerId, kCarContainerId};
    for (uint32_t entry = 0; entry < m_archive.EntryCount(); ++entry)
    {
        std::vector<uint64_t> bytes;
        if (!ReadDemoEntry(m_archive, entry, bytes))
            return false;
        const uint8_t* const data = m_archive.EntryData(entry);
        uint32_t model = 0;
        while (model < kModelCount && m_archive.EntryName(entry) != std::string_view(kNames[model]))
            ++model;
        if (data == nullptr || model == kModelCount || m_models[model].m_container != nullptr)
            continue;
        LoadedModel& out = m_models[model];
        out.m_bytes = std::move(bytes);
        out.m_container = std::make_unique<ModelContainer>(GetRendererState(), &ResourceRegistry::Get());
        out.m_container->RequestId(kIds[model], -1);
        bool loaded = false;
        for (int call = 0; call < kMaxLoadCalls && !loaded; ++call)
            loaded = out.m_container->Load(data, m_archive.EntrySize(entry), true, 0, -1, -1);
        if (!loaded)
        {
            ReportDataEntry(kModelArchivePath, std::string(), entry, m_archive.EntryTag(entry),
                            "the model cannot be made from it");
            return false;
        }
    }
    for (uint32_t model = 0; model < kModelCount; ++model)
    {
        if (m_models[model].m_container == nullptr)
        {
            ReportDataFile(kModelArchivePath, std::string(),
                           (std::string("holds no model named \"") + kNames[model] + "\"").c_str());
            return false;
        }
    }
    return true;
}

bool DemoSceneView::Start(RendererServiceFacade& renderer, const DemoScene& scene)
{
    return Prepare(renderer, scene, nullptr);
}

bool DemoSceneView::Attach(RendererServiceFacade& renderer, const DemoScene& scene, RenderView& view)
{
    return Prepare(renderer, scene, &view);
}

bool DemoSceneView::Prepare(RendererServiceFacade& renderer, const DemoScene& scene, RenderView* view)
{
    Stop();
    m_scene = &scene;
    const bool loaded = m_archive.OpenStreamed(kModelArchivePath) && LoadModels();
    m_ownsView = view == nullptr;
    if (view != nullptr)
        m_view = view;
    if (!loaded || (m_ownsView && renderer.CreateBackBufferView(m_view, this) == nullptr))
    {
        Stop();
        return false;
    }
    m_renderer = &renderer;
    DemoGlow::Start(*m_view);
    renderer.SetRenderParameter(ERenderParameter_ShinyRoadTint, &kRoadShine);
    m_text.Start(renderer);   // the scene shows without its line when the text cannot be loaded
    m_occluders.Start();      // and unoccluded when the occluders cannot
    m_decals.Start(scene);    // and unmarked without the dynamic buffer table
    return true;
}

void DemoSceneView::Stop()
{
    m_text.Stop();
    m_occluders.Stop();
    m_decals.Stop();
    if (m_renderer != nullptr && m_view != nullptr && m_ownsView)
        m_renderer->DestroyView(m_view);
    m_view = nullptr;
    m_ownsView = false;
    m_renderer = nullptr;
    for (LoadedModel& model : m_models)
    {
        // Textures may be released over several calls.
        for (int call = 0; model.m_container != nullptr && call < kMaxLoadCalls; ++call)
            if (model.m_container->Unload(false))
                break;
        model.m_container.reset();
        model.m_bytes.clear();
    }
    m_archive.Close();
    m_scene = nullptr;
}

Matrix44 DemoSceneView::CameraFrame()
{
    Matrix44 camera;
    camera.MakeLookAt(kEye, kTarget, kUp);
    return camera;
}

Matrix44 DemoSceneView::CrateMatrix(const Matrix44& crate, const Vector4& halfExtents)
{
    // The unit box stands on its base: its centre is half a unit up, so the model is stretched to
    // the crate and lowered by half its height along the crate's own up axis.
    Matrix44 world;
    world.m_rows[0] = crate.m_rows[0].Scale3(2.0f * halfExtents.x);
    world.m_rows[1] = crate.m_rows[1].Scale3(2.0f * halfExtents.y);
    world.m_rows[2] = crate.m_rows[2].Scale3(2.0f * halfExtents.z);
    world.m_rows[0].w = world.m_rows[1].w = world.m_rows[2].w = 0.0f;
    world.m_rows[3] = crate.m_rows[3].Subtract(crate.m_rows[1].Scale3(halfExtents.y));
    world.m_rows[3].w = 1.0f;
    return world;
}

void DemoSceneView::DrawModel(RenderView& view, const Matrix44& world, int32_t containerId, uint32_t submodel)
{
    DrawRequest request;
    request.m_world = world;
    request.m_handle = uint32_t(containerId) << 16 | submodel;
    request.m_flags = DrawRequestFlags::kLowDetail;
    view.DrawModel(request);
}

void DemoSceneView::Draw(RenderView& view, const RenderViewport& viewport, bool)
{
    if (viewport.m_height != 0)
        view.SetAspect(float(viewport.m_width) / float(viewport.m_height));
    view.SetFieldOfView(kFieldOfView);
    view.SetCamera(CameraFrame());
    DrawScene(view);
}

void DemoSceneView::DrawScene(RenderView& view)
{
    view.SetLightingLock(0);
    view.SetAmbientColour(kAmbientColour);
    view.SetDirectionalLight(ViewLight{kSunDirection, kSunColour}, nullptr);
    ViewFog fog;
    fog.m_nearDistance = kFogNear;
    fog.m_farDistance = kFogFar;
    fog.m_farValue = kFogFarValue;
    fog.m_colour = kFogColour;
    view.SetFog(fog);
    m_occluders.BeginView(view);

    Matrix44 tile = Matrix44::Identity();
    for (int32_t x = 0; x < kFloorTiles; ++x)
        for (int32_t z = 0; z < kFloorTiles; ++z)
        {
            tile.m_rows[3] = {(float(x) + 0.5f) * kTileSize, 0.0f, (float(z) + 0.5f) * kTileSize, 1.0f};
            DrawModel(view, tile, kGroundTileContainerId, 0);
        }
    if (m_scene != nullptr)
        for (int32_t crate = 0; crate < m_scene->GetCrateCount(); ++crate)
            DrawModel(view, CrateMatrix(m_scene->GetCrateTransform(crate), m_scene->GetCrateHalfExtents()),
                      kBoxContainerId, 0);
    Matrix44 car = Matrix44::Identity();
    const float c = std::cos(kCarYaw);
    const float s = std::sin(kCarYaw);
    car.m_rows[0] = {c, 0.0f, -s, 0.0f};
    car.m_rows[2] = {s, 0.0f, c, 0.0f};
    car.m_rows[3] = {kCarX, 0.0f, kCarZ, 1.0f};
    for (uint32_t submodel = 0; submodel < kCarSubmodels; ++submodel)
        DrawModel(view, car, kCarContainerId, submodel);
    m_decals.Draw(view);
    DrawModel(view, DemoOccluders::WallMatrix(), kBoxContainerId, 0);
    DrawModel(view, DemoOccluders::HiddenBoxMatrix(), kBoxContainerId, 0);   // never submitted: the wall hides it
    m_occluders.EndView(view);
    DemoGlow::Draw(view);
    m_text.Draw(view);
}

