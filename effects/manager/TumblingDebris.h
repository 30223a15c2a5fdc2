#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/CLibraryRandom.h"
#include "render/resources/SpoolableRenderResource.h"
#include "render/services/DynamicVertex.h"
#include "render/services/VisualEffectSeams.h"

#include <array>
#include <cstdint>

class RenderView;

/// The debris pieces the effects manager holds (it is the game's `DebrisPieces`): a ring of 50 small chips that fly, bounce on the
/// ground, tumble by one of six spin steps and fade out. They move 60 times a second (every second
/// world step) and draw as two triangles each through a resource of their own.
class TumblingDebris final : public DebrisPieces
{
public:
    static constexpr int32_t kPieces = 50;
    static constexpr int32_t kSpins = 6;
    static constexpr int32_t kLife = 500;
    static constexpr int32_t kFadeLife = 100;
    static constexpr uint32_t kVertices = 300;
    static constexpr uint32_t kResourceId = 1073;
    /// Below this downward speed (per sub-step) a piece reaching the ground stops.
    static constexpr float kStopSpeed = 0.0175f;
    static constexpr float kBounce = -0.55f;
    static constexpr float kGravity = 0.003f;
    static constexpr float kGroundLift = 0.04f;
    /// Renderer frames the release waits for its resource before it hands it to a deferred release.
    static constexpr int32_t kReleaseFrames = 120;

    struct Piece
    {
        Matrix44 m_orientation;
        Vector4 m_velocity;
        int32_t m_life;
        int32_t m_spin;
        uint16_t m_colour[3];
        uint16_t m_moving;
    };

    /// Makes the spin steps, the shapes and the render resource (none without a renderer).
    explicit TumblingDebris(CLibraryRandom& random = CLibraryRandom::Shared());
    ~TumblingDebris() override;
    TumblingDebris(const TumblingDebris&) = delete;
    TumblingDebris& operator=(const TumblingDebris&) = delete;

    int32_t Spawn(float x, float y, float z, float vx, float vy, float vz, float speedFactor, int32_t count,
                  bool scatter) override;
    void Update();
    void Draw(RenderView& view, float fraction);
    /// Gives the resource back: waits up to kReleaseFrames renderer frames for it, then leaves the
    /// rest to a deferred release.
    void Release();

    /// The rotation of angles (degrees) about x, then y, then z, for row vectors.
    static Matrix44 SetRotation(float x, float y, float z);
    /// The ground height under a point (the ground of the level when none is given).
    void SetGround(float (*heightBelow)(const Vector4&)) { m_heightBelow = heightBelow; }

    const Piece& GetPiece(int32_t i) const { return m_pieces[i]; }
    int32_t GetLiveCount() const { return m_liveCount; }
    int32_t GetRingIndex() const { return m_ringIndex; }
    float GetAccumulator() const { return m_accumulator; }
    SpoolableRenderResource* GetResource() const { return m_resource; }
    /// The six vertices of a live piece as the draw writes them.
    void BuildVertices(int32_t slot, float fraction, DynamicVertex (&out)[6]) const;

private:
    void SubStep();
    float RandomUnit() { return float(m_random.Next() & 0xFFF) / 4095.0f; }
    float RandomAngle() { return float(m_random.Next() & 0xFFF) * 359.9f / 4095.0f; }

    CLibraryRandom& m_random;
    float (*m_heightBelow)(const Vector4&) = nullptr;
    float m_accumulator = 0.0f;
    DynamicBufferParameters m_parameters;
    SpoolableRenderResource* m_resource = nullptr;
    std::array<Matrix44, kSpins> m_spins{};
    int32_t m_spinCounter = 0;
    std::array<Piece, kPieces> m_pieces{};
    int32_t m_ringIndex = kPieces - 1;
    int32_t m_liveCount = 0;
    std::array<std::array<Vector4, 4>, kPieces> m_shapes{};
    std::array<DynamicVertex, kVertices> m_vertices{};
};
