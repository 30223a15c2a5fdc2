#pragma once

#include "core/files/ChunkArchive.h"
#include "core/maths/Matrix44.h"

#include <cstdint>

class ChunkLoader;
class OcclusionCuller;
class RenderView;

/// The demo city's occlusion: the occlusion culler (made as service 7 while the demo runs) with the
/// city's occluder set loaded into it through a chunk loader, and the wall that set's occluder
/// stands in, with a box behind it that the occluder keeps from being submitted. Main thread only.
class DemoOccluders
{
public:
    /// Game path of the city's occluder archive; its first entry is the package the loader takes.
    static constexpr const char* kArchivePath = "Cities\\Demo\\DemoOccluders.chunk";
    /// The wall (drawn as the unit demo box stretched): the middle of its base (x, z, metres), its
    /// turn about the vertical (radians, its local z axis towards the camera), half width, height
    /// and half thickness (metres).
    static constexpr float kWallX = 36.0f;
    static constexpr float kWallZ = 40.0f;
    static constexpr float kWallYaw = 0.0f;
    static constexpr float kWallHalfWidth = 2.5f;
    static constexpr float kWallHeight = 6.0f;
    static constexpr float kWallHalfThickness = 0.25f;
    /// How far behind the wall's middle the hidden unit box stands, metres.
    static constexpr float kHiddenBoxDistance = 2.0f;

    DemoOccluders() = default;
    ~DemoOccluders();
    DemoOccluders(const DemoOccluders&) = delete;
    DemoOccluders& operator=(const DemoOccluders&) = delete;

    /// Makes the culler and loads the occluder set; false, with nothing left made, when the culler
    /// cannot be made or the archive cannot be read (the demo then draws without occlusion).
    bool Start();
    /// Detaches and deletes the loader (which gives its set back), then the culler; safe twice.
    void Stop();

    /// Around the view's draws: the culler fills the view's culling volumes, then takes them back.
    /// Nothing without a culler.
    void BeginView(RenderView& view);
    void EndView(RenderView& view);

    /// World matrices of the wall and of the box behind it, for the unit demo box standing on its base.
    static Matrix44 WallMatrix();
    static Matrix44 HiddenBoxMatrix();

    OcclusionCuller* GetCuller() const { return m_culler; }

private:
    OcclusionCuller* m_culler = nullptr;
    bool m_ownsCuller = false;   ///< made here, not by the level's services
    ChunkLoader* m_loader = nullptr;
    ChunkArchive m_archive;
};
