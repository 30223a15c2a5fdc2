#pragma once

#include "core/maths/Matrix44.h"
#include "effects/manager/OverlayQuadBatch.h"
#include "render/services/VisualEffectSeams.h"

#include <array>
#include <cstdint>

class RenderView;

/// The light of vehicle lamps on the ground: the ten quads nearest the camera of the last view
/// drawn, lit by the mood's headlight intensity. Quads added before the first draw are dropped.
class LampQuadList
{
public:
    static constexpr int32_t kCapacity = 10;
    static constexpr float kUnknownDistance = 3.4028235e38f;
    static constexpr OverlayQuadBatch::Descriptor kDescriptor{1071, 40, 0x3B0000 + 18};

    void Initialise();
    void Release() { m_batch.Release(); }
    /// The view's quads start again (the batch only; kept quads stay).
    void BeginView();
    void Add(const LampQuad& quad);
    /// Takes the view's camera, builds and draws the kept quads, then forgets them.
    void Draw(RenderView& view);
    void SetBrightnessScale(float scale) { m_brightnessScale = scale; }

    int32_t GetCount() const { return m_count; }
    const LampQuad& GetQuad(int32_t i) const { return m_quads[i]; }
    bool IsAccepting() const { return m_accepting; }
    const OverlayQuadBatch& GetBatch() const { return m_batch; }
    /// The four corners of a quad as the draw writes them.
    void BuildCorners(const LampQuad& quad, DynamicVertex (&corners)[4]) const;

private:
    float DistanceSquared(const LampQuad& quad) const;

    std::array<LampQuad, kCapacity> m_quads{};
    int32_t m_count = 0;
    Matrix44 m_camera = Matrix44::Identity();
    bool m_accepting = false;
    int32_t m_farthestIndex = 0;
    float m_farthestDistance = kUnknownDistance;
    OverlayQuadBatch m_batch;
    float m_brightnessScale = 0.0f;
};
