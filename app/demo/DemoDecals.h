#pragma once

#include "core/time/TickEntry.h"
#include "render/services/DecalBatch.h"
#include "render/services/QuadBatch.h"

#include <cstdint>

class DemoScene;
class DynamicVertexBuffer;
class RenderView;

/// The demo scene's dynamic geometry: pale marks on the paving around the crate stack (a decal
/// batch aged at the game's tick rate, laid again once they have faded away) and a soft blob
/// shadow under every crate (a quad ring refilled each frame). Both draw with the renderer's
/// default white material in the decal bin, alpha-blended, so their vertex colours show.
/// Needs the dynamic buffer table (service 6). Main thread only.
class DemoDecals final : public TickEntry
{
public:
    /// Decals the batch holds: five segments of ten.
    static constexpr uint32_t kDecalCount = 50;
    /// The size a decal's size byte of 255 stands for, metres.
    static constexpr float kMaxDecalSize = 2.0f;
    /// The marks laid by the stack each time, on an arc of kMarkRadius metres round it from
    /// kMarkArcStart to kMarkArcEnd (radians from +x towards +z): the side of the stack that the
    /// camera sees with nothing standing in front of it.
    static constexpr uint32_t kMarkCount = 9;
    static constexpr float kMarkRadius = 2.8f;
    static constexpr float kMarkArcStart = 1.3f;
    static constexpr float kMarkArcEnd = 3.2f;
    /// A bin-only handle: the default white material in render bin 20 (decals) with blend mode 1.
    static constexpr uint32_t kTextureHandle = 0xFFFF0114u;
    /// Blob shadows held (one per crate of the scene), and their size against the crate's.
    static constexpr uint32_t kShadowCapacity = 3;
    static constexpr float kShadowScale = 1.4f;
    /// Height of the shadows above the ground, metres: above the decals' lift.
    static constexpr float kShadowLift = 0.012f;
    /// Decal updates per second: the world step.
    static constexpr float kUpdateRate = 120.0f;

    DemoDecals() = default;
    ~DemoDecals() override;

    /// Makes the batches, lays the marks and starts the updates; false (nothing made) without the
    /// buffer table.
    bool Start(const DemoScene& scene);
    /// Gives everything back; safe to call twice.
    void Stop();
    /// Refreshes the blob shadows under the crates and draws shadows and marks.
    void Draw(RenderView& view);
    /// One world step of the marks.
    void Fire() override;

private:
    void LayMarks();
    void RefreshShadows();

    const DemoScene* m_scene = nullptr;
    DecalBatch m_decals;
    DynamicVertexBuffer* m_shadowBuffer = nullptr;
    QuadBatch m_shadows;
};
