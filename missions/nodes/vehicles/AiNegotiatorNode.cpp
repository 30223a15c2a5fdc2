/*
 * Runs a vehicle-mounted gun against the player. Each poll finds the character's current vehicle
 * and its gun nodes again, lets the shared counter decide whether to take a new aim, turns the gun
 * part and counts toward the next shot. NegotiatorGun holds the yaw, step budget and firing
 * counter between polls, while this node supplies the matrices, the weapon and the effects.
 */
#include "missions/nodes/vehicles/AiNegotiatorNode.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/WeaponFire.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/vehicles/VehicleNodeSupport.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/EntityInstance.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

void AiNegotiatorNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindActor("Character", m_character))
        m_character = nullptr;
    if (!reader.BindScalar("Rate of Fire", m_rateOfFire))
        m_rateOfFire = 0.0f;
    // Read for the record; the gun always turns at its own step.
    if (!reader.BindScalar("Turret Rotation Speed", m_turretSpeed))
        m_turretSpeed = 0.0f;
    m_vehicle = nullptr;
    if (const auto* const definitions = GetService<WeaponDefinitions>(EWorldService_WeaponDefinitions))
        m_weapon.Initialise(definitions->GetDefinition(kWeaponType), Weapon::kUnlimitedAmmunition, true, 0);
}

bool AiNegotiatorNode::FindVehicle()
{
    m_vehicle = nullptr;
    if (m_character == nullptr || m_character->GetTypeId() != EEntityTypeId_Character)
        return false;
    m_vehicle = static_cast<CharacterInstance*>(m_character)->GetVehicle();
    if (m_vehicle == nullptr)
        return false;
    // Reset on each search because the vehicle found now may be of another model. A pose of -1
    // means there is no gun part to move.
    m_gunPose = -1;
    m_hasMuzzle = false;
    if (const VehicleDefinition* const definition = m_vehicle->GetDefinition())
    {
        for (const uint16_t id : kGunBaseIds)
        {
            const int32_t node = definition->FindNode(kNodeKind, id);
            // A node id counts only if it exists and also yields a position; otherwise the
            // fallback is tried, 143 after 60.
            if (node >= 0 && definition->GetNodePosition(m_gunBase, kNodeKind, id))
            {
                m_gunPose = definition->GetPoseIndex(node);
                break;
            }
        }
        for (const uint16_t id : kMuzzleIds)
            if (definition->GetNodePosition(m_muzzle, kNodeKind, id))
            {
                m_hasMuzzle = true;
                break;
            }
    }
    return true;
}

void AiNegotiatorNode::OnTrigger()
{
    FindVehicle();
}

int32_t AiNegotiatorNode::Poll()
{
    // Looked up on every update: the body goes back to the vehicle system whenever the car streams
    // out or its instance is deactivated, and another may take its place.
    if (!FindVehicle())
        return kSearchTicks;
    GameWorld* const world = GameWorld::Get();
    CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    Matrix44 matrix;
    m_vehicle->GetMatrix(matrix);
    // Only fills the variable: without a player neither the re-aim nor the shot below runs, so
    // this position is not used for aiming.
    Vector4 target = matrix.m_rows[3];
    if (player != nullptr)
        player->GetPosition(target);

    // A reference to the one counter of all these guns, so each update of any of them moves it on.
    // The value is tested before it is advanced, and 119 wraps to 0.
    int32_t& counter = NegotiatorGun::SharedCounter();
    const bool reaim = counter == 0;
    counter = (counter + 1) % NegotiatorGun::kReaimPeriod;
    if (reaim && player != nullptr)
        m_gun.Reaim(NegotiatorGun::AimYaw(matrix, target));
    // Turn stands first in the test so that the step budget also runs down on a vehicle without a
    // gun part; CountToShot holds fire until that budget is nearly spent.
    if (m_gun.Turn() && m_gunPose >= 0)
    {
        Matrix44 pose = Matrix44::TurnAboutY(m_gun.GetYaw());
        // The base position goes into the translation row, so the part turns about its own mount
        // and not about the vehicle's origin.
        pose.m_rows[3] = m_gunBase;
        m_vehicle->SetPartDeformation(m_gunPose, pose, 0, 0);
    }
    m_weapon.Tick();
    // The player is tested first, so the firing counter stands still while there is none, although
    // the weapon has already ticked.
    if (player != nullptr && m_gun.CountToShot(m_rateOfFire, m_weapon.IsReady()))
        Fire(matrix, target);
    return 1;
}

void AiNegotiatorNode::Fire(const Matrix44& vehicle, const Vector4& target)
{
    WeaponFire* const fire = GetService<WeaponFire>(EWorldService_WeaponFire);
    if (fire == nullptr)
        return;
    // The muzzle node is in model space and goes to the world through the vehicle's matrix alone.
    // The shot then points straight from there to the target and does not follow the gun's yaw.
    const Vector4 muzzle = m_hasMuzzle ? vehicle.TransformPoint(m_muzzle) : vehicle.m_rows[3];
    const Vector4 aim = NegotiatorGun::AimDirection(muzzle, target);
    // The aim has unit length, so the clearance is a real distance: the shot starts 2.5 units
    // ahead of the muzzle.
    const Vector4 start = muzzle.Add(aim.Scale3(NegotiatorGun::kMuzzleClearance));
    m_weapon.Fire();
    // The gun's report, then its shell: it leaves at twice the aim and passes the gun's own car.
    fire->FireEffectsOnly(start, aim, m_weapon.GetWeaponType(), nullptr);
    (void)fire->ThrowGrenade(start, aim.Scale3(kShellSpeed), nullptr, m_vehicle);
}

static const StaticRegistration s_registration{[] { RegisterNodeClass<AiNegotiatorNode, AiNegotiatorNode::kPool>(); }};
