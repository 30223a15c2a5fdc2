#pragma once

#include "effects/world/PlacedEntityWorld.h"
#include "render/services/DynamicVertex.h"
#include "world/seams/PresentationSeams.h"

#include <array>
#include <cstdint>

class DynamicVertexBuffer;

/// The lamp and tree sprites (service 121; it is the game's `LampAndTreeSprites`): the soft ground shadows of trees and the light pools
/// of street lights, placed from the projected meshes of the level's PRJT chunks within 60 m, and
/// the far glows of street lights within 200 m. The geometry is rebuilt when the camera has moved
/// half a metre or a second of world time has passed; otherwise the last geometry draws again.
class ProjectedSprites final : public LampAndTreeSprites
{
public:
    static constexpr uint32_t kVertices = 504;
    static constexpr float kNearRadius = 60.0f;
    static constexpr float kFarRadius = 200.0f;
    static constexpr uint32_t kNearCapacity = 30;
    static constexpr uint32_t kFarCapacity = 126;
    static constexpr float kFadeBand = 20.0f;
    static constexpr float kSecondsPerTick = 0.008333334f;
    static constexpr float kMoveToRebuild = 0.5f;
    static constexpr uint32_t kTreeTexture = 0x3B0000 + 21;
    static constexpr uint32_t kPoolTexture = 0x3B0000 + 17;
    static constexpr uint32_t kGlowTexture = 0x3B0000 + 1;

    enum EBuffer
    {
        EBuffer_Trees = 0,
        EBuffer_Pools = 1,
        EBuffer_Glows = 2,
        EBuffer_Count = 3,
    };

    explicit ProjectedSprites(PlacedEntityWorld& world = PlacedEntityWorld::Game()) : m_world(world) {}
    ~ProjectedSprites() override { ReleaseBuffers(); }
    ProjectedSprites(const ProjectedSprites&) = delete;
    ProjectedSprites& operator=(const ProjectedSprites&) = delete;

    void CreateBuffers() override;
    void ReleaseBuffers() override;
    void SetMoodValues(const LightingSettings& mood) override;
    void Draw(RenderView& view) override;

    uint32_t GetCount(EBuffer buffer) const { return m_counts[buffer]; }
    const DynamicVertex& GetVertex(EBuffer buffer, uint32_t i) const { return m_vertices[buffer][i]; }
    uint32_t GetRebuildCount() const { return m_rebuilds; }
    int32_t GetTicks() const { return m_ticks; }

private:
    struct Collected
    {
        const uint8_t* m_record;
        Vector4 m_position;
        uint32_t m_typeId;
    };
    class Collector;

    bool NeedsRebuild(const Vector4& camera);
    uint32_t Collect(uint32_t entityClass, float radius, uint32_t capacity, const Vector4& camera);
    uint32_t NearPass(uint32_t entityClass, EBuffer buffer, float opacity, RenderView& view, const Vector4& camera);
    uint32_t FarPass(float opacity, float sizeX, float sizeY, const Vector4& camera);
    void Commit(EBuffer buffer, uint32_t count);
    void DrawBuffer(EBuffer buffer, RenderView& view, bool tinted, uint32_t word);

    PlacedEntityWorld& m_world;
    DynamicVertexBuffer* m_buffers[EBuffer_Count] = {};
    float m_treeShadowOpacity = 1.0f;
    float m_streetLightOpacity = 1.0f;
    float m_lampSizeX = 1.0f;
    float m_lampSizeY = 1.0f;
    int32_t m_lampSubstance = 0;
    Vector4 m_lastRebuildPosition{0.0f, 5000.0f, 0.0f, 1.0f};
    float m_lastRebuildTime = 0.0f;
    uint32_t m_counts[EBuffer_Count] = {};
    int32_t m_ticks = 0;
    uint32_t m_rebuilds = 0;
    /// A view was drawn before the first mood update.
    bool m_builtBeforeMood = false;
    std::array<Collected, kFarCapacity> m_collected{};
    std::array<std::array<DynamicVertex, kVertices>, EBuffer_Count> m_vertices{};
};

/// The colour a mood gives the far glows' light block and tint: white.
namespace SpriteDraws
{
/// Draws a sub-buffer with an identity world matrix through the buffer's tinted draw.
void DrawTinted(DynamicVertexBuffer& buffer, RenderView& view, uint32_t word);
} // namespace SpriteDraws
