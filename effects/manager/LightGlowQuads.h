#pragma once

#include "core/maths/Matrix44.h"
#include "effects/manager/OverlayQuadBatch.h"
#include "render/services/VisualEffectSeams.h"

#include <cstdint>

class RenderView;

/// The light glow list the effects manager makes (object type 70; it is the game's `LightGlowList`): camera-facing glow quads of one
/// view, at most 64, faded by distance, by the view cone and, for directional glows, by how far
/// their lamp turns from the camera.
class LightGlowQuads final : public LightGlowList
{
public:
    static constexpr uint32_t kCapacity = 64;
    static constexpr OverlayQuadBatch::Descriptor kDescriptor{1070, 256, 0x3B0000 + 16};

    /// Substance and count 0; the batch and its resource are made.
    void Initialise() override;
    void Add(const Vector4& position, const Vector4& direction, float size, float push,
             const Vector4& colour) override;
    void AddOriented(const Vector4& position1, const Vector4& position2, const Vector4& colour1,
                     const Vector4& colour2, float blend, float innerSize, float middleSize, float outerSize,
                     float outerAlpha, bool secondPresent) override;
    void AddPlain(const Vector4& position, float size, float push, const Vector4& colour) override;
    void BeginView(RenderView& view) override;
    /// Takes a camera and field of view directly (what BeginView reads from a view).
    void BeginCamera(const Matrix44& camera, float fieldOfView);
    void Draw(RenderView& view) override;
    void SetSubstance(int32_t substance) override { m_substance = substance; }

    uint32_t GetCount() const { return m_count; }
    int32_t GetSubstance() const { return m_substance; }
    float GetConeLimit() const { return m_coneLimit; }
    const OverlayQuadBatch& GetBatch() const { return m_batch; }

private:
    struct Request
    {
        Vector4 m_position;
        Vector4 m_direction;
        Vector4 m_colour;
        float m_size;
        float m_push;
        bool m_directional;
    };
    void AddGlow(const Request& request);

    int32_t m_substance = 0;
    Matrix44 m_camera = Matrix44::Identity();
    float m_fieldOfView = 1.0f;
    float m_sinFieldOfView = 0.0f;
    float m_coneLimit = 0.0f;
    uint32_t m_count = 0;
    OverlayQuadBatch m_batch;
};
