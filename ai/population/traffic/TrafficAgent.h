#pragma once

#include "core/app/seams/TargetableObject.h"
#include "core/maths/Matrix44.h"
#include "core/maths/PositionedObject.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "world/Spooling/StreamViewerTracker.h"

#include <cstdint>

class PhysicsBody;
class RoadRoute;
class VehicleBody;
class VehicleDefinition;
struct VehicleControlRecord;

/// The lamp groups a traffic car switches by its snapshot's flags: headlamps, brake lamps and the
/// two indicator groups.
namespace TrafficLamps
{
inline constexpr int32_t kHeadlamps[] = {50, 51, 78, 79};
inline constexpr int32_t kBrakeLamps[] = {46, 47};
inline constexpr int32_t kIndicators1[] = {70, 12};
inline constexpr int32_t kIndicators2[] = {71, 13};
} // namespace TrafficLamps

/// A traffic vehicle's stored kinematics while no vehicle body exists: the pose at the last
/// scheduler update (previous), the pose at the next (next), their blend (current), the velocity,
/// the model and the lamp switches.
class EntitySnapshot final : public PositionedObject
{
public:
    /// The box of a model without a collision box.
    static constexpr float kDefaultWidth = 1.8f;
    static constexpr float kDefaultLength = 5.5f;
    static constexpr float kDefaultHeight = 1.4f;

    void GetPosition(Vector4& out) const override { out = m_current.m_rows[3]; }
    void GetMatrix(Matrix44& out) const override { out = m_current; }
    float GetHeading() const override;
    Vector4 GetForward() const override { return m_current.m_rows[2]; }
    float GetSpeed() const override { return m_velocity.Length3(); }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    /// The model's bounding radius.
    float GetRadius() const override;
    float GetWidth() const override { return m_width; }
    float GetLength() const override { return m_length; }
    float GetHeight() const override { return m_height; }

    /// Takes the box of the definition's collision box, or the default box.
    void SetBoxFrom(const VehicleDefinition* definition);
    /// The blend of the previous and next poses at a factor (a copy when they are equal).
    Matrix44 BlendPoses(float factor) const;

    const VehicleDefinition* m_definition = nullptr;
    uint32_t m_colour = 0;
    float m_width = kDefaultWidth;
    float m_height = kDefaultHeight;
    float m_length = kDefaultLength;
    Vector4 m_initialPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_initialSide{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_initialUp{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_stamp = 0;
    float m_routeParameters[3] = {};
    Matrix44 m_previous = Matrix44::Identity();
    Matrix44 m_next = Matrix44::Identity();
    Matrix44 m_current = Matrix44::Identity();
    uint8_t m_headlamps = 0;
    uint8_t m_brakeLamps = 0;
    uint8_t m_indicator1 = 0;
    uint8_t m_indicator2 = 0;
    uint8_t m_characterAtWheel = 1;
    /// The detail mode the traffic's drawing last drew the model in (0: not drawn).
    int32_t m_drawMode = 0;
};

/// Hears the contacts of a traffic vehicle's body.
class TrafficContactListener
{
public:
    virtual ~TrafficContactListener() = default;
    virtual void OnContact(const Vector4& impulse) = 0;
};

class TrafficAgent;

/// Put in place of a live traffic vehicle's physics owner: it tells the agent of every contact and
/// hands the contact on to the owner it replaced, so the vehicle still hears it.
class TrafficContactOwner final : public VehicleEntityOwner, public ContactListener
{
public:
    ContactListener* GetContactListener() override { return this; }
    VehicleBody* GetVehicleBody() const override { return m_vehicle; }
    void OnContact(PhysicsBody* self, PhysicsBody* other, ContactReport& report, const Vector4& impulse) override;

    TrafficAgent* m_agent = nullptr;
    VehicleBody* m_vehicle = nullptr;
    PhysicsBodyOwner* m_previous = nullptr;
};

/// One ambient traffic vehicle. Virtual, its snapshot holds its pose, which the scheduler moves and
/// the population draws; live, a vehicle body is attached and answers every query. Every reader
/// goes through the accessors below, which answer from whichever holds the vehicle.
class TrafficAgent final : public TrackedArea, public TrafficContactListener, public TargetableObject
{
public:
    /// What a virtual agent's mode channels read.
    static constexpr int32_t kVirtualMode = 9;
    /// The lamp ids a snapshot keeps: headlamps, brake lamps and the two indicator groups.
    static constexpr int32_t kHeadlampId = 50;
    static constexpr int32_t kBrakeLampId = 46;
    static constexpr int32_t kIndicator1Id = 70;
    static constexpr int32_t kIndicator2Id = 71;
    /// Update interval (world steps) of a new agent.
    static constexpr float kStartInterval = 30.0f;
    static constexpr float kNoZone = 999999.0f;

    TrafficAgent(uint32_t seed, uint32_t colour);
    ~TrafficAgent() override;
    TrafficAgent(const TrafficAgent&) = delete;
    TrafficAgent& operator=(const TrafficAgent&) = delete;

    /// Sets the flags and defaults, takes the vehicle (null: virtual) and fills the snapshot from
    /// the pose (rows side, up, forward, position) and the velocity.
    void Initialise(VehicleBody* vehicle, const VehicleDefinition* definition, const Vector4& position,
                    const Vector4& side, const Vector4& up, const Vector4& forward, const Vector4& velocity,
                    uint32_t colour, bool taken, bool occupantDisabled, bool ownsVehicle);
    void AttachVehicle(VehicleBody* vehicle);
    /// Back to virtual: the snapshot continues from the vehicle's pose along the route (null: in
    /// place) at the lateral offset; the vehicle is released when the agent owns it.
    void Detach(const RoadRoute* route, float lateralOffset);
    /// A vehicle of the definition at the pose; null when none could be made.
    static VehicleBody* SpawnTrafficVehicle(bool bare, const VehicleDefinition& definition, const Vector4& position,
                                            const Vector4& side, const Vector4& up, const Vector4& forward,
                                            const Vector4& velocity, uint32_t colour);

    // TrackedArea: where the agent is and how far round it matters.
    void GetPosition(float& x, float& z) const override;
    float GetMargin() const override { return GetInterestRadius(); }
    float GetInterestRadius() const { return GetRadius() * 1.3f; }
    // TrafficContactListener.
    void OnContact(const Vector4& impulse) override;

    // TargetableObject: aimed at through its driver when it has a live vehicle.
    Vector4 GetTargetPosition() const override { return GetPosition(); }
    CharacterInterface* GetTargetCharacter() const override;
    VehicleBody* GetTargetVehicle() const override { return m_vehicle; }

    // Accessors: the live vehicle's answer, or the snapshot's.
    VehicleBody* GetLiveVehicle() const { return m_vehicle; }
    const PositionedObject& GetPositioned() const;
    PositionedObject& GetPositioned();
    Vector4 GetPosition() const { return GetPositioned().GetPositionValue(); }
    Vector4 GetVelocity() const;
    Matrix44 GetMatrix() const;
    float GetHeading() const { return GetPositioned().GetHeading(); }
    Vector4 GetForward() const { return GetPositioned().GetForward(); }
    float GetSpeed() const { return GetPositioned().GetSpeed(); }
    float GetRadius() const;
    float GetWidth() const { return GetPositioned().GetWidth(); }
    float GetLength() const { return GetPositioned().GetLength(); }
    float GetHeight() const { return GetPositioned().GetHeight(); }
    Vector4 GetFrontPoint() const;
    const VehicleDefinition* GetDefinition() const;
    bool IsMotorbike() const;
    bool HasCharacterAtWheel() const;
    void SetLamp(int32_t id, bool on, bool force);
    int32_t GetModeA() const;
    int32_t GetModeB() const { return GetModeA(); }
    void SetModeA(int32_t mode);
    void SetModeB(int32_t mode) { SetModeA(mode); }
    void ApplyControls(const VehicleControlRecord& record);
    void SetControlsSuppressed(bool suppressed);
    PhysicsBody* GetPhysicsBody() const;
    bool IsVehicle(const VehicleBody* vehicle) const { return m_vehicle == vehicle; }
    bool IsOwnPositioned(const PositionedObject* object) const { return object == &GetPositioned(); }

    EntitySnapshot& GetSnapshot() { return m_snapshot; }
    const EntitySnapshot& GetSnapshot() const { return m_snapshot; }
    /// The virtual pose now: the blend of the snapshot's poses by rate × (ticks since the stamp +
    /// the clock's fraction), at most 1.
    Matrix44 GetBlendedPose(int32_t tick, float fraction) const;
    /// The same at the game clock's tick and fraction, stored as the current pose.
    void RefreshCurrentPose();

    // Flags.
    void SetTaken(bool taken);
    bool IsTaken() const { return m_taken != 0; }
    bool WasTaken() const { return m_wasTaken != 0; }
    bool WasHit() const { return m_hit != 0; }
    float GetImpact() const { return m_impact; }
    void SetOccupantDisabled() { m_occupantDisabled = 1; }
    void ClearOccupantDisabled() { m_occupantDisabled = 0; }
    bool IsOccupantDisabled() const { return m_occupantDisabled != 0; }
    uint32_t GetMark() const { return m_mark; }
    void SetMark(uint32_t mark) { m_mark = mark; }
    void Swerve(uint8_t side);
    bool IsSwerving() const { return m_swerve != 0; }
    uint8_t GetSwerveSide() const { return m_swerveSide; }
    void SetRouteRequested(bool requested) { m_routeRequested = requested ? 1 : 0; }
    bool IsRouteRequested() const { return m_routeRequested != 0; }
    void SetOffRoute() { m_offRoute = 1; }
    void ClearOffRoute() { m_offRoute = 0; }
    bool IsOffRoute() const { return m_offRoute != 0; }
    bool CoinFlip();
    RandomGenerator& GetRandom() { return m_random; }

    bool OwnsVehicle() const { return m_ownsVehicle != 0; }
    uint32_t GetColour() const { return m_colour; }
    float GetInterval() const { return m_interval; }
    float GetRate() const { return m_rate; }
    void SetInterval(float steps);
    bool IsYieldingOncoming() const { return m_yieldOncoming != 0; }
    bool IsYieldingBehind() const { return m_yieldBehind != 0; }
    void SetYieldFlags(bool oncoming, bool behind);
    float GetNearestZone() const { return m_nearestZone; }
    void SetNearestZone(float distanceSquared) { m_nearestZone = distanceSquared; }
    bool IsDisturbed() const { return m_disturbed != 0; }
    void SetDisturbed() { m_disturbed = 1; }

private:
    /// Gives the vehicle's physics body its owner back.
    void RestoreOwner();

    VehicleBody* m_vehicle = nullptr;
    EntitySnapshot m_snapshot;
    TrafficContactOwner m_contactOwner;
    uint8_t m_ownsVehicle = 1;
    uint32_t m_colour = 0;
    RandomGenerator m_random;
    uint8_t m_taken = 0;
    uint8_t m_wasTaken = 0;
    uint8_t m_hit = 0;
    float m_impact = 0.0f;
    uint8_t m_occupantDisabled = 0;
    uint32_t m_mark = 0;
    uint8_t m_swerve = 0;
    uint8_t m_swerveSide = 0;
    uint8_t m_routeRequested = 0;
    uint8_t m_offRoute = 0;
    float m_interval = kStartInterval;
    float m_rate = 1.0f / kStartInterval;
    uint8_t m_yieldOncoming = 0;
    uint8_t m_yieldBehind = 0;
    float m_nearestZone = kNoZone;
    uint8_t m_disturbed = 0;
};
