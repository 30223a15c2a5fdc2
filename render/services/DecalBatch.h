#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector3.h"
#include "core/maths/Vector4.h"
#include "render/services/DynamicVertex.h"

#include <cstdint>

class DynamicVertexBuffer;
class RenderView;

/// One stored decal (16 bytes): its position, its normal as signed bytes (component × 127) and its
/// size as a byte of the batch's maximum size (255 = the maximum).
struct DecalRecord
{
    Vector3 m_position;
    int8_t m_normal[3];
    uint8_t m_size;
};
static_assert(sizeof(DecalRecord) == 16, "a stored decal is 16 bytes");

/// Decals that take turns in one of the five segments: a segment fills with new decals, shows for
/// a while, fades out in ten steps and empties; each segment is one sub-buffer of the batch's
/// dynamic vertex buffer.
struct DecalSegment
{
    DecalRecord* m_decals = nullptr;
    uint8_t m_index = 0;
    uint8_t m_capacity = 0;
    uint8_t m_count = 0;
    uint8_t m_opacity = 0;    ///< 0-10, tenths of full alpha
    uint32_t m_life = 0;      ///< update steps until the next fade step; 0: not drawn
};

/// Fading surface marks (bullet holes, impacts): decals are added to the current segment, which
/// the world step (120 Hz) ages and fades; a changed segment rebuilds its quads in the dynamic
/// buffers' staging area and commits only its own sub-buffer. Nothing is allocated after
/// Initialise. Main thread only.
class DecalBatch
{
public:
    static constexpr uint32_t kSegmentCount = 5;
    /// Update steps a segment shows fully, and the steps of each of its fade steps.
    static constexpr uint32_t kLifeSteps = 1000;
    static constexpr uint32_t kFadeStepSteps = 100;
    static constexpr uint8_t kFullOpacity = 10;
    static constexpr float kAlphaPerOpacity = 0.1f;
    /// Decals a segment may hold: its count and capacity are bytes.
    static constexpr uint32_t kMaxSegmentCapacity = 255;
    /// Scale of the stored normal bytes and size byte.
    static constexpr float kNormalScale = 127.0f;
    static constexpr float kSizeScale = 255.0f;
    /// The lift of successive quads above their surface walks from kFirstLift up by kLiftStep and
    /// back once past kLastLift, so overlapping decals do not fight over depth. Metres.
    static constexpr float kFirstLift = 0.008f;
    static constexpr float kLiftStep = 0.0001f;
    static constexpr float kLastLift = 0.009f;

    DecalBatch();
    /// Releases the batch if its owner has not.
    ~DecalBatch();
    DecalBatch(const DecalBatch&) = delete;
    DecalBatch& operator=(const DecalBatch&) = delete;

    /// Five segments of decalCount / 5 decals (held to 255) in a dynamic buffer of the buffer
    /// table (service 6) drawing quads with the texture. False, with nothing made, when the table
    /// gives no buffer or the storage cannot be had.
    [[nodiscard]] bool Initialise(uint32_t decalCount, float maxSize, uint32_t textureHandle);
    /// Adds a decal to the current segment, moving to the next segment (and dropping its old
    /// decals) when the current one is full or fading; rebuilds the segment.
    void Add(const Vector4& position, const Vector4& normal, float size);
    /// One world step: ages every drawn segment, fading and finally emptying it.
    void Update();
    /// Every segment still drawn, with the batch's world matrix.
    void Draw(RenderView& view);
    /// Gives the buffer back to the buffer table and frees the storage.
    void Release();

    const DecalSegment& GetSegment(uint32_t index) const { return m_segments[index]; }
    uint32_t GetCurrent() const { return m_current; }
    float GetDepthOffset() const { return m_depthOffset; }
    float GetMaxSize() const { return m_maxSize; }
    DynamicVertexBuffer* GetBuffer() const { return m_buffer; }
    const Matrix44& GetWorld() const { return m_world; }

    /// The quad of one decal at `out` (four vertices): its tangent frame from the normal, lifted
    /// along the normal by the current depth offset, which then walks on.
    void BuildQuad(DynamicVertex* out, const Vector4& position, const Vector4& normal, float size,
                   const Vector4& colour);

private:
    void Rebuild(uint32_t segment);

    DynamicVertexBuffer* m_buffer = nullptr;
    float m_maxSize = 1.0f;
    Matrix44 m_world;
    DecalSegment m_segments[kSegmentCount];
    uint8_t m_current = 0;
    float m_depthOffset = kFirstLift;
};
