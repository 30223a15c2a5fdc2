/*
 * Runs a standard vehicle's body: its set-up, its per-step timers and damage work, its controls,
 * and the parts, poses and door swings it borrows from the vehicle system. Initialise or
 * InitialiseBare has to run first, as InitialiseShared sets the definition and dynamics that the
 * rest works from. Control records go through ApplyControls and ApplyControlRecord, which trims
 * them for the vehicle's state before the dynamics get them. Update ends by stepping the dynamics,
 * and RefreshAfterPhysics reads the result back for drawing and part placement. Many getters fall
 * back to zero or identity values while there is no dynamics object or definition.
 */
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehicleCommands.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/maths/QuickRandom.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "physics/world/PhysicsBody.h"
#include "render/core/RenderView.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/VehicleSetup.h"
#include "vehicles/VehicleSetupRecord.h"
#include "vehicles/bodies/ControlRecorder.h"
#include "vehicles/bodies/VehicleBodyRules.h"
#include "vehicles/bodies/VehicleHitchCues.h"
#include "vehicles/bodies/VehicleHitchMessages.h"
#include "vehicles/bodies/VehiclePhysicsLevels.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>
#include <new>

namespace
{
/// The light trail measures a point this share of the visual size to the side.
constexpr float kTrailWidthShare = 0.875f;
/// The switched nodes of the siren lamps.
constexpr int32_t kSirenLightIds[] = {80, 81, 82, 83};

// Stops at exactly 0 and does not go below it: 0.05 less 0.1 gives 0. CanBeHitched relies on this
// when it compares its delay with 0.
float CountDown(float value, float by)
{
    return value > by ? value - by : 0.0f;
}
} // namespace

StandardVehicle::StandardVehicle() = default;

// Lets go of the tower first, then writes the state record while the borrowed parts and poses are
// still held, and only then gives them back. A vehicle that was not initialised has only its body
// effect to release.
StandardVehicle::~StandardVehicle()
{
    if (m_initialised != 0)
    {
        if (m_tower != nullptr)
            m_tower->Unhitch();
        if (!m_stateRecordOut.empty())
            WriteSnapshot(m_stateRecordOut, 0, VehicleStateSnapshot::kWithoutDynamics);
        ReleaseBodyEffect();
        ReleasePartSet();
        ReleaseEffectState();
        ReleaseDeformation();
        ReleaseDoorSwings();
        ReleaseOwnCollisionShape();
    }
    m_ownerLink.Bind(nullptr);
    ReleaseBodyEffect();
}

// --- Set-up --------------------------------------------------------------------------------

void StandardVehicle::InitialiseShared(VehicleDynamics* dynamics, VehicleDefinition* definition)
{
    // A vehicle initialised again gives back what it borrowed before forgetting it.
    if (m_initialised != 0)
    {
        ReleasePartSet();
        ReleaseEffectState();
        ReleaseDeformation();
        ReleaseDoorSwings();
        ReleaseOwnCollisionShape();
        ReleaseBodyEffect();
    }
    m_initialised = 1;
    m_fireTimer = 0.0f;
    m_fireLevel = 0.0f;
    m_explosionCooldown = 0.0f;
    m_noExplosion = 0;
    m_burnsOutQuietly = 0;
    m_phase30 = 0.0f;
    m_parts = nullptr;
    m_nodePoses = nullptr;
    m_doorSwings = nullptr;
    m_shapeSetInUse = nullptr;
    m_shapeSetCopy = nullptr;
    m_setup = nullptr;
    m_stateRecordOut = {};
    m_physicsMode = 0;

    m_definition = definition;
    m_dynamics = dynamics;
    // Fetched after the releases above, so that objects from an earlier life go back through the
    // lender they were taken from.
    m_vehicleSystem = GetVehicleResourceLender();
    m_occupantAtWheel = nullptr;
    m_occupantByte = 0;

    m_frontPartIndex = definition->FindPartIndex(EVehicleNodeKind_BodyPart, kFrontNodeId);

    m_physicsLod = kInitialLod;
    m_drawLod = kInitialLod;
    m_jointBody = nullptr;
    m_aiMode = 0;
    m_wrecked = 0;
    m_exploded = 0;
    m_wreckShell = 0;
    m_boostOn = 0;
    m_bulletproofGlass = 0;
    m_drawFlagSwitch = 0;
    m_overrideOn = 0;
    m_badlyDamaged = 0;
    m_soundRefresh = 0;
    m_deformPassDone = 0;
    m_squealMuted = 0;
    m_appearanceFlag = 0;
    m_lastClosedNode = kNoNode;
    m_settleSteps = kSettleSteps;
    m_lightsOff = 1;
    m_paintIndex = kNoPaint;
    m_paintVariant = 0;
    m_recorder = nullptr;
    m_drawFlags = 0;
    m_effectState = nullptr;
    m_sirenColour = 0;
    m_sparkCountdown = 0;
    std::fill(std::begin(m_driveVisual), std::end(m_driveVisual), 0.0f);
    std::fill(std::begin(m_driveVisualPrev), std::end(m_driveVisualPrev), 0.0f);
    m_hingeOverTime = 0.0f;
    m_stunTimer = 0.0f;
    m_stunTotal = 0.0f;
    m_lightFlashPhase = 0.0f;
    m_siren = Siren{};
    m_linearVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_angularVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_damage = 0.0f;
    m_damageExtra = 0.0f;

    m_self = this;
    for (WheelRecord& wheel : m_wheels)
        wheel = WheelRecord{};
    m_wheelCount = 0;
    m_wheelLost = 0;
    m_tint = Vector4{1.0f, 1.0f, 1.0f, 1.0f};

    // Worked in double: in single precision the largest draws would round below the range.
    m_variation = static_cast<float>(1.0 + kVariationTop - kVariationSpan * double(NextRandomFloat()));
    std::fill(std::begin(m_limits), std::end(m_limits), 1.0f);

    if (PhysicsBody* body = MainBody())
    {
        m_ownerLink.Bind(this);
        body->SetOwner(&m_ownerLink);
        body->SetOwnerKind(kVehicleOwnerKindRunning);
    }

    m_passengerCount = 0;
    for (Passenger& passenger : m_passengers)
        passenger = Passenger{};
    m_jointRefs = 0;
    m_physicsAllowed = 1;
    // Set before the crush lengths are read through it further down. SetSetup may later put
    // another handling block in its place.
    m_handling = &definition->GetHandling();

    for (SwitchedNode& light : m_lights)
    {
        light.m_intensity = 1.0f;
        light.m_frameCounter = 0.0f;
        light.m_on = 0;
        light.m_broken = 0;
        light.m_held = 0;
    }

    m_crushShape = definition->GetLongShapeEntry();
    m_crushAxis = definition->GetLongShapeAxis();
    m_crushLengths[0] = m_handling->GetFloat(kFrontCrushValue);
    m_crushLengths[1] = m_handling->GetFloat(kRearCrushValue);

    m_controlAux = 0.0f;
    std::fill(std::begin(m_cornerDamage), std::end(m_cornerDamage), 0.0f);
    SetPhysicsLevel(m_physicsLod);
    SetPaint(0);

    // Capped at kLightCount, so a definition with more lights cannot index past m_lights.
    const int32_t lightCount = std::min(definition->GetLightCount(), kLightCount);
    for (int32_t i = 0; i < lightCount; ++i)
        m_lights[i].m_kind = definition->GetLight(i).m_litByDefault;
    m_lightTrail.Reset();
    // Needs m_definition, which GetAuxValue reads the bounding radius from: a radius of 2.4 gives
    // a width of 2.1.
    m_lightTrail.SetWidth(kTrailWidthShare * GetAuxValue());

    m_tower = nullptr;
    m_hitchDelay = 0.0f;
}

// Returns false before anything is touched when the dynamics or the definition is missing. The
// stored damage goes on after the shared set-up, which would otherwise zero it.
bool StandardVehicle::Initialise(VehicleStateSource state, VehicleDynamics* dynamics, VehicleDefinition* definition)
{
    if (dynamics == nullptr || definition == nullptr)
        return false;
    InitialiseShared(dynamics, definition);
    ApplyStoredDamage(state);
    // Done twice because each tick refresh first moves the current drive values into the previous
    // ones. After one call the previous values would still be the zeros of the set-up, and
    // blending would swing the wheels in from there.
    RefreshAfterPhysics();
    RefreshAfterPhysics();
    return true;
}

bool StandardVehicle::InitialiseBare(VehicleDynamics* dynamics, VehicleDefinition* definition)
{
    if (dynamics == nullptr || definition == nullptr)
        return false;
    InitialiseShared(dynamics, definition);
    RefreshAfterPhysics();
    RefreshAfterPhysics();
    return true;
}

void StandardVehicle::SetSetup(VehicleSetup* setup, const HandlingBlock* handling, std::span<uint8_t> stateDestination)
{
    m_setup = setup;
    // Without a handling block of its own the vehicle goes back to the definition's. Before
    // initialisation there is no definition to fall back on, so m_handling is left alone.
    if (m_definition != nullptr)
        m_handling = handling != nullptr ? handling : &m_definition->GetHandling();
    m_stateRecordOut = stateDestination;
    if (setup != nullptr)
    {
        const uint32_t colour = setup->GetColourBytes();
        // Red is the lowest byte and the top byte is ignored: 0x004080FF gives about 1.0, 0.502
        // and 0.251, with alpha fixed at 1. A null setup keeps the present tint.
        m_tint = Vector4{float(colour & 0xFFu) / 255.0f, float((colour >> 8) & 0xFFu) / 255.0f,
                         float((colour >> 16) & 0xFFu) / 255.0f, 1.0f};
    }
}

void StandardVehicle::ApplyState(VehicleStateSource state)
{
    // An applied state starts the settling count again, as a fresh set-up does.
    m_settleSteps = kSettleSteps;
    ApplyStoredDamage(state);
}

bool StandardVehicle::Reset()
{
    m_damage = 0.0f;
    m_damageExtra = 0.0f;
    // When the loose parts cannot be released the repair stops here: both damage values are
    // already 0, but parts, wheels and wreck flags stay as they were.
    if (m_jointBody != nullptr && !ReleaseLooseParts(1))
        return false;
    // The parts are reset while the part set is still held; ReleasePartSet then gives it back and
    // clears the pointer.
    ResetAllParts();
    ReleasePartSet();
    ReleaseEffectState();
    for (WheelRecord& wheel : m_wheels)
        wheel = WheelRecord{};
    if (m_nodePoses != nullptr)
        ReleaseDeformation();
    for (SwitchedNode& light : m_lights)
        light.m_broken = 0;
    ReleaseBodyEffect();
    m_wrecked = 0;
    m_exploded = 0;
    m_wreckShell = 0;
    m_badlyDamaged = 0;
    // Paint and corner damage come last, once the damage and the wreck flags are cleared.
    SetPaint(m_paintIndex);
    UpdateCornerDamage(true);
    return true;
}

// --- Steps -----------------------------------------------------------------------------------

void StandardVehicle::Update(int32_t /*unused*/)
{
    if (m_physicsMode != EPhysicsState_Held)
        m_soundRefresh = 1;
    if (m_settleSteps > 0)
        --m_settleSteps;
    m_deformPassDone = 0;

    // Moves on a quarter each step and wraps into the range from 0 up to but not including 1, so
    // it repeats every four steps: 0.75 goes to 0.
    m_phase30 += 0.25f;
    while (m_phase30 >= 1.0f)
        m_phase30 -= 1.0f;
    m_hitchDelay = CountDown(m_hitchDelay, kStep);

    // Asked once, so that all the tick work of this step goes by the same answer. The tick work
    // counts in kTickTime, while the hitch delay above runs down by kStep on each call.
    const bool tick = IsTickStep();
    if (tick)
    {
        if (m_boostOn != 0 && m_setup != nullptr)
            m_setup->SetBoostTime(CountDown(m_setup->GetBoostTime(), kTickTime));
        // The total starts to fall only on the tick after the timer has reached 0.
        // ApplyControlRecord passes both values to ApplyControlLoss.
        if (m_stunTimer > 0.0f)
            m_stunTimer = CountDown(m_stunTimer, kTickTime);
        else
            m_stunTotal = CountDown(m_stunTotal, kTickTime);
        UpdatePartsTick();
        for (WheelRecord& wheel : m_wheels)
            wheel.m_hitCooldown = CountDown(wheel.m_hitCooldown, kTickTime);
        UpdateFire(kTickTime);
        if (m_recorder != nullptr && m_recorder->IsRecording())
            m_recorder->RecordDamage(m_damage);
        LoseWreckedMotorbikeWheel();
    }
    AdvanceDoorSwings();
    if (tick)
        UpdateSwitchedNodes(true);
    UpdateBodyEffect(tick);
    // Comes after the timers, parts, fire and doors. The new velocities and wheel values are not
    // read here but in RefreshAfterPhysics.
    if (m_dynamics != nullptr)
        m_dynamics->Step();
}

void StandardVehicle::RefreshAfterPhysics()
{
    if (m_dynamics == nullptr)
        return;
    if (IsTickStep())
    {
        // Moved only on a tick, so the two sets stay one tick apart and BlendDriveVisual can draw
        // the steps between them.
        std::copy(std::begin(m_driveVisual), std::end(m_driveVisual), std::begin(m_driveVisualPrev));
        m_driveVisual[0] = -m_dynamics->GetInterpolatedSteerAngle();
        // The steering angle is replaced on each tick, but the two wheel spins below are added up,
        // because the dynamics give a rate and the drawing needs a running angle.
        m_driveVisual[1] += m_dynamics->GetFrontWheelSpin() * kWheelAngleScale;
        m_driveVisual[2] += m_dynamics->GetDrivenWheelSpin() * kWheelAngleScale;
        float drops[VehicleDynamics::kWheelSlots] = {};
        m_dynamics->GetInterpolatedWheelDrops(drops);
        // The wheel drops follow the steering angle and the two spins, so kDriveValueCount has to
        // be at least 3 plus the number of wheel slots.
        std::copy(std::begin(drops), std::end(drops), m_driveVisual + 3);
    }
    if (const PhysicsBody* body = MainBody())
    {
        m_linearVelocity = body->GetLinearVelocity();
        m_angularVelocity = body->GetAngularVelocity();
    }
    // Parts are placed even without a body; the argument tells the placement whether there is one.
    PlacePartsAfterPhysics(MainBody() != nullptr);
}

// A fraction of 0 gives the previous tick and 1 the current one: from 0.2 to 0.6 at 0.25 the
// result is 0.3.
void StandardVehicle::BlendDriveVisual(float f, float (&out)[kDriveValueCount]) const
{
    for (int32_t i = 0; i < kDriveValueCount; ++i)
        out[i] = (1.0f - f) * m_driveVisualPrev[i] + f * m_driveVisual[i];
}

// --- Controls --------------------------------------------------------------------------------

void StandardVehicle::ApplyControls(const VehicleControlRecord& record)
{
    // Records what was offered, before the override, the hitch or a stun changes it, so a replay
    // goes through the same trimming again.
    if (m_recorder != nullptr && m_recorder->IsRecording())
        m_recorder->Record(record);
    ApplyControlRecord(record);
}

// Turning the override on with a null record keeps the control record stored earlier. Turning it
// off changes only the flag, so the vehicle holds its last controls until the next record arrives.
void StandardVehicle::SetControlOverride(bool on, const VehicleControlRecord* record)
{
    m_overrideOn = on ? 1 : 0;
    if (on && record != nullptr)
    {
        m_controlOverride = *record;
        ApplyControls(*record);
    }
}

// Narrows the record in a fixed order: override, hitch, suppression, stun, then a dead driver or
// heavy damage, and last the boost. Later stages win, so an override does not get past the hitch
// or the damage. A wreck takes no controls at all.
void StandardVehicle::ApplyControlRecord(const VehicleControlRecord& offered)
{
    if (m_wrecked != 0)
        return;
    VehicleControlRecord record = m_overrideOn != 0 ? m_controlOverride : offered;
    if (IsHitched())
    {
        // A towed vehicle may not reverse or hold its brake against the tower: a drive of -0.5
        // becomes 0, while 0.7 stays.
        record.m_drive = std::max(record.m_drive, 0.0f);
        record.m_handbrake = 0;
    }
    if (m_controlsSuppressed != 0)
    {
        record.m_drive = 0.0f;
        record.m_burnOut = 0.0f;
    }
    // Kept before the control loss can alter the record; message 37 answers from this value.
    m_controlAux = record.m_horn;
    ApplyControlLoss(record, m_stunTimer, m_stunTotal);

    // The player's vehicle with the damage rewards keeps driving; the rewards are read with the
    // player profile, so until then no vehicle has them.
    const bool driverDead = m_occupantAtWheel != nullptr && m_occupantAtWheel->IsDead() && m_overrideOn == 0;
    if (m_badlyDamaged != 0 || driverDead)
    {
        // An empty record also clears the horn, so the siren test below cannot fire for a dead
        // driver or a badly damaged vehicle.
        record = VehicleControlRecord{};
        m_controlAux = 0.0f;
    }

    // On a vehicle with the lights switch the horn works the siren. The siren's own timer keeps a
    // held horn from flipping it on each record.
    if (m_definition != nullptr && m_definition->GetLightsSwitch() && record.m_horn > 0.0f)
        ToggleSiren();

    const bool boostAllowed =
        m_setup != nullptr && m_setup->HasFittedBit(kBoostFittedBit) && m_setup->GetBoostTime() > 0.0f;
    // Once Update has counted the boost time down to 0, the next record loses its boost here and
    // m_boostOn falls with it.
    if (!boostAllowed)
        record.m_boost = 0;
    m_boostOn = record.m_boost;

    if (m_dynamics != nullptr)
        m_dynamics->ApplyControls(record);
}

void StandardVehicle::ToggleSiren()
{
    if (m_siren.m_timer > 0.0f)
        return;
    m_siren.m_on = m_siren.m_on != 0 ? 0 : 1;
    for (int32_t id : kSirenLightIds)
        SetLightsById(id, m_siren.m_on != 0, false);
    m_siren.m_timer = kSirenToggleTime;
}

// --- Physics level, paint, occupants and wheels -------------------------------------------------

PhysicsBody* StandardVehicle::MainBody() const
{
    return m_dynamics != nullptr ? m_dynamics->GetPhysicsBody() : nullptr;
}

// Needs a definition whenever no handling block is set, since the fallback is not checked for
// null.
const HandlingBlock& StandardVehicle::Handling() const
{
    return m_handling != nullptr ? *m_handling : m_definition->GetHandling();
}

// Asking for the present level does nothing. A level without settings is still stored, but the
// collision group and body flags stay as they were.
void StandardVehicle::SetPhysicsLevel(int32_t level)
{
    if (level == m_physicsLod)
        return;
    m_physicsLod = level;
    const bool playerSettings = m_definition != nullptr && m_definition->GetSwitch(kVehiclePlayerPhysicsSwitch);
    VehiclePhysicsLevelSettings settings{};
    if (!FindVehiclePhysicsLevel(level, playerSettings, settings))
        return;
    SetCollisionGroup(settings.m_collisionGroup);
    SetBodyFlags(settings.m_bodyFlags);
}

int32_t StandardVehicle::GetCollisionGroup() const
{
    const PhysicsBody* body = MainBody();
    return body != nullptr ? body->GetCollisionGroup() : 0;
}

uint32_t StandardVehicle::GetBodyFlags() const
{
    const PhysicsBody* body = MainBody();
    return body != nullptr ? body->GetFlags() : 0u;
}

void StandardVehicle::SetDynamicsOption(int32_t option)
{
    m_dynamicsOption = option;
}

namespace
{
/// The limit slot each SetLimit index keeps its value in.
constexpr int32_t kLimitSlotOfIndex[] = {0, 1, 3, 2, 4};
} // namespace

// Indices 2 and 3 trade places in the store: index 2 writes slot 3. Negative values are kept as 0,
// and GetLimitOf reads through the same table, so callers see their own numbering.
void StandardVehicle::SetLimit(int32_t index, float value)
{
    if (index < 0 || index >= kLimitCount)
        return;
    m_limits[kLimitSlotOfIndex[index]] = value < 0.0f ? 0.0f : value;
}

float StandardVehicle::GetLimitOf(int32_t index) const
{
    return index >= 0 && index < kLimitCount ? m_limits[kLimitSlotOfIndex[index]] : 0.0f;
}

void StandardVehicle::SetOccupantAtWheel(CharacterInterface* character, int32_t value)
{
    m_occupantAtWheel = character;
    m_occupantByte = static_cast<uint8_t>(value);
    // Someone taking the wheel switches the lights on at once; a null character leaves the lights
    // as they are.
    if (character != nullptr)
    {
        m_lightsOff = 0;
        UpdateSwitchedNodes(false);
    }
}

bool StandardVehicle::IsTyreFlat(int32_t wheel) const
{
    return wheel >= 0 && wheel < kWheelCount && m_wheels[wheel].m_tyreFlat != 0;
}

bool StandardVehicle::IsWheelLost(int32_t wheel) const
{
    return wheel >= 0 && wheel < kWheelCount && m_wheels[wheel].m_wheelLost != 0;
}

Vector4 StandardVehicle::GetWheelCentre(int32_t wheel) const
{
    if (m_definition == nullptr || wheel < 0 || wheel >= kWheelCount)
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    return m_definition->GetWheelCentre(wheel, m_handling);
}

// Drops straight down from the wheel centre by the special radius: a centre at height 0.35 with a
// radius of 0.2 gives 0.15.
Vector4 StandardVehicle::GetRimContactPoint(int32_t wheel) const
{
    if (m_definition == nullptr || wheel < 0 || wheel >= kWheelCount)
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    return GetWheelCentre(wheel).Subtract(Vector4{0.0f, m_definition->GetSpecialRadius(), 0.0f, 0.0f});
}

Vector4 StandardVehicle::GetWheelContactPoint(int32_t wheel) const
{
    if (m_definition == nullptr || wheel < 0 || wheel >= kWheelCount)
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // On a flat tyre the wheel stands on its rim, so the contact point moves up to the rim's.
    if (IsTyreFlat(wheel))
        return GetRimContactPoint(wheel);
    return m_definition->GetWheelContactPoint(wheel, m_handling);
}

// --- Passengers -------------------------------------------------------------------------------

bool StandardVehicle::AddPassenger(CharacterInterface* character, int32_t seat)
{
    // The first m_passengerCount entries are the ones in use, without gaps. A full vehicle, a null
    // character or one already aboard is refused; the seat number itself is not checked for a
    // clash.
    if (character == nullptr || m_passengerCount >= kPassengerCount)
        return false;
    for (int32_t i = 0; i < m_passengerCount; ++i)
    {
        if (m_passengers[i].m_character == character)
            return false;
    }
    m_passengers[m_passengerCount++] = Passenger{character, seat};
    return true;
}

bool StandardVehicle::RemovePassenger(CharacterInterface* character)
{
    for (int32_t i = 0; i < m_passengerCount; ++i)
    {
        if (m_passengers[i].m_character == character)
        {
            // The last passenger fills the gap, so the order is not kept: removing A from A, B, C
            // leaves C, B. When the last one leaves, the entry is copied onto itself and then
            // cleared.
            m_passengers[i] = m_passengers[--m_passengerCount];
            m_passengers[m_passengerCount] = Passenger{};
            return true;
        }
    }
    return false;
}

int32_t StandardVehicle::GetPassengers(std::span<CharacterInterface*> out, int32_t max) const
{
    // Copies no more than the span and max allow, but returns the full number aboard: with 3
    // passengers and a max of 2, two are written and 3 is returned. A negative max copies none.
    const int32_t count = std::min({m_passengerCount, std::max(max, 0), static_cast<int32_t>(out.size())});
    for (int32_t i = 0; i < count; ++i)
        out[i] = m_passengers[i].m_character;
    return m_passengerCount;
}

// --- Pool objects -------------------------------------------------------------------------------

bool StandardVehicle::AcquireParts()
{
    // Borrowed on first need. Callers have to check the result, as there may be no lender or it
    // may have no set to give. The glass marks and paint variant are put on a newly taken set
    // only.
    if (m_parts == nullptr && m_vehicleSystem != nullptr)
    {
        m_parts = m_vehicleSystem->TakeParts(this);
        MarkGlassParts();
        ApplyPaintVariant();
    }
    return m_parts != nullptr;
}

bool StandardVehicle::AcquireNodePoses()
{
    if (m_nodePoses == nullptr && m_vehicleSystem != nullptr)
        m_nodePoses = m_vehicleSystem->TakeNodePoses(this);
    return m_nodePoses != nullptr;
}

bool StandardVehicle::AcquireDoorSwings()
{
    if (m_doorSwings == nullptr && m_vehicleSystem != nullptr)
        m_doorSwings = m_vehicleSystem->TakeDoorSwings(this);
    return m_doorSwings != nullptr;
}

// False means there was nothing to give back. The pieces are released before the set is returned,
// because they are reached through it.
bool StandardVehicle::ReleasePartSet()
{
    if (m_parts == nullptr)
        return false;
    // A hanging piece leaves its hinge (and gives its hold back) before it leaves the world.
    for (int32_t part = 0; part < VehiclePartSet::kPartCount; ++part)
    {
        if (m_parts->m_parts[part].IsHanging())
            LeaveHinge(m_parts->m_parts[part]);
        ReleasePartPiece(part);
    }
    if (m_vehicleSystem != nullptr)
        m_vehicleSystem->ReturnParts(m_parts);
    m_parts = nullptr;
    return true;
}

bool StandardVehicle::ReleaseDeformation()
{
    if (m_nodePoses == nullptr)
        return false;
    if (m_vehicleSystem != nullptr)
        m_vehicleSystem->ReturnNodePoses(m_nodePoses);
    m_nodePoses = nullptr;
    return true;
}

bool StandardVehicle::ReleaseDoorSwings()
{
    if (m_doorSwings == nullptr)
        return false;
    if (m_vehicleSystem != nullptr)
        m_vehicleSystem->ReturnDoorSwings(m_doorSwings);
    m_doorSwings = nullptr;
    return true;
}

// --- Physics state and the motion interfaces ---------------------------------------------------------

bool StandardVehicle::SetPhysicsState(int32_t state)
{
    // A state outside the known range is stored without asking the dynamics. When the dynamics
    // refuse a known one, the old mode stays and the caller gets false.
    const bool known = state >= EPhysicsState_Simulated && state <= EPhysicsState_Held;
    if (known && m_dynamics != nullptr && !ChangeVehiclePhysicsState(*m_dynamics, m_physicsMode, state))
        return false;
    m_physicsMode = state;
    return true;
}

RecordLayout StandardVehicle::GetLayout() const
{
    return m_dynamics != nullptr ? m_dynamics->GetLayout() : RecordLayout{};
}

void StandardVehicle::Write(DynamicsMotionSnapshot& out) const
{
    if (m_dynamics != nullptr)
        m_dynamics->Write(out);
}

void StandardVehicle::Read(const DynamicsMotionSnapshot& a, const DynamicsMotionSnapshot* b, float fraction)
{
    if (m_dynamics != nullptr)
        m_dynamics->Read(a, b, fraction);
}

int32_t StandardVehicle::SetHandlingOverride(int32_t mode)
{
    return SelectVehicleHandling(m_dynamics, mode);
}

void StandardVehicle::ApplySetup(const VehicleSetupRecord& record)
{
    if (m_dynamics == nullptr)
        return;
    m_dynamics->ApplySetup(record);
    const uint32_t switches = record.GetFlags();
    // With neither switch the values are refreshed twice, so the previous drive values also come
    // from the new setup. kSwitch80 leaves out the second refresh and kSwitch100 both.
    if ((switches & VehicleSetupRecord::kSwitch100) == 0)
    {
        RefreshAfterPhysics();
        if ((switches & VehicleSetupRecord::kSwitch80) == 0)
            RefreshAfterPhysics();
    }
}

void StandardVehicle::ApplyImpulse(const Vector4& linear, const Vector4& angular)
{
    if (PhysicsBody* body = MainBody())
        body->ApplyImpulse(&linear, &angular);
}

void StandardVehicle::ApplyImpulseAtPoint(const Vector4& impulse, const Vector4& point)
{
    // The point comes in world space and the body wants the offset from its position: a body at x
    // = 10 hit at x = 11 gets an arm of 1.
    if (PhysicsBody* body = MainBody())
        body->ApplyImpulseAtPoint(impulse, point.Subtract(body->GetPosition()));
}

// --- PositionedObject -------------------------------------------------------------------------------

void StandardVehicle::GetPosition(Vector4& out) const
{
    if (m_dynamics == nullptr)
    {
        out = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    m_dynamics->GetPosition(out);
}

void StandardVehicle::GetMatrix(Matrix44& out) const
{
    if (m_dynamics == nullptr)
    {
        out = Matrix44::Identity();
        return;
    }
    m_dynamics->GetMatrix(out);
}

float StandardVehicle::GetHeading() const
{
    return m_dynamics != nullptr ? m_dynamics->GetHeading() : 0.0f;
}

float StandardVehicle::GetSpeed() const
{
    return m_dynamics != nullptr ? m_dynamics->GetForwardSpeed() : 0.0f;
}

void StandardVehicle::GetVelocity(Vector4& out) const
{
    if (m_dynamics == nullptr)
    {
        out = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    m_dynamics->GetVelocity(out);
}

float StandardVehicle::GetTopSpeed() const
{
    return VehicleTopSpeed(m_handling);
}

float StandardVehicle::GetAuxValue() const
{
    return m_definition != nullptr ? m_definition->GetBoundingRadius() : 0.0f;
}

float StandardVehicle::GetWidth() const
{
    // The definition's box has width along x, height along y and length along z; GetDimensions
    // returns them in that axis order.
    return m_definition != nullptr ? m_definition->GetBoxSize().x : 0.0f;
}

float StandardVehicle::GetLength() const
{
    return m_definition != nullptr ? m_definition->GetBoxSize().z : 0.0f;
}

float StandardVehicle::GetHeight() const
{
    return m_definition != nullptr ? m_definition->GetBoxSize().y : 0.0f;
}

Vector4 StandardVehicle::GetDimensions() const
{
    return Vector4{GetWidth(), GetHeight(), GetLength(), 0.0f};
}

float StandardVehicle::GetDefinitionHeight() const
{
    return m_definition != nullptr ? m_definition->GetDefinitionHeight() : 0.0f;
}

// --- Operations whose behaviour comes with the damage, part, lamp and hitch code ------------------

void StandardVehicle::HandleMessage(VehicleMessage& message)
{
    // The door and state handlers go first, and a message one of them takes does not reach the
    // switch below. Queries are answered by writing word 1 of the message itself, and unknown
    // kinds pass without effect.
    if (HandleDoorMessage(message) || HandleStateMessage(message))
        return;
    switch (message.m_kind)
    {
    case 27:
        m_damage = message.GetFloat(1);
        break;
    case 37:
        message.SetWord(1, m_controlAux > 0.0f ? 1u : 0u);
        break;
    case 39:
        m_bulletproofGlass = 1;
        break;
    case 40:
        m_bulletproofGlass = 0;
        break;
    case EVehicleHitchMessage_CanBeTowed:
        message.SetWord(1, m_definition != nullptr && m_definition->GetHitchLocator().m_found != 0 ? 1u : 0u);
        break;
    case EVehicleHitchMessage_ClearDelay:
        m_hitchDelay = 0.0f;
        break;
    case 43:
        m_physicsAllowed = 0;
        break;
    case 44:
        m_physicsAllowed = 1;
        break;
    case kMessageBurnOutQuietly:
        m_burnsOutQuietly = 1;
        break;
    case 58:
        m_drawFlagSwitch = 1;
        break;
    case 59:
        m_drawFlagSwitch = 0;
        break;
    default:
        break;
    }
}

// The first match wins: wrecked gives 3, sunk 1, full damage 2 and anything else 0. A sunk vehicle
// with a damage of 1.2 therefore reports 1.
int32_t StandardVehicle::GetCondition()
{
    if (m_wrecked != 0)
        return 3;
    if (m_dynamics != nullptr && m_dynamics->IsSunk())
        return 1;
    return GetDamage() >= 1.0f ? 2 : 0;
}

bool StandardVehicle::IsWrecked()
{
    return m_wrecked != 0;
}

bool StandardVehicle::IsDisabled()
{
    return IsWrecked() || (m_dynamics != nullptr && m_dynamics->IsSunk());
}

void StandardVehicle::SetDriveScale(float scale)
{
    if (m_dynamics != nullptr)
        m_dynamics->SetDriveScale(scale);
}

void StandardVehicle::SetGripScale(float scale)
{
    if (m_dynamics != nullptr)
        m_dynamics->SetGripScale(scale);
}

void StandardVehicle::SetAiMode(int32_t mode)
{
    m_aiMode = mode;
    if (m_dynamics != nullptr)
        m_dynamics->OnEvent(mode);
}

void StandardVehicle::RestartHitchDelay()
{
    // Only a delay that is still running is set back to its full length; one that has run out
    // stays at 0.
    if (m_hitchDelay > 0.0f)
        m_hitchDelay = kRehitchDelay;
}

bool StandardVehicle::CanBeHitched()
{
    return !IsDisabled() && !IsHitched() && m_definition != nullptr && m_definition->GetHitchLocator().m_found != 0 &&
           m_hitchDelay == 0.0f;
}

void StandardVehicle::OnHitched(VehicleBody* tower)
{
    // Stored before the empty record goes through ApplyControlRecord, which treats a hitched
    // vehicle's controls differently.
    m_tower = tower;
    PlayHitchCue(m_self != nullptr ? *m_self : *this);
    ApplyControlRecord(VehicleControlRecord{});
}

void StandardVehicle::OnUnhitched()
{
    // Cleared before the parking record is applied, as ApplyControlRecord takes the handbrake away
    // from a hitched vehicle. The delay keeps the tower from coupling again at once.
    m_tower = nullptr;
    m_hitchDelay = kRehitchDelay;
    PlayUnhitchCue(m_self != nullptr ? *m_self : *this);
    VehicleControlRecord parked{};
    parked.m_handbrake = 1;
    ApplyControlRecord(parked);
}

Vector4 StandardVehicle::GetHitchPoint() const
{
    return m_definition != nullptr ? m_definition->GetHitchLocator().m_position : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

namespace
{
void* ConstructStandardVehicle(void* element)
{
    // Cast to the base before it becomes a void pointer: the base may lie at another address than
    // the whole object, and a void pointer can only be turned back into the type it was made from.
    return static_cast<VehicleBody*>(new (element) StandardVehicle());
}
} // namespace

// Registers the type during static initialisation in two ways: as a pooled type whose elements
// have the full size of StandardVehicle, and with a creator on the heap.
static const StaticRegistration s_registration{[] {
    VehiclePoolSet::RegisterPooledType(EVehicleObjectType_StandardVehicle, VehiclePoolSet::EPool_StandardBodies,
                                       sizeof(StandardVehicle), &ConstructStandardVehicle);
    RegisterObjectType(&CreateOnHeap<StandardVehicle, VehicleBody>, EVehicleObjectType_StandardVehicle);
}};
