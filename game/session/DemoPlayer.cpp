#include "game/session/DemoPlayer.h"

#include "control/player/PlayerObjectTypes.h"
#include "core/maths/Quaternion.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "game/session/DemoVehicleSpawner.h"
#include "vehicles/VehicleSetupRecord.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehiclePhysicsLevels.h"

#include <algorithm>
#include <new>

namespace
{
/// The still point of a player who is nowhere.
class NoPlace final : public PositionedObject
{
public:
    void GetPosition(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
};

const NoPlace s_noPlace;
} // namespace

void DemoPlayerDriver::SetHealth(float health)
{
    m_health = std::clamp(health, 0.0f, 1.5f);
}

float DemoPlayerDriver::GetSpeed() const
{
    return m_car.GetSpeed();
}

void DemoPlayerDriver::GetPosition(Vector4& out) const
{
    m_car.GetPosition(out);
}

void DemoPlayerDriver::GetMatrix(Matrix44& out) const
{
    m_car.GetMatrix(out);
}

void DemoPlayerDriver::SetMatrix(const Matrix44& matrix)
{
    VehicleSetupRecord setup;
    setup.SetPosition(Vector4{matrix.m_rows[3].x, matrix.m_rows[3].y, matrix.m_rows[3].z, 1.0f});
    setup.SetOrientation(Quaternion::FromMatrix(matrix));
    setup.SetLinearVelocity(Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    setup.SetAngularVelocity(Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    m_car.ApplySetup(setup);
}

void DemoPlayerDriver::PlaceAt(const Vector4& position, float health, int32_t /*list*/, int32_t /*type*/)
{
    SetHealth(health);
    Matrix44 matrix;
    m_car.GetMatrix(matrix);
    matrix.m_rows[3] = Vector4{position.x, position.y, position.z, 1.0f};
    SetMatrix(matrix);
}

void DemoPlayerPlacer::Update()
{
    if (m_player != nullptr)
        return;
    VehicleBody* const car = m_vehicles.GetPlayerCar();
    if (car == nullptr)
        return;
    // The controllers' pool is the mission system's to reserve; the demo stands in for it.
    if (!m_reservedControllers)
        m_reservedControllers =
            ObjectPool::Reserve(kPlayerVehicleControllerPool, kPlayerVehicleControllerCount) != nullptr;
    m_car = car;
    if (m_driver == nullptr)
        m_driver = new (std::nothrow) DemoPlayerDriver(*car);
    if (m_driver == nullptr)
        return;
    // Seated at the wheel as a character put into a vehicle is: the car becomes the player's.
    car->SetOccupantAtWheel(m_driver, 1);
    car->SetPhysicsLevel(kVehiclePhysicsLevelPlayer);
    PlayerObject* const object = CreateObjectOfType<PlayerObject>(EPlayerObjectType_HumanPlayer);
    m_player = static_cast<HumanPlayer*>(object);
    if (m_player != nullptr)
        m_player->CreateController(this);
}

void DemoPlayerPlacer::Release()
{
    DeleteObject(static_cast<PlayerObject*>(m_player));
    m_player = nullptr;
    if (m_car != nullptr && m_car->GetOccupantAtWheel() == m_driver)
        m_car->SetOccupantAtWheel(nullptr, 0);
    delete m_driver;
    m_driver = nullptr;
    m_car = nullptr;
    if (m_reservedControllers)
    {
        ObjectPool::Release(kPlayerVehicleControllerPool);
        m_reservedControllers = false;
    }
}

Character* DemoPlayerPlacer::GetCharacter()
{
    return m_driver;
}

const PositionedObject& DemoPlayerPlacer::GetPlace() const
{
    if (m_car != nullptr)
        return *m_car;
    return s_noPlace;
}

Vector4 DemoPlayerDriver::GetEyePointAt(float /*alpha*/) const
{
    // The driver's eyes above the car's origin.
    constexpr float kEyeHeight = 1.1f;
    Vector4 eye = m_car.GetPositionValue();
    eye.y += kEyeHeight;
    return eye;
}
