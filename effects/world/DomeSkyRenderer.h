#pragma once

#include "core/files/ChunkResource.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "effects/world/LightingSettings.h"
#include "effects/world/SkyDomeData.h"
#include "world/levels/LevelServiceSeams.h"

#include <cstdint>

class DynamicVertexBuffer;
class RenderView;

/// The sky of a level (service 120; it is the game's `SkyRenderer`): a dome around the camera coloured by the mood's dome colour
/// sets, 34 drifting clouds between the mood's east and west cloud colours, the sun with its halo or
/// the moon, and a flare where the sun shows. Its geometry is the level sky data's "SPDT" entry;
/// mood changes are applied every 12th world step and drawing interpolates between the last two.
class DomeSkyRenderer final : public SkyRenderer, public ChunkResource
{
public:
    static constexpr int32_t kClouds = 34;
    static constexpr uint32_t kCloudSeed = 123435;
    static constexpr int32_t kStepsPerMood = 12;
    static constexpr float kBaseWidth = 5144.0f;
    static constexpr float kHeight = 400.0f;
    /// Cloud placements drawn at most before a cloud is placed regardless.
    static constexpr int32_t kMaxPlacementDraws = 1000;

    struct Cloud
    {
        float m_angles[2] = {};
        int32_t m_rectangle = 0;
        Matrix44 m_previous = Matrix44::Identity();
        Matrix44 m_current = Matrix44::Identity();
        Vector4 m_previousColour{0.0f, 0.0f, 0.0f, 0.0f};
        Vector4 m_currentColour{0.0f, 0.0f, 0.0f, 0.0f};
    };
    /// The sun or moon, and the flare point: previous and current placement.
    struct Placement
    {
        Matrix44 m_previous = Matrix44::Identity();
        Matrix44 m_current = Matrix44::Identity();
        Vector4 m_previousColour{0.0f, 0.0f, 0.0f, 0.0f};
        Vector4 m_currentColour{0.0f, 0.0f, 0.0f, 0.0f};
        float m_previousSize = 0.0f;
        float m_currentSize = 0.0f;
    };

    DomeSkyRenderer();
    ~DomeSkyRenderer() override;

    void Reset() override;
    ChunkResource* GetChunkReceiver() override { return this; }
    void UpdateMood(const LightingSettings& mood, int32_t setA, int32_t setB, float g) override;
    void PrepareView(RenderView& view) override;
    void SetCameraMatrix(const Matrix44& matrix) override;
    void Refresh() override;

    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;
    /// Reads sky data from bytes (as an attach does); false when the entry is refused.
    bool AttachData(const uint8_t* data, uint64_t size, uint8_t version);

    /// Builds the geometry and places the clouds once the data is there.
    void Build();
    bool IsBuilt() const { return m_built; }
    bool HasMood() const { return m_hasMood; }
    const Cloud& GetCloud(int32_t index) const { return m_clouds[index]; }
    /// Moves a cloud's angles (for a test of its drift).
    void SetCloudAngles(int32_t index, float first, float second);
    const Placement& GetBody() const { return m_body; }
    const Placement& GetFlarePoint() const { return m_flare; }
    int32_t GetCounter() const { return m_counter; }
    float GetRadius() const { return m_radius; }
    float GetCapAngle() const { return m_capAngle; }
    /// The dome colour of a vertex as last applied.
    const float* GetDomeColour(int32_t vertex) const { return &m_domeColours[size_t(vertex) * 3]; }
    const SkyDomeData& GetData() const { return m_data; }
    /// The flare's strength for a point projected into a view (x and y as fractions of the view)
    /// and the visible fraction of the sun: 0 outside the view, weakest near its edges.
    static float FlareStrength(const Vector4& projected, float visibleFraction);
    /// The strength of the flare the last draw gave.
    float GetLastFlareStrength() const { return m_lastFlare; }

private:
    void ApplyMood(const LightingSettings& mood, int32_t setA, int32_t setB, float g);
    Vector4 CameraPosition() const;
    /// The current states become the previous ones too: the next draws show them without moving.
    void SettleStates();
    void ReleaseBuffers();
    void DrawDome(RenderView& view, const Vector4& camera);
    void DrawClouds(RenderView& view, float x);
    void DrawBody(RenderView& view, float x);
    /// Writes one quad of a body rectangle at the placement and draws it from its buffer.
    void DrawBodyQuad(DynamicVertexBuffer* buffer, SkyDomeData::EExtra which, float scale, const Matrix44& at,
                      const Vector4& colour, RenderView& view);
    void DrawFlare(RenderView& view, float x);

    SkyDomeData m_data;
    bool m_built = false;
    bool m_hasMood = false;
    int32_t m_counter = 0;
    int32_t m_lastSunOn = -1;
    LightingSettings m_mood;
    int32_t m_setA = 0;
    int32_t m_setB = 0;
    float m_weight = 0.0f;
    float m_radius = 0.0f;
    float m_capAngle = 0.0f;
    float m_cloudWidthDegrees = 0.0f;
    float m_cloudHeightDegrees = 0.0f;
    std::vector<float> m_domeColours;
    Cloud m_clouds[kClouds];
    Placement m_body;
    Placement m_flare;
    Vector4 m_previousCamera{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_currentCamera{0.0f, 0.0f, 0.0f, 1.0f};
    Matrix44 m_cameraOverride = Matrix44::Identity();
    bool m_hasCameraOverride = false;
    float m_lastFlare = 0.0f;
    DynamicVertexBuffer* m_domeBuffer = nullptr;
    DynamicVertexBuffer* m_cloudBuffer = nullptr;
    DynamicVertexBuffer* m_sunBuffer = nullptr;
    DynamicVertexBuffer* m_haloBuffer = nullptr;
    DynamicVertexBuffer* m_moonBuffer = nullptr;
    /// The flare's sprites by day (the sun glow's picture) and by night (the moon glow's).
    DynamicVertexBuffer* m_sunFlareBuffer = nullptr;
    DynamicVertexBuffer* m_moonFlareBuffer = nullptr;
    /// The sun's or moon's quad once more, unseen, for the renderer's occlusion query: the pixels
    /// of it that the world leaves uncovered give the flare's visible fraction.
    DynamicVertexBuffer* m_queryBuffer = nullptr;
};
