#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "world/seams/PresentationSeams.h"

#include <cstdint>

class DynamicVertexBuffer;
class WaterGlitterEffect;
struct DynamicVertex;

/// The water surface of a level (service 66; it is the game's `WaterSurface`): decides each world step whether water lies near the
/// camera by probing the ground data at seven points around it, one a step, and then draws the part
/// of the sea the view sees as a grid whose vertices rise and fall with three wave trains; on every
/// draw it places the water glitter in front of the camera.
class WaveWaterSurface final : public WaterSurface
{
public:
    static constexpr int32_t kProbes = 7;
    /// Vertices per grid row and rows (20 x 20 at 1 m).
    static constexpr int32_t kGridSize = 20;
    static constexpr int32_t kTrains = 3;
    /// Vertices of a pass: ten bands of 19 quads.
    static constexpr int32_t kBufferVertices = (kGridSize / 2) * (kGridSize - 1) * 4;
    /// The regions where the sea is not shown.
    static constexpr int32_t kRegions = 4;

    struct WaveTrain
    {
        float m_kA[2];
        float m_kB[2];
        float m_frequencyA;
        float m_frequencyB;
        float m_amplitude;
    };
    /// One grid vertex's height above the sea's base and its normal's slopes.
    struct WavePoint
    {
        float m_height;
        float m_slopeX;
        float m_slopeZ;
    };

    WaveWaterSurface();
    ~WaveWaterSurface() override;

    void Initialise() override;
    void Update() override;
    /// The near-water test with the camera's world matrix given.
    void UpdateWithCamera(const Matrix44& camera);
    void Draw(const Matrix44& camera, RenderView& view) override;
    void Release() override;

    bool IsWaterNear() const { return m_result; }
    /// The wave trains as set up.
    const WaveTrain& GetTrain(int32_t index) const { return m_trains[index]; }
    /// Whether a point lies in one of the regions where the sea is not shown (index 1: the one that
    /// also keeps the glitter where it is).
    static bool InRegion(const Vector4& point, int32_t region);
    static bool InAnyRegion(const Vector4& point);
    /// The waves at a grid point at t seconds, summed directly (no stepping).
    WavePoint WavesAt(float x, float z, float t) const;
    /// Fills the grid of n x n points starting at the whole-metre point (x0, z0), stepping the sines
    /// along each row; the heights include the base and the height scale.
    void BuildGrid(int32_t x0, int32_t z0, float t, WavePoint (&grid)[kGridSize][kGridSize]) const;
    float GetBaseHeight() const { return m_baseHeight; }
    float GetHeightScale() const { return m_heightScale; }
    /// The seven probe points of the last pass and the probe to be asked next.
    const Vector4& GetProbe(int32_t index) const { return m_probes[index]; }
    int32_t GetNextProbe() const { return m_nextProbe; }
    /// The vertices the last draw wrote, and how many.
    int32_t GetDrawnVertexCount() const { return m_drawnVertices; }

private:
    void PlaceGlitter(const Matrix44& camera);
    void WriteGrid(const Matrix44& camera, RenderView& view);

    WaveTrain m_trains[kTrains] = {};
    float m_setting = 6.0f;
    float m_heightScale = 0.0f;
    float m_baseHeight = 0.0f;
    DynamicVertexBuffer* m_buffer = nullptr;
    WaterGlitterEffect* m_glitter = nullptr;
    bool m_hasProbes = false;
    Vector4 m_probeCamera{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_probes[kProbes];
    bool m_flags[kProbes] = {};
    int32_t m_nextProbe = 0;
    bool m_result = false;
    int32_t m_drawnVertices = 0;
};
