#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class DynamicVertexBuffer;
class RenderView;
struct DynamicVertex;

/// Streaks of light that run from a gun's muzzle to the hit point at a fixed speed: up to 32 at
/// once, each drawn as two crossed quads from one dynamic vertex buffer. Main thread only.
class BulletTracers
{
public:
    static constexpr int32_t kCount = 32;
    static constexpr uint32_t kVertexCount = 256;
    static constexpr uint32_t kVerticesPerTracer = 8;
    /// Picture 23 of the built-in effects' group.
    static constexpr uint32_t kTexture = 0x3B0000 + 23;
    /// Metres a second, metres, metres.
    static constexpr float kSpeed = 100.0f;
    static constexpr float kVisibleLength = 10.0f;
    static constexpr float kNormalWidth = 0.02f;
    static constexpr float kWideWidth = 0.2f;
    static constexpr float kTick = 1.0f / 120.0f;
    /// A tracer shorter than this has no direction and is not added.
    static constexpr float kShortest = 0.001f;

    struct Tracer
    {
        Vector4 m_start{0.0f, 0.0f, 0.0f, 1.0f};
        Vector4 m_end{0.0f, 0.0f, 0.0f, 1.0f};
        /// Seconds until the streak's front has reached the end.
        float m_remainingTime = 0.0f;
        /// How far the streak's rear end is from the start.
        float m_travelled = 0.0f;
        bool m_active = false;
        bool m_wide = false;
    };

    BulletTracers() = default;
    /// Release.
    ~BulletTracers();
    BulletTracers(const BulletTracers&) = delete;
    BulletTracers& operator=(const BulletTracers&) = delete;

    /// Takes the buffer from the dynamic buffer table (none without one: nothing is drawn) and
    /// clears every tracer.
    void Initialise();
    /// Gives the buffer back.
    void Release();
    /// The first free record takes the tracer; dropped when all 32 fly or it is shorter than 1 mm.
    void Add(const Vector4& start, const Vector4& end, bool wide);
    /// One tick: every tracer moves on and ends once its time is up.
    void Update();
    /// The flying tracers' quads, with an identity world matrix.
    void Draw(RenderView& view) const;
    /// Writes the quads of the tracers to draw; answers the vertex count.
    uint32_t WriteVertices(DynamicVertex* out) const;

    const Tracer& GetTracer(int32_t index) const { return m_tracers[index]; }
    int32_t GetActiveCount() const;
    const DynamicVertexBuffer* GetBuffer() const { return m_buffer; }

private:
    DynamicVertexBuffer* m_buffer = nullptr;
    Tracer m_tracers[kCount];
};
