/*
 * Turns one vehicle's property block into a world object, and stands in for that object while
 * there is none. Create fills the kept values, places the model request and queues the instance
 * with the entity tracker; CreateWorldObject copies those values into a new MissionVehicle, and
 * Activate and Deactivate then switch the object and the request. Queries for position, matrix,
 * seats and size go to the object if one exists and otherwise use the kept placement or the
 * default size. They all decide by testing m_object for null, so it has to be cleared as soon as
 * the object goes.
 */
#include "missions/actors/VehicleInstance.h"

#include "core/app/timing/GameClock.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/DefaultVehicleSize.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/PropertyReader.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameRandom.h"
#include "world/seams/PresentationSeams.h"

namespace
{
// Without a game clock the tick is 0, so position queries still get a usable value.
int32_t CurrentTick()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? clock->m_worldTickCount : 0;
}
} // namespace

// FollowedVehicle::Set reaches the list through this overload when it starts or stops following an
// instance.
VehicleFollowerList& FollowersOf(VehicleInstance& vehicle)
{
    return vehicle.GetFollowers();
}

VehicleInstance::~VehicleInstance()
{
    // Followers are told first, while the instance is still whole, so none of them keeps a pointer
    // into it during the rest of the teardown.
    m_followers.TellGone(this);
    MissionEntityTracker::Get().RemovePendingInstance(this);
    if (MissionVehicle* const object = m_object)
    {
        // The link to the object is released; the car the player sits in stays under the player.
        m_object = nullptr;
        // The member was cleared before this call, so whatever asks the instance meanwhile finds
        // no object. A true answer leaves the object alive; only on false is it released and
        // deleted here.
        if (!object->LetGoOfOwner())
        {
            object->Release();
            DeleteObject(object);
        }
    }
    m_request.Release();
}

EntityInstance* VehicleInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                        uint32_t userWordB, MissionInstance* mission)
{
    m_mission = mission;
    KeepUserWords(userWordA, userWordB);
    uint32_t model = 0;
    // The key is read into 32 bits and cut to 16; if it is absent the model stays as it was.
    if (block.BindWord28("Vehicle Type", model))
        m_model = uint16_t(model);
    m_matrix = ReadPlacement(block);
    block.BindScalar("Initial Speed", m_initialSpeed);
    block.BindScalar("Initial Felony", m_initialFelony);
    block.BindScalar("Impact Softness", m_impactSoftness);
    block.BindScalar("Explosion Softness", m_explosionSoftness);
    block.BindScalar("Bullet Softness", m_bulletSoftness);
    block.BindScalar("Impact Fragility", m_impactFragility);
    block.BindInteger("Tint Value", m_tint);
    block.BindActorOrNone("Attached Vehicle", m_attached);
    block.BindFlags("Flags", m_flags);

    // Only this scale has a floor of 0; the other three are kept as read.
    if (m_impactSoftness < 0.0f)
        m_impactSoftness = 0.0f;
    // Comes after the tint was read, so the flag overrides the block's value. A draw of 47 gives
    // 47 % 15 = 2, and without a generator the tint is 0.
    if ((m_flags & EFlag_RandomTint) != 0)
    {
        GameRandom* const random = GameRandom::Get();
        // The unsigned remainder: always one of the tints, never "no tint".
        m_tint = random != nullptr ? int32_t(random->Next() % kRandomTints) : 0;
    }
    // Folds every negative tint into -1, the one value SetTint ignores, so the vehicle's own paint
    // is left alone.
    if (m_tint < 0)
        m_tint = -1;
    MissionEntityTracker::Get().AddPendingInstance(this, (m_flags & EFlag_ActivateOnCreation) != 0);

    float x = m_matrix.m_rows[3].x;
    float z = m_matrix.m_rows[3].z;
    // The request starts at the vehicle's own x and z; with the flag and a mission, the mission's
    // request place can replace them.
    if ((m_flags & EFlag_MissionRequestPlace) != 0 && mission != nullptr)
        ActorModelRequest::MissionRequestPlace(mission->GetCurrentMissionId(), x, z);
    m_request.SetPlace(x, z);
    m_request.ChangeModel(m_model);
    // With EFlag_RequestWhenActive the model is not asked for until Activate.
    if ((m_flags & EFlag_RequestWhenActive) == 0)
        m_request.Request(m_model);

    m_tick = CurrentTick();
    // Position and orientation are what GetMatrixAt rebuilds a matrix from while there is no
    // object, so they must match m_matrix.
    m_position = m_matrix.m_rows[3];
    m_position.w = 1.0f;
    m_orientation = Quaternion::FromMatrix(m_matrix);
    return this;
}

MissionEntityStreamingOps* VehicleInstance::GetTrackedObject()
{
    return m_object;
}

void* VehicleInstance::CreateWorldObject()
{
    // A repeated call hands back the existing object and never makes a second one.
    if (m_object != nullptr)
        return m_object;
    auto* const object = CreateObjectOfType<MissionVehicle>(int32_t(MissionVehicleBase::kObjectType));
    if (object == nullptr)
        return nullptr;
    m_object = object;
    object->SetOwner(this);
    // False here for an instance that requests its model only when active; Activate sets it to
    // true later.
    object->SetModelRequested(m_request.IsHeld());
    object->SetMissionId(m_mission != nullptr ? m_mission->GetCurrentMissionId() : -1);
    MissionVehicleSpawn spawn;
    spawn.m_matrix = m_matrix;
    spawn.m_model = m_model;
    spawn.m_tick = m_tick;
    spawn.m_position = m_position;
    spawn.m_orientation = m_orientation;
    spawn.m_speed = m_initialSpeed;
    spawn.m_requestX = m_request.GetX();
    spawn.m_requestZ = m_request.GetZ();
    object->Spawn(spawn);

    MissionVehicleSettings& settings = object->Settings();
    settings.m_impactSoftness = m_impactSoftness;
    settings.m_explosionSoftness = m_explosionSoftness;
    settings.m_bulletSoftness = m_bulletSoftness;
    settings.m_impactFragility = m_impactFragility;
    // A tint of -1 changes nothing in the object.
    object->SetTint(m_tint);
    object->SetOptionByte(0);
    object->SetClassOption(kMissionClassOption);
    uint32_t first = 0;
    uint32_t second = 0;
    GetUserWords(first, second);
    object->SetUserWords(first, second);
    // The flag is passed inverted: EFlag_ClearBodyMode set gives false.
    object->SetBodyModeFlag((m_flags & EFlag_ClearBodyMode) == 0);
    object->SetOpenDoors((m_flags & EFlag_OpenDoors) != 0);
    if (m_initialFelony != 0.0f)
        object->SetFelony(m_initialFelony, 0);
    // Left until last because Activate enables the object, which by then has its spawn data,
    // settings and felony.
    if ((m_flags & EFlag_ActivateOnCreation) != 0)
        Activate();
    return object;
}

// False means only that there was no object to enable. The model request and m_active have been
// set all the same.
bool VehicleInstance::Activate()
{
    // A second call while active skips the request but still passes the user words on and enables
    // the object again.
    if (!m_active)
    {
        m_request.Request(m_model);
        if (m_object != nullptr)
            m_object->SetModelRequested(true);
        m_active = true;
    }
    if (m_object == nullptr)
        return false;
    uint32_t first = 0;
    uint32_t second = 0;
    GetUserWords(first, second);
    m_object->SetUserWords(first, second);
    m_object->SetEnabled((m_flags & EFlag_KeepDisabled) == 0);
    m_object->Enable();
    return true;
}

// The object leaves the world but m_object keeps it, so a later Activate can enable the same one.
void VehicleInstance::Deactivate()
{
    if (m_object != nullptr)
        m_object->LeaveWorld();
    // Other instances hold their model request through inactivity; only those with this flag give
    // it back, and Activate takes it again because m_active is cleared below.
    if ((m_flags & EFlag_RequestWhenActive) != 0 && m_request.IsHeld())
    {
        m_request.Release();
        if (m_object != nullptr)
            m_object->SetModelRequested(false);
    }
    m_active = false;
}

// The interfaces belong to the object, not to the instance, so even a listed kind gives null while
// there is no object.
void* VehicleInstance::QueryInterface(int32_t kind)
{
    switch (kind)
    {
    case EInterfaceKind_WorldObject:
    case EInterfaceKind_Offender:
    case EInterfaceKind_VehicleDamage:
    case EInterfaceKind_PhysicsBody:
    case EInterfaceKind_Locatable:
    case EInterfaceKind_VehicleTransform:
    case EInterfaceKind_VehicleLamps:
    case EInterfaceKind_Positioned:
    case EInterfaceKind_VehicleSettings:
        return m_object != nullptr ? m_object->QueryInterface(kind) : nullptr;
    default:
        return nullptr;
    }
}

VehicleBody* VehicleInstance::GetVehicle() const
{
    return m_object != nullptr ? m_object->GetBody() : nullptr;
}

Vector4 VehicleInstance::GetActorPosition() const
{
    return GetPositionAt(CurrentTick());
}

// Damage 0.25 gives health 0.75; without an object the damage counts as 0 and the health is 1.
float VehicleInstance::GetActorHealth() const
{
    return 1.0f - (m_object != nullptr ? m_object->GetDamageValue() : 0.0f);
}

// On false, for want of an object or a body, `condition` is left untouched, so callers must test
// the result before reading it.
bool VehicleInstance::GetBodyCondition(int32_t& condition) const
{
    VehicleBody* const body = GetVehicle();
    if (body == nullptr)
        return false;
    condition = body->GetCondition();
    return true;
}

Vector4 VehicleInstance::GetPositionAt(int32_t tick) const
{
    return m_object != nullptr ? m_object->GetPositionAt(tick) : m_position;
}

Matrix44 VehicleInstance::GetMatrixAt(int32_t tick) const
{
    if (m_object != nullptr)
        return m_object->GetMatrixAt(tick);
    return Matrix44::FromQuaternionAndPosition(m_orientation, m_position);
}

Vector4 VehicleInstance::GetSeatPoint(int32_t seat) const
{
    return m_object != nullptr ? m_object->GetSeatPoint(seat) : DefaultVehicleSize::SeatPoint(seat);
}

// Both parts have their own fallback, so this works without an object too. An unrotated vehicle at
// (10, 0, 5) puts a seat point (1, 0.5, 0) at (11, 0.5, 5).
Vector4 VehicleInstance::GetWorldSeatPoint(int32_t seat, int32_t tick) const
{
    return GetMatrixAt(tick).TransformPoint(GetSeatPoint(seat));
}

float VehicleInstance::GetWidth() const
{
    return m_object != nullptr ? m_object->GetWidth() : DefaultVehicleSize::kWidth;
}

float VehicleInstance::GetHeight() const
{
    return m_object != nullptr ? m_object->GetHeight() : DefaultVehicleSize::kHeight;
}

float VehicleInstance::GetLength() const
{
    return m_object != nullptr ? m_object->GetLength() : DefaultVehicleSize::kLength;
}

// An object that already exists is not told; the new model counts for the request and for the next
// object made.
void VehicleInstance::SetModel(uint16_t model)
{
    m_model = model;
    m_request.ChangeModel(model);
}

// Matrix, position and orientation change together, so that an object made later and the answers
// given without one agree on the place.
void VehicleInstance::SetPlacement(const Matrix44& matrix)
{
    m_matrix = matrix;
    m_position = matrix.m_rows[3];
    m_position.w = 1.0f;
    m_orientation = Quaternion::FromMatrix(matrix);
    m_request.MoveTo(m_position.x, m_position.z);
    if (m_object != nullptr)
        m_object->SetPlacement(matrix);
}

void VehicleInstance::Place(const Vector4& position, float heading)
{
    m_position = position;
    m_position.w = 1.0f;
    m_request.MoveTo(position.x, position.z);
    if (m_object != nullptr)
        m_object->Place(position, heading);
}

static const StaticRegistration s_registration{[] { RegisterEntityClass<VehicleInstance, EEntityPool_Large>(); }};
