#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "world/seams/PresentationSeams.h"

#include <cstdint>

struct PackedEntityRecord;

/// A placed effect entity near the camera.
struct PlacedEffectEntity
{
    const PackedEntityRecord* m_record = nullptr;
    float m_distanceSquared = 0.0f;
};

/// One placed effect of the city as the emitters keep it: its running effect, the checksum of its
/// matrix (which names it across queries), its id and matrix.
struct WorldEmitterRecord
{
    ParticleEffectHandle m_handle;
    uint32_t m_key = 0;
    uint32_t m_effectId = 0;
    Matrix44 m_matrix = Matrix44::Identity();
};

/// Service 124: keeps the looping effects of the city's placed effect entities (class 7) running
/// while the camera is near them. It queries again when the camera has moved 1.5 m since the last
/// query: the 40 nearest entities within 75 m keep or start their effects, the others stop.
class CityParticleEmitters : public WorldParticleEmitters
{
public:
    static constexpr uint32_t kTableSize = 45;
    static constexpr uint32_t kMostRunning = 40;
    static constexpr float kRadius = 75.0f;
    static constexpr float kRequeryDistance = 1.5f;
    /// The entity class of placed particle effects.
    static constexpr uint32_t kEffectClass = 7;

    /// Payload of a class 7 record: the effect id's high and low 16-bit words, then the packed
    /// rotation (high word first).
    static uint32_t GetEffectId(const PackedEntityRecord& record);
    static Matrix44 GetMatrix(const PackedEntityRecord& record);
    /// The checksum of a matrix's 64 bytes.
    static uint32_t KeyOf(const Matrix44& matrix);

    /// Once per world step, at the current camera.
    void Update() override;
    void Update(const Vector4& camera);
    void Query(const Vector4& camera);

    uint32_t GetCount() const { return m_count[m_current]; }
    const WorldEmitterRecord& GetRecord(uint32_t index) const { return m_tables[m_current][index]; }
    uint32_t GetQueryCount() const { return m_queries; }

protected:
    /// The placed effect entities within the radius of the camera in the active entity set, the
    /// nearest kMostRunning at most, in the order they were collected.
    virtual uint32_t CollectEntities(const Vector4& camera, PlacedEffectEntity (&out)[kMostRunning]);

private:
    Vector4 m_lastQuery{0.0f, 1000.0f, 0.0f, 1.0f};
    WorldEmitterRecord m_tables[2][kTableSize];
    uint32_t m_count[2] = {};
    uint32_t m_current = 0;
    uint32_t m_queries = 0;
};

/// Service 125: one looping effect 2.25 m above the player. Registered like every service; no
/// owner makes it yet.
class FocusEntityEffect
{
public:
    static constexpr uint32_t kEffectId = 378342054;
    static constexpr float kRaise = 2.25f;

    virtual ~FocusEntityEffect() = default;
    /// Starts the effect above the player, or moves it there.
    void Update();
    void Update(const Vector4& player);

    bool IsActive() const { return m_active; }
    bool IsStarted() const { return m_started; }
    int32_t GetMoves() const { return m_moves; }
    const ParticleEffectHandle& GetHandle() const { return m_handle; }

private:
    bool m_active = false;
    bool m_started = false;
    int32_t m_moves = 0;
    ParticleEffectHandle m_handle;
};

TAMSOL_SERVICE_TYPE(EWorldService_FocusEntityEffect, FocusEntityEffect);
