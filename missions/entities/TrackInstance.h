#pragma once

// A train a mission places on one of the city's two rail tracks: it runs towards a target along
// the track at a cruise speed, braking before it, and is placed less often the farther it is from
// the main stream viewer.
#include "core/maths/PositionedObject.h"
#include "missions/entities/MissionEntity.h"
#include "missions/system/EntityUpdateLists.h"
#include "world/static/WorldProps.h"

class RoadRoute;

/// The train's run along the track: parameter p (0-1) on a track of length s, a target, the
/// direction, the cruise and current speeds and the braking distance. A track of length 0 moves
/// nothing.
struct TrainMotion
{
    static constexpr float kTicksPerSecond = 120.0f;
    static constexpr float kNear = 0.00001f;
    static constexpr float kLeastBrakingSpeed = 0.4f;
    /// How much the current speed moves towards the wanted speed in a step.
    static constexpr float kSpeedStep = 1.0f / 60.0f;

    float m_scale = 0.0f;
    float m_parameter = 0.0f;
    float m_target = 0.0f;
    float m_direction = 1.0f;
    float m_cruiseSpeed = 0.0f;
    float m_speed = 0.0f;
    float m_brakingDistance = 0.0f;

    bool CanMove() const { return m_scale > kNear; }
    /// A target behind the way it runs turns it round at once: the speed passes through zero.
    void SetTarget(float target);
    void SetSpeed(float speed);
    /// One world step.
    void Advance();
};

class TrackInstance final : public MissionEntity<EntityInstance, EEntityTypeId_Track>,
                            private UpdateInterface,
                            private LocatableInterface,
                            private PositionedObject
{
public:
    static constexpr uint32_t kMaxListed = 32;
    /// The look-up table key of the train's model.
    static constexpr int32_t kTrainModelKey = 28;
    static constexpr float kWidth = 2.9f;
    static constexpr float kHeight = 4.2f;
    static constexpr float kLength = 20.4f;
    static constexpr float kStartSpeed = 30.0f;
    /// How high the prop stands above the track, and how far ahead and behind its axis is taken.
    static constexpr float kRise = 1.77f;
    static constexpr float kHalfBase = 9.0f;
    /// Nearer than this to the viewer, the train is placed in full; the countdown runs from every
    /// step within kEveryStepDistance to every kMostSteps steps at kNearDistance or more.
    static constexpr float kNearDistance = 300.0f;
    static constexpr float kEveryStepDistance = 100.0f;
    static constexpr int32_t kMostSteps = 60;

    TrackInstance();
    ~TrackInstance() override;
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    bool Activate() override;
    void Deactivate() override;
    void* QueryInterface(int32_t kind) override;

    void SetTarget(float target);
    void SetSpeed(float speed);
    const TrainMotion& GetMotion() const { return m_motion; }
    /// The track route it runs on: "Track" 0 takes route 1, any other value route 0.
    uint32_t GetRouteIndex() const { return m_routeIndex; }
    const PropHandle& GetProp() const { return m_prop; }

    /// The steps until the next placement at a ground distance from the viewer: 1 to 60.
    static int32_t PlacementCountdown(float distance);
    /// The listed track instances (at most 32, in construction order).
    static uint32_t GetListedCount();
    static TrackInstance* GetListed(uint32_t index);

private:
    void Update() override;
    void Place();
    const RoadRoute* Route() const;

    // LocatableInterface and PositionedObject: the train.
    Vector4 GetPosition() const override { return m_matrix.m_rows[3]; }
    void GetPosition(Vector4& out) const override { out = m_matrix.m_rows[3]; }
    void GetMatrix(Matrix44& out) const override { out = m_matrix; }
    float GetWidth() const override { return kWidth; }
    float GetLength() const override { return kLength; }
    float GetHeight() const override { return kHeight; }

    Matrix44 m_matrix = Matrix44::Identity();
    uint32_t m_routeIndex = 0;
    uint32_t m_modelId = 0;
    TrainMotion m_motion;
    float m_placedParameter = -1.0f;
    PropHandle m_prop;
    int32_t m_countdown = 0;
    bool m_placedNear = false;
    bool m_active = false;
};
