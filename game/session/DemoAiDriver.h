#pragma once

#include "ai/pursuit/driving/PoliceWaypoint.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class AiControlRecord;
class Character;
class VehicleBody;
struct AiPursuitTargetRef;

/// Until missions give vehicles AI, the demo's AI driver: a car on the ring's north road,
/// registered with the vehicle AI manager on the missions' channel and sent after a point that goes
/// round four places of the ring, moving on whenever the driver has arrived.
/// While it is far from the player, where the city is not streamed, the car is not in the world:
/// a waypoint stands in for it and the AI moves that along the road. When the waypoint is ready (its
/// readiness flags set), near the player and over streamed ground, the car is made there with its
/// driver at the wheel, who drives it on; a car that goes far again leaves its place to the waypoint.
class DemoAiDriver
{
public:
    static constexpr uint16_t kModel = 12;
    static constexpr int32_t kChannel = 2;
    /// The driver's character list: the scripted characters', beside the missions' people.
    static constexpr int32_t kList = 4;
    static constexpr float kSpeed = 20.0f;
    static constexpr uint8_t kRoadClassMask = 0x18;
    static constexpr int32_t kHandlingMode = 1;
    static constexpr uint32_t kPointCount = 4;
    /// Where the car starts: on the north road, west of its middle, facing east.
    static constexpr float kStartX = -60.0f;
    static constexpr float kStartZ = 424.0f;
    static constexpr float kHeading = 1.5707964f;
    /// The ground is looked for below this height, and the car placed this far above it.
    static constexpr float kGroundProbeHeight = 50.0f;
    static constexpr float kHeightAboveGround = 0.5f;
    /// The car is made within this planar distance of the player, and goes beyond the second.
    static constexpr float kMakeRange = 150.0f;
    static constexpr float kKeepRange = 180.0f;

    DemoAiDriver() = default;
    ~DemoAiDriver() { Release(); }
    DemoAiDriver(const DemoAiDriver&) = delete;
    DemoAiDriver& operator=(const DemoAiDriver&) = delete;

    void Update();
    void Release();

    /// The car while it is in the world, else null.
    VehicleBody* GetCar() const { return m_car; }
    AiControlRecord* GetRecord() const { return m_record; }
    AiPursuitTargetRef* GetTarget() const { return m_target; }
    const PoliceWaypoint& GetWaypoint() const { return m_waypoint; }
    uint32_t GetPointIndex() const { return m_point; }
    /// How often the car was made in the world and taken out of it again.
    uint32_t GetCarsMade() const { return m_carsMade; }
    uint32_t GetCarsTakenOut() const { return m_carsTakenOut; }
    /// The point of index n (x, z), on the ground of the start.
    static Vector4 Point(uint32_t n);

private:
    bool Spawn();
    void Pursue();
    /// The car comes into the world at the waypoint, or leaves its place to it.
    void MakeCarAtWaypoint();
    void TakeCarOut();
    void ReleaseCar();

    PoliceWaypoint m_waypoint;
    VehicleBody* m_car = nullptr;
    Character* m_driver = nullptr;
    AiControlRecord* m_record = nullptr;
    AiPursuitTargetRef* m_target = nullptr;
    uint32_t m_point = 0;
    uint32_t m_carsMade = 0;
    uint32_t m_carsTakenOut = 0;
    bool m_done = false;
};
