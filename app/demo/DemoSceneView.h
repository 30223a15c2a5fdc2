#pragma once

#include "app/demo/DemoDecals.h"
#include "app/demo/DemoOccluders.h"
#include "app/demo/DemoText.h"
#include "core/files/ChunkArchive.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/core/RenderView.h"

#include <cstdint>
#include <memory>
#include <vector>

class DemoScene;
class ModelContainer;
class RendererServiceFacade;

/// What the temporary demo scene shows: one back-buffer view with a fixed camera above the demo
/// square, a low sun and fog, drawing a floor of ground tiles, the demo box at every crate of the
/// scene and the demo car. The models come from the demo city's model archive. Main thread only.
class DemoSceneView final : public RenderViewDrawHook
{
public:
    /// Game path of the demo city's model archive and the names of its entries.
    static constexpr const char* kModelArchivePath = "Cities\\Demo\\DemoModels.chunk";
    static constexpr const char* kBoxName = "DemoBox";
    static constexpr const char* kGroundTileName = "DemoGroundTile";
    static constexpr const char* kCarName = "DemoCar";
    /// Submodels of the car: the body and its four wheels.
    static constexpr uint32_t kCarSubmodels = 5;
    /// Container ids the demo gives its three models (the archive stores them without one).
    static constexpr int32_t kBoxContainerId = 0x0600;
    static constexpr int32_t kGroundTileContainerId = 0x0601;
    static constexpr int32_t kCarContainerId = 0x0602;
    /// The floor: kFloorTiles × kFloorTiles tiles of kTileSize metres from the square's corner.
    static constexpr int32_t kFloorTiles = 8;
    static constexpr float kTileSize = 8.0f;   // metres
    /// Where the car stands (x, z, metres) and its turn about the vertical (radians).
    static constexpr float kCarX = 29.0f;
    static constexpr float kCarZ = 35.0f;
    static constexpr float kCarYaw = 0.6f;
    /// The camera's horizontal field of view, radians; the view's aspect follows its viewport.
    static constexpr float kFieldOfView = 1.308f;

    DemoSceneView();
    ~DemoSceneView() override;
    DemoSceneView(const DemoSceneView&) = delete;
    DemoSceneView& operator=(const DemoSceneView&) = delete;

    /// Loads the models and makes the view; false when the renderer has no device or the models
    /// cannot be read (nothing is left made then).
    bool Start(RendererServiceFacade& renderer, const DemoScene& scene);
    /// Loads the models and draws into `view`, which another owner made and keeps (the game's main
    /// view); false as Start.
    bool Attach(RendererServiceFacade& renderer, const DemoScene& scene, RenderView& view);
    /// Takes the view (when it made it) and the models away again; safe to call twice.
    void Stop();

    /// The camera-to-world frame the view keeps: above and behind the crates, looking at them.
    static Matrix44 CameraFrame();
    /// The world matrix that puts the unit demo box (standing on its base) in a crate's place.
    static Matrix44 CrateMatrix(const Matrix44& crate, const Vector4& halfExtents);

    /// Places the fixed camera, then draws the scene.
    void Draw(RenderView& view, const RenderViewport& viewport, bool firstView) override;
    /// Draws the scene into a view whose camera is placed: light, fog, the models, marks, glow, text.
    void DrawScene(RenderView& view);

    RenderView* GetView() const { return m_view; }
    const DemoText& GetText() const { return m_text; }
    const DemoOccluders& GetOccluders() const { return m_occluders; }

private:
    struct LoadedModel
    {
        std::vector<uint64_t> m_bytes;   ///< the entry, 8-aligned; the container keeps pointing into it
        std::unique_ptr<ModelContainer> m_container;
    };

    static constexpr uint32_t kModelCount = 3;   ///< the box, the ground tile and the car

    /// Reads the archive's entries and loads the three models; false when one is missing or refused.
    [[nodiscard]] bool LoadModels();
    /// Start and Attach: loads the models and prepares the view; with `view` null it makes one.
    bool Prepare(RendererServiceFacade& renderer, const DemoScene& scene, RenderView* view);
    static void DrawModel(RenderView& view, const Matrix44& world, int32_t containerId, uint32_t submodel);

    RendererServiceFacade* m_renderer = nullptr;
    const DemoScene* m_scene = nullptr;
    RenderView* m_view = nullptr;
    bool m_ownsView = false;
    ChunkArchive m_archive;
    LoadedModel m_models[kModelCount];
    DemoText m_text;   ///< the localised line drawn over the scene
    DemoOccluders m_occluders;   ///< the city's occluders, and the wall one of them stands in
    DemoDecals m_decals;   ///< marks on the paving and blob shadows under the crates
};
