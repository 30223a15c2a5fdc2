/*
 * Runs a wrapped vehicle with a turret and a gun hung on motor-driven joints. The nodes are made
 * in the definition before the base initialises, then looked up and hung once the wrapped vehicle
 * exists. Turret input moves the targets in m_turret and may fire at once, while the per-step
 * update drives the joints toward those targets. When the hull has been still long enough the
 * joints are released and the parts are posed by hand, until movement or input asks for the joints
 * back.
 */
#include "vehicles/bodies/TankVehicle.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/world/MotionState.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <new>

namespace
{
/// Words of the turret-state message.
constexpr int32_t kViewPointWord = 1;
constexpr int32_t kAngleWord = 5;
constexpr int32_t kEndWord = 6;
} // namespace

TankVehicle::~TankVehicle()
{
    // Done here while the object is still a TankVehicle: its members are alive, and a virtual call
    // made during the release still reaches this class's overrides.
    ReleaseWrapped();
}

void TankVehicle::PrepareDefinition(VehicleDefinition* definition)
{
    // Clears what an earlier initialisation left, so that no index from another model survives. An
    // index of -1 means there is no such part or node, and the code below tests for it before use.
    m_turret.Reset();
    m_turretPart = -1;
    m_gunPart = -1;
    m_turretNode = -1;
    m_gunNode = -1;
    m_turretViewPoint = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (definition != nullptr)
        definition->MakeTurretNodes();
}

bool TankVehicle::Initialise(VehicleStateSource state, VehicleDynamics* dynamics, VehicleDefinition* definition)
{
    // Must come before the base call, so that the turret and gun nodes are in the definition when
    // the wrapped vehicle is initialised from it.
    PrepareDefinition(definition);
    return WrappedVehicleBody::Initialise(state, dynamics, definition);
}

bool TankVehicle::InitialiseBare(VehicleDynamics* dynamics, VehicleDefinition* definition)
{
    PrepareDefinition(definition);
    return WrappedVehicleBody::InitialiseBare(dynamics, definition);
}

void TankVehicle::OnWrappedInitialised()
{
    const VehicleDefinition* const definition = GetDefinition();
    if (definition == nullptr)
        return;
    // Parts and nodes are separate index spaces: part indices go to GetPart and SetPartState, node
    // indices to the deformation and pose lookups.
    m_turretPart = definition->FindPartIndex(EVehicleNodeKind_BodyPart, VehicleDefinition::kTurretNodeId);
    m_gunPart = definition->FindPartIndex(EVehicleNodeKind_BodyPart, VehicleDefinition::kGunNodeId);
    m_turretNode = definition->FindNode(EVehicleNodeKind_BodyPart, VehicleDefinition::kTurretNodeId);
    m_gunNode = definition->FindNode(EVehicleNodeKind_BodyPart, VehicleDefinition::kGunNodeId);
    if (m_turretNode >= 0)
    {
        const VehicleModelResource& model = definition->GetModel();
        const VehicleModelNode* const node = model.GetNode(m_turretNode);
        const VehicleModelAttachPoint* const pivot = node != nullptr ? model.GetAttachPoint(node->m_attachPoint) : nullptr;
        if (pivot != nullptr)
        {
            const Vector4& locator = definition->GetLocator8();
            // The view point is the turret's pivot relative to the locator. It stays at zero when
            // the node or its attach point is not found.
            m_turretViewPoint = Vector4{pivot->m_position[0] - locator.x, pivot->m_position[1] - locator.y,
                                        pivot->m_position[2] - locator.z, 0.0f};
        }
    }

    // The joint drive runs only on hinged parts: the turret and the gun hang on their joints from
    // the start, the gun below the turret.
    m_hullRest.ClearTimer();
    m_aimed = false;
    m_stowed = false;
    m_wantsHanging = false;
    m_stowedNodes[0] = -1;
    m_stowedNodes[1] = -1;
    HangTurretAndGun(nullptr);
}

void TankVehicle::HangTurretAndGun(const float* angles)
{
    // The caller's level is put back at the end, so an early return added in between would leave
    // the vehicle at level 0.
    const int32_t level = GetPhysicsLevel();
    SetPhysicsLevel(0);
    if (m_turretPart >= 0)
        SetPartState(m_turretPart, kHingedState, nullptr, false);
    if (m_gunPart >= 0)
        SetPartState(m_gunPart, kHingedState, nullptr, false);
    if (GetPhysicsBody() != nullptr)
    {
        if (PhysicsBody* const turret = GetHingedPiece(m_turretPart))
        {
            SetJointLowerLimit(turret, TankTurret::kTurretLower);
            SetJointUpperLimit(turret, TankTurret::kTurretUpper);
            if (angles != nullptr)
                SetJointAngle(turret, angles[0]);
        }
        if (PhysicsBody* const gun = GetHingedPiece(m_gunPart))
        {
            SetJointLowerLimit(gun, TankTurret::kGunLower);
            SetJointUpperLimit(gun, TankTurret::kGunUpper);
            if (angles != nullptr)
                SetJointAngle(gun, angles[1]);
        }
        // Has to follow SetJointAngle, because the drive pulls each target to within one step of
        // the current joint angle. With a stowed angle of 1.0 and the joint still at 0, a target
        // of 1.0 would be cut to 0.05 and the turret would swing away from where it pointed.
        DriveJoints();
    }
    SetPhysicsLevel(level);
}

void TankVehicle::StowTurretAndGun()
{
    const int32_t parts[kStowedParts] = {m_turretPart, m_gunPart};
    const int32_t nodes[kStowedParts] = {m_turretNode, m_gunNode};
    for (int32_t i = 0; i < kStowedParts; ++i)
    {
        // Angle and placement are read before the state changes below, since a part that is no
        // longer hinged yields no piece. A part without a piece is recorded as node -1, and the
        // posing skips it.
        PhysicsBody* const piece = GetHingedPiece(parts[i]);
        m_stowedNodes[i] = piece != nullptr ? nodes[i] : -1;
        m_stowedAngles[i] = piece != nullptr ? GetJointAngle(piece) : 0.0f;
        m_stowedPlacements[i] = Matrix44::Identity();
        if (piece != nullptr && nodes[i] >= 0)
            GetNodeDeformation(nodes[i], m_stowedPlacements[i]);
    }
    // The gun first: it hangs below the turret, which would let it go off the vehicle.
    if (m_gunPart >= 0)
        SetPartState(m_gunPart, EPartState_Intact, nullptr, false);
    if (m_turretPart >= 0)
        SetPartState(m_turretPart, EPartState_Intact, nullptr, false);
    m_stowed = true;
    PoseStowedParts(false);
}

void TankVehicle::PoseStowedParts(bool atRest)
{
    const VehicleDefinition* const definition = GetDefinition();
    if (definition == nullptr)
        return;
    // The stored placements are relative to the vehicle, so they are multiplied by its current
    // matrix on every call. That is why the poses have to be renewed while the parts are stowed.
    Matrix44 vehicle = Matrix44::Identity();
    GetMatrix(vehicle);
    for (int32_t i = 0; i < kStowedParts; ++i)
    {
        const int32_t poseIndex = m_stowedNodes[i] >= 0 ? definition->GetPoseIndex(m_stowedNodes[i]) : -1;
        if (poseIndex < 0)
            continue;
        // A placed pose is a world placement, here the part's placement on the vehicle as it is now.
        if (atRest)
            SetPartDeformation(poseIndex, Matrix44::Identity(), 1, 0);
        else
            SetPartDeformation(poseIndex, Matrix44::Multiply(m_stowedPlacements[i], vehicle), 0, 1);
    }
}

void TankVehicle::RestTurretAndGun()
{
    const VehicleDynamics* const dynamics = GetDynamics();
    PhysicsBody* const hull = dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
    if (hull == nullptr)
        return;
    const bool moved = m_hullRest.Update(hull->GetTransform());
    // The flag gathers input since the previous step and is consumed here, so each input restarts
    // the rest timer once.
    const bool aimed = m_aimed;
    m_aimed = false;
    if (moved || aimed)
        m_hullRest.ClearTimer();

    if (!m_stowed)
    {
        // Letting go needs an active physics body as well as enough still time. The return below
        // leaves any re-hanging to a later step.
        if (GetPhysicsBody() != nullptr && m_hullRest.GetStillTime() > RestDetector::kSleepAfter)
            StowTurretAndGun();
        return;
    }
    // The request is latched because it can take several steps: one step wakes a sleeping hull,
    // and a later one, once the dynamics report awake, hangs the parts. By then the movement or
    // input that asked for it may be over.
    if (moved || aimed)
        m_wantsHanging = true;
    if (m_wantsHanging && hull->GetMotionState() == EMotionState_Asleep)
    {
        // The joints can be had only on an awake vehicle: the dynamics wake with the body.
        hull->Wake();
    }
    else if (m_wantsHanging && dynamics->GetPhysicsState() == VehicleDynamics::EPhysicsState_Awake)
    {
        m_wantsHanging = false;
        // Takes the parts out of their placed poses before the joints take over, and the stored
        // angles then restore where they pointed.
        PoseStowedParts(true);
        HangTurretAndGun(m_stowedAngles);
        // Stays stowed only if neither part got a hinged piece although at least one had been
        // stowed. The call at the end then puts the placed poses back, and new movement or input
        // starts another try.
        m_stowed = GetHingedPiece(m_turretPart) == nullptr && GetHingedPiece(m_gunPart) == nullptr &&
                   (m_stowedNodes[0] >= 0 || m_stowedNodes[1] >= 0);
        // Still time may have built up while waiting for the wake, and without this the parts
        // could be let go again on the next step.
        m_hullRest.ClearTimer();
    }
    if (m_stowed)
        PoseStowedParts(false);
}

PhysicsBody* TankVehicle::GetHingedPiece(int32_t part)
{
    if (part < 0)
        return nullptr;
    const auto* const record = static_cast<const VehiclePartRecord*>(GetPart(part));
    // A part can hold a piece in another state, so the state is checked too: callers use the
    // result for joint calls.
    return record != nullptr && record->m_state == EPartState_Hinged ? record->m_piece : nullptr;
}

void TankVehicle::DriveJoints()
{
    if (GetPhysicsBody() == nullptr)
        return;
    // The limited target is stored back, so held input cannot run the target more than one step
    // ahead of a turret that is slow or blocked.
    if (PhysicsBody* const turret = GetHingedPiece(m_turretPart))
        m_turret.SetTurretTarget(TankTurret::DriveJoint(turret, m_turret.GetTurretTarget(), TankTurret::TurretJoint()));
    if (PhysicsBody* const gun = GetHingedPiece(m_gunPart))
        m_turret.SetGunTarget(TankTurret::DriveJoint(gun, m_turret.GetGunTarget(), TankTurret::GunJoint()));
}

void TankVehicle::Update(int32_t unused)
{
    // Resting goes first so that parts hung in this step are driven in it, and the wrapped
    // vehicle's step goes last so that it sees the new motor targets. The cooldown counts down
    // even while the parts are stowed; 1.5 seconds take about 180 updates.
    RestTurretAndGun();
    DriveJoints();
    m_turret.StepCooldown();
    WrappedVehicleBody::Update(unused);
}

void TankVehicle::ApplyTurretInput(const TurretInput& input)
{
    Matrix44 matrix = Matrix44::Identity();
    if (GetWrapped() != nullptr)
        GetMatrix(matrix);
    // Any turning, lifting or firing keeps the turret and the gun on their joints.
    if (input.m_yawRate != 0.0f || input.m_pitchRate != 0.0f || input.m_fire != 0)
        m_aimed = true;
    // The targets also move while the parts are stowed; nothing limits them until the joints are
    // hung and driven again.
    if (m_turret.ApplyInput(input, matrix))
        Fire();
}

void TankVehicle::Fire()
{
    const VehicleDefinition* const definition = GetDefinition();
    VehicleDynamics* const dynamics = GetDynamics();
    if (m_gunNode < 0 || definition == nullptr || dynamics == nullptr)
        return;
    Matrix44 deformation = Matrix44::Identity();
    GetNodeDeformation(m_gunNode, deformation);
    Matrix44 world = Matrix44::Identity();
    GetMatrix(world);
    // The deformation is applied first and the vehicle matrix second, taking a model-frame point
    // such as the pivot to the world.
    const Matrix44 gunWorld = Matrix44::Multiply(deformation, world);
    const VehicleModelResource& model = definition->GetModel();
    const VehicleModelNode* const node = model.GetNode(m_gunNode);
    const VehicleModelAttachPoint* const pivot = node != nullptr ? model.GetAttachPoint(node->m_attachPoint) : nullptr;
    const Vector4 pivotPoint = pivot != nullptr
                                   ? Vector4{pivot->m_position[0], pivot->m_position[1], pivot->m_position[2], 1.0f}
                                   : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    const TankTurret::Shot shot = TankTurret::AimShot(gunWorld, pivotPoint);

    // The shell carries the gun's velocity: the gun's own body while it has one, else the tank's.
    const auto* const gunPart = m_gunPart >= 0 ? static_cast<const VehiclePartRecord*>(GetPart(m_gunPart)) : nullptr;
    PhysicsBody* const main = dynamics->GetPhysicsBody();
    // Unlike GetHingedPiece, this accepts the gun's piece in any part state.
    PhysicsBody* const body = gunPart != nullptr && gunPart->m_piece != nullptr ? gunPart->m_piece : main;
    FireTankShell(shot.m_muzzle, shot.m_direction, body);
    if (body == nullptr || main == nullptr)
        return;
    // The impulse point is given relative to the body's position, so the recoil at the muzzle also
    // turns the body.
    Vector4 offset = shot.m_muzzle.Subtract(body->GetPosition());
    offset.w = 0.0f;
    // The strength comes from the main body's mass even when the gun's own piece takes the
    // impulse: a mass of 1000 gives 6000 against the shot.
    body->ApplyImpulseAtPoint(TankTurret::RecoilImpulse(shot.m_direction, main->GetMass()), offset);
}

void TankVehicle::HandleMessage(VehicleMessage& message)
{
    if (message.m_kind != kTurretStateMessage)
    {
        WrappedVehicleBody::HandleMessage(message);
        return;
    }
    message.SetFloat(kViewPointWord, m_turretViewPoint.x);
    message.SetFloat(kViewPointWord + 1, m_turretViewPoint.y);
    message.SetFloat(kViewPointWord + 2, m_turretViewPoint.z);
    message.SetFloat(kViewPointWord + 3, m_turretViewPoint.w);
    const auto* const turret = m_turretPart >= 0 ? static_cast<const VehiclePartRecord*>(GetPart(m_turretPart)) : nullptr;
    // Without a turret piece the angle word is not written and keeps what the sender put there.
    if (turret != nullptr && turret->m_piece != nullptr)
        message.SetFloat(kAngleWord, GetJointAngle(turret->m_piece));
    message.SetWord(kEndWord, 0);
}

RecordLayout TankVehicle::GetSnapshotSize(int32_t /*flags*/) const
{
    return WrappedVehicleBody::GetSnapshotSize(0);
}

namespace
{
void* ConstructTankVehicle(void* element)
{
    // The cast to VehicleBody* comes before the conversion to void*, because a void* may only be
    // turned back into the pointer type it was made from.
    return static_cast<VehicleBody*>(new (element) TankVehicle());
}
} // namespace

static const StaticRegistration s_registration{[] {
    // Registers the type twice during static initialisation: with the pool, which needs the size
    // and the in-place constructor of the same class, and with the registry, which gets a heap
    // creator.
    VehiclePoolSet::RegisterPooledType(EVehicleObjectType_TankBody, VehiclePoolSet::EPool_SpecialBodies,
                                       sizeof(TankVehicle), &ConstructTankVehicle);
    RegisterObjectType(&CreateOnHeap<TankVehicle, VehicleBody>, EVehicleObjectType_TankBody);
}};
