#pragma once

// A path that characters, vehicles and helicopters follow: straight steps between the points of its
// "Path" property, sampled by parameter (0 at the start, 1 at the end).
#include "ai/population/roads/RoadRecords.h"
#include "missions/entities/MissionEntity.h"

class PathInstance final : public MissionEntity<EntityInstance, EEntityTypeId_Path>
{
public:
    static constexpr uint32_t kMaxPoints = 32;
    static constexpr uint32_t kMaxSteps = kMaxPoints - 1;
    /// The "Path" value is a raw data block whose payload is a count byte, padding to 4 bytes, then
    /// the points (four floats each).
    static constexpr uint32_t kPointsOffset = 4;
    static constexpr uint32_t kPointBytes = 16;

    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    /// Builds the steps through the points (at most 32 are used).
    void SetPoints(const Vector4* points, uint32_t count);

    uint32_t GetStepCount() const { return m_stepCount; }
    const PathStep* GetSteps() const { return m_steps; }
    const Vector4& GetStart() const { return m_start; }
    float GetTotalLength() const { return m_total; }
    float GetInverseLength() const { return m_inverseLength; }
    Vector4 GetPositionAt(float u) const;
    Vector4 GetEndPosition() const;
    RoadFrame GetFrameAt(float u) const;
    PathNearest FindNearestPoint(const Vector4& position) const;

private:
    Vector4 m_start{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_stepCount = 0;
    PathStep m_steps[kMaxSteps] = {};
    float m_total = 0.0f;
    float m_inverseLength = 0.0f;
};
