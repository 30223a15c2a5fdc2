#include "vehicles/bodies/WrappedVehicleBody.h"

#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/bodies/VehicleHitchMessages.h"
#include "vehicles/dynamics/VehicleDynamics.h"

WrappedVehicleBody::WrappedVehicleBody() = default;

WrappedVehicleBody::~WrappedVehicleBody()
{
    ReleaseWrapped();
}

namespace
{
void ReturnToPool(VehicleBody* wrapped)
{
    VehiclePoolSet::DeleteObject(wrapped);
}
} // namespace

VehicleBody* WrappedVehicleBody::TakeWrappedVehicle(WrappedVehicleReturn& outReturn)
{
    outReturn = &ReturnToPool;
    return static_cast<VehicleBody*>(VehiclePoolSet::CreateObjectOfType(EVehicleObjectType_StandardVehicle));
}

void WrappedVehicleBody::ReleaseWrapped()
{
    m_ownerLink.Uninstall();
    m_ownerLink.Bind(nullptr);
    if (m_wrapped == nullptr)
        return;
    VehicleBody* const wrapped = m_wrapped;
    m_wrapped = nullptr;
    if (m_returnWrapped != nullptr)
        m_returnWrapped(wrapped);
    m_returnWrapped = nullptr;
}

bool WrappedVehicleBody::TakeAndInitialise(VehicleStateSource* state, VehicleDynamics* dynamics,
                                           VehicleDefinition* definition)
{
    ReleaseWrapped();
    WrappedVehicleReturn giveBack = nullptr;
    VehicleBody* const wrapped = TakeWrappedVehicle(giveBack);
    if (wrapped == nullptr)
        return false;
    const bool initialised = state != nullptr ? wrapped->Initialise(*state, dynamics, definition)
                                              : wrapped->InitialiseBare(dynamics, definition);
    if (!initialised)
    {
        if (giveBack != nullptr)
            giveBack(wrapped);
        return false;
    }
    m_wrapped = wrapped;
    m_returnWrapped = giveBack;
    m_ownerLink.Bind(this);
    if (InstallsOwnerLink() && dynamics != nullptr)
        m_ownerLink.Install(dynamics->GetPhysicsBody());
    if (IsOuterBody())
        m_wrapped->SetOuterBody(this);
    OnWrappedInitialised();
    return true;
}

bool WrappedVehicleBody::Initialise(VehicleStateSource state, VehicleDynamics* dynamics, VehicleDefinition* definition)
{
    return TakeAndInitialise(&state, dynamics, definition);
}

bool WrappedVehicleBody::InitialiseBare(VehicleDynamics* dynamics, VehicleDefinition* definition)
{
    return TakeAndInitialise(nullptr, dynamics, definition);
}

// --- Passed on ----------------------------------------------------------------------------------
// Each operation asks the wrapped vehicle; before initialisation it answers none, zero or false.

void WrappedVehicleBody::ApplyControls(const VehicleControlRecord& record)
{
    if (m_wrapped != nullptr)
        m_wrapped->ApplyControls(record);
}

void WrappedVehicleBody::SetControlsSuppressed(bool suppressed)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetControlsSuppressed(suppressed);
}

bool WrappedVehicleBody::AreControlsSuppressed() const
{
    return m_wrapped != nullptr && m_wrapped->AreControlsSuppressed();
}

void WrappedVehicleBody::SetParked(bool parked)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetParked(parked);
}

bool WrappedVehicleBody::IsParked() const
{
    return m_wrapped != nullptr && m_wrapped->IsParked();
}

bool WrappedVehicleBody::IsControlOverrideOn() const
{
    return m_wrapped != nullptr && m_wrapped->IsControlOverrideOn();
}

void WrappedVehicleBody::SetControlOverride(bool on, const VehicleControlRecord* record)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetControlOverride(on, record);
}

float WrappedVehicleBody::GetControlAux() const
{
    return m_wrapped != nullptr ? m_wrapped->GetControlAux() : 0.0f;
}

void WrappedVehicleBody::SetControlRecorder(ControlRecorder* recorder)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetControlRecorder(recorder);
}

void WrappedVehicleBody::SetSetup(VehicleSetup* setup, const HandlingBlock* handling,
                                  std::span<uint8_t> stateDestination)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetSetup(setup, handling, stateDestination);
}

VehicleSetup* WrappedVehicleBody::GetSetup() const
{
    return m_wrapped != nullptr ? m_wrapped->GetSetup() : nullptr;
}

const HandlingBlock* WrappedVehicleBody::GetHandling() const
{
    return m_wrapped != nullptr ? m_wrapped->GetHandling() : nullptr;
}

void WrappedVehicleBody::ApplyState(VehicleStateSource state)
{
    if (m_wrapped != nullptr)
        m_wrapped->ApplyState(state);
}

bool WrappedVehicleBody::Reset()
{
    return m_wrapped != nullptr && m_wrapped->Reset();
}

void WrappedVehicleBody::Update(int32_t unused)
{
    if (m_wrapped != nullptr)
        m_wrapped->Update(unused);
}

void WrappedVehicleBody::RefreshAfterPhysics()
{
    if (m_wrapped != nullptr)
        m_wrapped->RefreshAfterPhysics();
}

void WrappedVehicleBody::Draw(RenderView& view)
{
    if (m_wrapped != nullptr)
        m_wrapped->Draw(view);
}

int32_t WrappedVehicleBody::GetDrawFlags() const
{
    return m_wrapped != nullptr ? m_wrapped->GetDrawFlags() : 0;
}

bool WrappedVehicleBody::SetPhysicsState(int32_t state)
{
    return m_wrapped != nullptr && m_wrapped->SetPhysicsState(state);
}

bool WrappedVehicleBody::Freeze()
{
    return m_wrapped != nullptr && m_wrapped->Freeze();
}

bool WrappedVehicleBody::Unfreeze()
{
    return m_wrapped != nullptr && m_wrapped->Unfreeze();
}

bool WrappedVehicleBody::MakeKinematic()
{
    return m_wrapped != nullptr && m_wrapped->MakeKinematic();
}

void WrappedVehicleBody::HandleMessage(VehicleMessage& message)
{
    // No special body can be towed, whatever its wrapped vehicle's model says.
    if (message.m_kind == EVehicleHitchMessage_CanBeTowed)
    {
        message.SetWord(1, 0);
        return;
    }
    if (m_wrapped != nullptr)
        m_wrapped->HandleMessage(message);
}

VehicleDefinition* WrappedVehicleBody::GetDefinition() const
{
    return m_wrapped != nullptr ? m_wrapped->GetDefinition() : nullptr;
}

VehicleDynamics* WrappedVehicleBody::GetDynamics() const
{
    return m_wrapped != nullptr ? m_wrapped->GetDynamics() : nullptr;
}

void WrappedVehicleBody::FillStatus(VehicleStatus& out)
{
    if (m_wrapped != nullptr)
        m_wrapped->FillStatus(out);
}

void WrappedVehicleBody::SetOccupantAtWheel(CharacterInterface* character, int32_t value)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetOccupantAtWheel(character, value);
}

CharacterInterface* WrappedVehicleBody::GetOccupantAtWheel() const
{
    return m_wrapped != nullptr ? m_wrapped->GetOccupantAtWheel() : nullptr;
}

bool WrappedVehicleBody::AddPassenger(CharacterInterface* character, int32_t seat)
{
    return m_wrapped != nullptr && m_wrapped->AddPassenger(character, seat);
}

bool WrappedVehicleBody::RemovePassenger(CharacterInterface* character)
{
    return m_wrapped != nullptr && m_wrapped->RemovePassenger(character);
}

int32_t WrappedVehicleBody::GetPassengers(std::span<CharacterInterface*> out, int32_t max) const
{
    return m_wrapped != nullptr ? m_wrapped->GetPassengers(out, max) : 0;
}

CharacterInterface* WrappedVehicleBody::GetPassenger(int32_t index) const
{
    return m_wrapped != nullptr ? m_wrapped->GetPassenger(index) : nullptr;
}

void WrappedVehicleBody::SetLightsOff(bool off)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetLightsOff(off);
}

float WrappedVehicleBody::GetDamageLevel(bool countDisabled)
{
    return m_wrapped != nullptr ? m_wrapped->GetDamageLevel(countDisabled) : 0.0f;
}

int32_t WrappedVehicleBody::GetCondition()
{
    return m_wrapped != nullptr ? m_wrapped->GetCondition() : 0;
}

void WrappedVehicleBody::SetFullDamage()
{
    if (m_wrapped != nullptr)
        m_wrapped->SetFullDamage();
}

void* WrappedVehicleBody::GetPart(int32_t index)
{
    return m_wrapped != nullptr ? m_wrapped->GetPart(index) : nullptr;
}

void* WrappedVehicleBody::GetDeformationRecord(int32_t index)
{
    return m_wrapped != nullptr ? m_wrapped->GetDeformationRecord(index) : nullptr;
}

bool WrappedVehicleBody::IsTyreFlat(int32_t wheel) const
{
    return m_wrapped != nullptr && m_wrapped->IsTyreFlat(wheel);
}

bool WrappedVehicleBody::IsWheelLost(int32_t wheel) const
{
    return m_wrapped != nullptr && m_wrapped->IsWheelLost(wheel);
}

Vector4 WrappedVehicleBody::GetWheelContactPoint(int32_t wheel) const
{
    return m_wrapped != nullptr ? m_wrapped->GetWheelContactPoint(wheel) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

Vector4 WrappedVehicleBody::GetWheelCentre(int32_t wheel) const
{
    return m_wrapped != nullptr ? m_wrapped->GetWheelCentre(wheel) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

Vector4 WrappedVehicleBody::GetRimContactPoint(int32_t wheel) const
{
    return m_wrapped != nullptr ? m_wrapped->GetRimContactPoint(wheel) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

void WrappedVehicleBody::SetPartDeformation(int32_t index, const Matrix44& matrix, uint8_t a, uint8_t b)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetPartDeformation(index, matrix, a, b);
}

void WrappedVehicleBody::SetPartState(int32_t part, int32_t state, PhysicsBody* attachTo, bool keepBody)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetPartState(part, state, attachTo, keepBody);
}

void WrappedVehicleBody::GetNodeDeformation(int32_t node, Matrix44& out)
{
    if (m_wrapped != nullptr)
        m_wrapped->GetNodeDeformation(node, out);
    else
        out = Matrix44::Identity();
}

float WrappedVehicleBody::GetDoorAngle(int32_t doorPart, int32_t doorKey, bool& outGone, float* outSwingValues)
{
    return m_wrapped != nullptr ? m_wrapped->GetDoorAngle(doorPart, doorKey, outGone, outSwingValues) : 0.0f;
}

bool WrappedVehicleBody::IsDoorBlocked(int32_t doorKey, float fraction)
{
    return m_wrapped != nullptr && m_wrapped->IsDoorBlocked(doorKey, fraction);
}

int32_t WrappedVehicleBody::QueryOverlaps(float scale, std::span<PhysicsBody*> out, int32_t max)
{
    return m_wrapped != nullptr ? m_wrapped->QueryOverlaps(scale, out, max) : 0;
}

bool WrappedVehicleBody::IsDisabled()
{
    return m_wrapped != nullptr && m_wrapped->IsDisabled();
}

bool WrappedVehicleBody::IsWrecked()
{
    return m_wrapped != nullptr && m_wrapped->IsWrecked();
}

bool WrappedVehicleBody::ApplyWeaponHit(const Vector4& point, const Vector4& direction, float damage, int32_t a,
                                        int32_t b, int32_t c)
{
    return m_wrapped != nullptr && m_wrapped->ApplyWeaponHit(point, direction, damage, a, b, c);
}

void WrappedVehicleBody::Wreck()
{
    if (m_wrapped != nullptr)
        m_wrapped->Wreck();
}

void WrappedVehicleBody::UpdateDamage()
{
    if (m_wrapped != nullptr)
        m_wrapped->UpdateDamage();
}

void WrappedVehicleBody::Explode()
{
    if (m_wrapped != nullptr)
        m_wrapped->Explode();
}

void WrappedVehicleBody::SetLightsById(int32_t lightId, bool on, bool force)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetLightsById(lightId, on, force);
}

void WrappedVehicleBody::SetSquealMuted(bool muted)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetSquealMuted(muted);
}

void WrappedVehicleBody::SetDriveScale(float scale)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetDriveScale(scale);
}

void WrappedVehicleBody::SetGripScale(float scale)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetGripScale(scale);
}

Vector4 WrappedVehicleBody::GetDimensions() const
{
    return m_wrapped != nullptr ? m_wrapped->GetDimensions() : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

float WrappedVehicleBody::GetDefinitionHeight() const
{
    return m_wrapped != nullptr ? m_wrapped->GetDefinitionHeight() : 0.0f;
}

bool WrappedVehicleBody::AcquirePhysics()
{
    return m_wrapped != nullptr && m_wrapped->AcquirePhysics();
}

void WrappedVehicleBody::ReleasePhysics()
{
    if (m_wrapped != nullptr)
        m_wrapped->ReleasePhysics();
}

ShapeSet* WrappedVehicleBody::GetOwnCollisionShape() const
{
    return m_wrapped != nullptr ? m_wrapped->GetOwnCollisionShape() : nullptr;
}

void WrappedVehicleBody::SetCollisionShape(ShapeSet* shapeSet)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetCollisionShape(shapeSet);
}

void WrappedVehicleBody::RestoreCollisionShape()
{
    if (m_wrapped != nullptr)
        m_wrapped->RestoreCollisionShape();
}

ShapeSet* WrappedVehicleBody::GetCollisionShapeInUse() const
{
    return m_wrapped != nullptr ? m_wrapped->GetCollisionShapeInUse() : nullptr;
}

bool WrappedVehicleBody::GiveUpMarkBatch(const Vector4& point)
{
    return m_wrapped != nullptr && m_wrapped->GiveUpMarkBatch(point);
}

int32_t WrappedVehicleBody::HoldsMarkBatch() const
{
    return m_wrapped != nullptr ? m_wrapped->HoldsMarkBatch() : 0;
}

void* WrappedVehicleBody::HoldsMarkStore() const
{
    return m_wrapped != nullptr ? m_wrapped->HoldsMarkStore() : nullptr;
}

int32_t WrappedVehicleBody::GetMarkCount() const
{
    return m_wrapped != nullptr ? m_wrapped->GetMarkCount() : 0;
}

void WrappedVehicleBody::ReleaseEffectState()
{
    if (m_wrapped != nullptr)
        m_wrapped->ReleaseEffectState();
}

bool WrappedVehicleBody::ReleasePartSet()
{
    return m_wrapped != nullptr && m_wrapped->ReleasePartSet();
}

bool WrappedVehicleBody::ReleaseDeformation()
{
    return m_wrapped != nullptr && m_wrapped->ReleaseDeformation();
}

bool WrappedVehicleBody::ReleaseDoorSwings()
{
    return m_wrapped != nullptr && m_wrapped->ReleaseDoorSwings();
}

bool WrappedVehicleBody::ReleaseOwnCollisionShape()
{
    return m_wrapped != nullptr && m_wrapped->ReleaseOwnCollisionShape();
}

bool WrappedVehicleBody::ReleaseLooseParts(int32_t mode)
{
    return m_wrapped != nullptr && m_wrapped->ReleaseLooseParts(mode);
}

PhysicsBody* WrappedVehicleBody::GetPhysicsBody() const
{
    return m_wrapped != nullptr ? m_wrapped->GetPhysicsBody() : nullptr;
}

int32_t WrappedVehicleBody::GetPhysicsBodies(std::span<PhysicsBody*> out, int32_t max) const
{
    return m_wrapped != nullptr ? m_wrapped->GetPhysicsBodies(out, max) : 0;
}

void WrappedVehicleBody::SetOuterBody(VehicleBody* outer)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetOuterBody(outer);
}

size_t WrappedVehicleBody::WriteState(std::span<uint8_t> destination) const
{
    return m_wrapped != nullptr ? m_wrapped->WriteState(destination) : 0;
}

int32_t WrappedVehicleBody::GetStateSize() const
{
    return m_wrapped != nullptr ? m_wrapped->GetStateSize() : 0;
}

int32_t WrappedVehicleBody::GetStateVersion() const
{
    return m_wrapped != nullptr ? m_wrapped->GetStateVersion() : 0;
}

float WrappedVehicleBody::GetDamage()
{
    return m_wrapped != nullptr ? m_wrapped->GetDamage() : 0.0f;
}

void WrappedVehicleBody::ApplyTurretInput(const TurretInput& input)
{
    if (m_wrapped != nullptr)
        m_wrapped->ApplyTurretInput(input);
}

// --- PositionedObject -------------------------------------------------------------------------------

void WrappedVehicleBody::GetPosition(Vector4& out) const
{
    if (m_wrapped != nullptr)
        m_wrapped->GetPosition(out);
    else
        out = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

Vector4 WrappedVehicleBody::GetPositionValue() const
{
    return m_wrapped != nullptr ? m_wrapped->GetPositionValue() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

void WrappedVehicleBody::GetMatrix(Matrix44& out) const
{
    if (m_wrapped != nullptr)
        m_wrapped->GetMatrix(out);
    else
        out = Matrix44::Identity();
}

float WrappedVehicleBody::GetHeading() const
{
    return m_wrapped != nullptr ? m_wrapped->GetHeading() : 0.0f;
}

Vector4 WrappedVehicleBody::GetForward() const
{
    return m_wrapped != nullptr ? m_wrapped->GetForward() : Vector4{0.0f, 0.0f, 1.0f, 0.0f};
}

float WrappedVehicleBody::GetSpeed() const
{
    return m_wrapped != nullptr ? m_wrapped->GetSpeed() : 0.0f;
}

void WrappedVehicleBody::GetVelocity(Vector4& out) const
{
    if (m_wrapped != nullptr)
        m_wrapped->GetVelocity(out);
    else
        out = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

float WrappedVehicleBody::GetTopSpeed() const
{
    return m_wrapped != nullptr ? m_wrapped->GetTopSpeed() : 0.0f;
}

float WrappedVehicleBody::GetAuxValue() const
{
    return m_wrapped != nullptr ? m_wrapped->GetAuxValue() : 0.0f;
}

float WrappedVehicleBody::GetWidth() const
{
    return m_wrapped != nullptr ? m_wrapped->GetWidth() : 0.0f;
}

float WrappedVehicleBody::GetLength() const
{
    return m_wrapped != nullptr ? m_wrapped->GetLength() : 0.0f;
}

float WrappedVehicleBody::GetHeight() const
{
    return m_wrapped != nullptr ? m_wrapped->GetHeight() : 0.0f;
}

// --- VehiclePhysicsControl ----------------------------------------------------------------------------

void WrappedVehicleBody::SetPhysicsLevel(int32_t level)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetPhysicsLevel(level);
}

int32_t WrappedVehicleBody::GetPhysicsLevel() const
{
    return m_wrapped != nullptr ? m_wrapped->GetPhysicsLevel() : 0;
}

void WrappedVehicleBody::SetDrawState(int32_t state)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetDrawState(state);
}

int32_t WrappedVehicleBody::GetDrawState() const
{
    return m_wrapped != nullptr ? m_wrapped->GetDrawState() : 0;
}

void WrappedVehicleBody::SetCollisionGroup(int32_t group)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetCollisionGroup(group);
}

int32_t WrappedVehicleBody::GetCollisionGroup() const
{
    return m_wrapped != nullptr ? m_wrapped->GetCollisionGroup() : 0;
}

void WrappedVehicleBody::SetBodyFlags(uint32_t flags)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetBodyFlags(flags);
}

uint32_t WrappedVehicleBody::GetBodyFlags() const
{
    return m_wrapped != nullptr ? m_wrapped->GetBodyFlags() : 0u;
}

void WrappedVehicleBody::SetDynamicsOption(int32_t option)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetDynamicsOption(option);
}

// --- The other secondary interfaces ---------------------------------------------------------------------

void WrappedVehicleBody::OnImpact(PhysicsBody* bodyHit, int32_t kind, ContactReport& contact, const Vector4& impulse)
{
    if (m_wrapped != nullptr)
        m_wrapped->OnImpact(bodyHit, kind, contact, impulse);
}

void WrappedVehicleBody::SetPaint(int32_t paint)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetPaint(paint);
}

int32_t WrappedVehicleBody::GetPaint() const
{
    return m_wrapped != nullptr ? m_wrapped->GetPaint() : 0;
}

void WrappedVehicleBody::SetLimit(int32_t index, float value)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetLimit(index, value);
}

float WrappedVehicleBody::GetLimitOf(int32_t index) const
{
    return m_wrapped != nullptr ? m_wrapped->GetLimitOf(index) : 0.0f;
}

void WrappedVehicleBody::SetAppearanceFlag(int32_t flag)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetAppearanceFlag(flag);
}

RecordLayout WrappedVehicleBody::GetSnapshotSize(int32_t flags) const
{
    return m_wrapped != nullptr ? m_wrapped->GetSnapshotSize(flags) : RecordLayout{};
}

size_t WrappedVehicleBody::WriteSnapshot(std::span<uint8_t> destination, uint32_t ignored, int32_t flags)
{
    return m_wrapped != nullptr ? m_wrapped->WriteSnapshot(destination, ignored, flags) : 0;
}

int32_t WrappedVehicleBody::GetAiMode() const
{
    return m_wrapped != nullptr ? m_wrapped->GetAiMode() : 0;
}

void WrappedVehicleBody::SetAiMode(int32_t mode)
{
    if (m_wrapped != nullptr)
        m_wrapped->SetAiMode(mode);
}

RecordLayout WrappedVehicleBody::GetLayout() const
{
    return m_wrapped != nullptr ? m_wrapped->GetLayout() : RecordLayout{};
}

void WrappedVehicleBody::Write(DynamicsMotionSnapshot& out) const
{
    if (m_wrapped != nullptr)
        m_wrapped->Write(out);
}

void WrappedVehicleBody::Read(const DynamicsMotionSnapshot& a, const DynamicsMotionSnapshot* b, float fraction)
{
    if (m_wrapped != nullptr)
        m_wrapped->Read(a, b, fraction);
}

int32_t WrappedVehicleBody::SetHandlingOverride(int32_t mode)
{
    return m_wrapped != nullptr ? m_wrapped->SetHandlingOverride(mode) : 0;
}

void WrappedVehicleBody::ApplySetup(const VehicleSetupRecord& record)
{
    if (m_wrapped != nullptr)
        m_wrapped->ApplySetup(record);
}

void WrappedVehicleBody::ApplyImpulse(const Vector4& linear, const Vector4& angular)
{
    if (m_wrapped != nullptr)
        m_wrapped->ApplyImpulse(linear, angular);
}

void WrappedVehicleBody::ApplyImpulseAtPoint(const Vector4& impulse, const Vector4& point)
{
    if (m_wrapped != nullptr)
        m_wrapped->ApplyImpulseAtPoint(impulse, point);
}
