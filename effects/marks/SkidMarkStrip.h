#pragma once

#include "core/maths/Vector4.h"
#include "effects/marks/PackedStripPoint.h"
#include "render/resources/SpoolableRenderResource.h"
#include "render/services/VehicleWheelEffectSeams.h"

#include <cstdint>

class RenderView;
struct DynamicVertex;

namespace Marks
{
/// One cross-section of a strip: its two edge points, the running length of its mark (metres x 16)
/// and its alpha.
struct SkidMarkSection
{
    PackedStripPoint m_first;
    PackedStripPoint m_second;
    uint8_t m_coordinate = 0;
    uint8_t m_alpha = 0;
};
static_assert(sizeof(SkidMarkSection) == 14, "a strip section is 14 bytes");

/// The tyre marks one wheel lays on the road: a ring of 300 cross-sections drawn as one textured
/// triangle strip through the strip resource. Separate marks share the strip behind degenerate join
/// sections; once the ring is full the oldest sections are overwritten and the few after the write
/// position fade, so the tail dissolves. The sections stay after a mark ends, until overwritten or
/// cleared. Nothing is allocated. Main thread only.
class SkidMarkStrip final : public ::SkidMarkStrip
{
public:
    static constexpr uint32_t kSectionCount = 300;
    static constexpr uint32_t kVertexCount = 2 * kSectionCount;
    /// Ticks after a reset before the strip may be handed out again.
    static constexpr uint32_t kReuseTicks = 10;
    /// The running length at which a mark's texture coordinate wraps, metres.
    static constexpr float kWrapLength = 15.9f;
    /// A point farther than this from the last one starts a separate mark.
    static constexpr float kJumpDistance = 20.0f;
    /// A point nearer than 0.2 m to the one before the last is ignored.
    static constexpr float kLeastMoveSquared = 0.04f;
    /// How far (squared) a point may leave the last direction and still continue the last section.
    static constexpr float kStraightDeviation = 0.0009f;
    /// The marks lie this far above the surface.
    static constexpr float kLift = 0.1f;

    enum EState : uint32_t
    {
        EState_Off = 0,
        EState_StartRequested = 1,
        EState_Drawing = 2,
        EState_Fading = 3,
    };

    /// The id word names the strip's sub-buffer of the resource (null: nothing is uploaded).
    SkidMarkStrip(uint32_t idWord, SpoolableRenderResource* resource);

    /// Off, alpha 0, handed out again after kReuseTicks; with `clear` also every section gone.
    void Reset(bool clear);
    bool IsIdle() const { return m_reuseCountdown == 0 && m_state == EState_Off; }
    void RequestStart() override;
    void Stop(bool fade) override;
    void UpdateFade(float step) override;
    /// The wheel's contact point, surface normal and direction of travel, once a step.
    void AddPoint(const Vector4& position, const Vector4& normal, const Vector4& direction) override;
    /// Uploads the vertices of every section in use to the strip's sub-buffer.
    void BuildVertices() const;
    /// Writes the two vertices of every section in use, in array order; answers how many.
    uint32_t WriteVertices(DynamicVertex* out) const;
    /// One dynamic draw of the strip's vertices; nothing while it has no sections.
    void Draw(RenderView& view) const;

    const SkidMarkSection& GetSection(uint32_t index) const { return m_sections[index % kSectionCount]; }
    uint32_t GetSectionCount() const { return m_sectionCount; }
    uint32_t GetWriteIndex() const { return m_writeIndex; }
    uint32_t GetState() const { return m_state; }
    uint32_t GetReuseCountdown() const { return m_reuseCountdown; }
    uint32_t GetIdWord() const { return m_idWord; }
    float GetAlpha() const { return m_alpha; }
    float GetTextureCoordinate() const { return m_coordinate; }
    const Vector4& GetCurrentPoint() const { return m_currentPoint; }

private:
    /// A section's two edge points, packed.
    struct Edges
    {
        PackedStripPoint m_first;
        PackedStripPoint m_second;
    };

    /// The edge points across the direction at the point; false when either cannot be packed.
    bool MakeEdges(const Vector4& point, const Vector4& normal, const Vector4& direction, Edges& out) const;
    float SectionAlpha() const { return m_alpha * m_intensity * 0.5f; }
    void WriteSection(uint32_t index, const Edges& edges, float coordinate, float alpha);
    /// The section joins the one before it to the one after it (all three triangles degenerate).
    void BridgeSection(uint32_t index);
    void Restart(const Vector4& point, const Edges& edges, const Vector4& direction);
    void Extend(const Vector4& point, const Vector4& normal, const Vector4& direction, const Edges& edges);
    /// A new section at the point, `length` further along the mark; the mark moves on to it.
    void LaySection(const Vector4& point, const Edges& edges, float length, const Vector4& direction);
    void MoveLastSection(const Vector4& point, const Edges& edges, float length);
    void WrapTextureCoordinate(SkidMarkSection& section);
    void Advance();
    void FadeTail();
    static uint32_t Before(uint32_t index) { return (index + kSectionCount - 1) % kSectionCount; }

    SkidMarkSection m_sections[kSectionCount];
    Vector4 m_currentPoint{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_previousPoint{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_lastDirection{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_state = EState_Off;
    SpoolableRenderResource* m_resource = nullptr;
    uint32_t m_idWord = 0;
    float m_alpha = 0.0f;
    float m_coordinate = 0.0f;
    float m_previousCoordinate = 0.0f;
    uint32_t m_sectionCount = 0;
    uint32_t m_writeIndex = 0;
    uint32_t m_reuseCountdown = 0;
};

/// The render resource the effects manager's four strips draw through: one sub-buffer of 600
/// vertices a strip, drawn as a triangle strip with the tyre-tread picture of the effects group.
class SkidMarkStripResource
{
public:
    static constexpr uint32_t kId = 1087;
    static constexpr uint32_t kStrips = 4;
    /// Picture 13 of the built-in effects' group.
    static constexpr uint32_t kTexture = 0x3B0000 + 13;
    static constexpr uint32_t kTriangleStrip = 0;

    SkidMarkStripResource() = default;
    /// Hands the resource to a deferred release.
    ~SkidMarkStripResource();
    SkidMarkStripResource(const SkidMarkStripResource&) = delete;
    SkidMarkStripResource& operator=(const SkidMarkStripResource&) = delete;

    /// Makes the resource through the renderer service (once); false without a renderer or when it
    /// is refused (the strips then keep their marks without drawing them).
    bool Make();
    SpoolableRenderResource* Get() const { return m_resource; }
    /// The id word of a strip: the resource id in the high 16 bits, the strip number in the low.
    static uint32_t IdWord(uint32_t strip) { return kId << 16 | strip; }

private:
    /// The parameter block the resource was made from; the resource keeps its address.
    DynamicBufferParameters m_parameters;
    SpoolableRenderResource* m_resource = nullptr;
};
} // namespace Marks
