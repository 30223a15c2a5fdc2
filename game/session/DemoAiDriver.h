#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class AiControlRecord;
class Character;
class VehicleBody;
struct AiPursuitTargetRef;

/// Until missions give vehicles AI, the demo's AI driver: a civilian at the wheel of a car on the
/// north road, registered with the vehicle AI manager on the missions' channel and sent after a
/// point that goes round four places of the city, moving on whenever the driver has arrived.
/// Spawned on the first world step that has the car's model and the AI's pools; everything goes
/// before the car is given back.
class DemoAiDriver
{
public:
    static constexpr uint16_t kModel = 12;
    static constexpr int32_t kChannel = 2;
    /// The driver's character list: apart from the ambient people on the kerb.
    static constexpr int32_t kList = 4;
    static constexpr float kSpeed = 20.0f;
    static constexpr uint8_t kRoadClassMask = 0x18;
    static constexpr int32_t kHandlingMode = 1;
    static constexpr uint32_t kPointCount = 4;
    /// Where the car stands: in the inner eastbound lane of the north road, facing east.
    static constexpr float kStartX = -60.0f;
    static constexpr float kStartZ = 422.5f;
    static constexpr float kHeading = 1.5707964f;

    DemoAiDriver() = default;
    ~DemoAiDriver() { Release(); }
    DemoAiDriver(const DemoAiDriver&) = delete;
    DemoAiDriver& operator=(const DemoAiDriver&) = delete;

    void Update();
    void Release();

    VehicleBody* GetCar() const { return m_car; }
    AiControlRecord* GetRecord() const { return m_record; }
    AiPursuitTargetRef* GetTarget() const { return m_target; }
    uint32_t GetPointIndex() const { return m_point; }
    /// The point of index n (x, z), on the ground of the start.
    static Vector4 Point(uint32_t n);

private:
    bool Spawn();
    void Pursue();

    VehicleBody* m_car = nullptr;
    Character* m_driver = nullptr;
    AiControlRecord* m_record = nullptr;
    AiPursuitTargetRef* m_target = nullptr;
    uint32_t m_point = 0;
    bool m_done = false;
};
