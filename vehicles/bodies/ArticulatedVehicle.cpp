/*
 * Drives a tractor and its trailer from one control record. Each update records the raw input,
 * gives the wrapped vehicle a copy with its drive adjusted for the trailer, hands the trailer a
 * reduced record and, last of all, unhitches if asked. The hitch point is taken from the model
 * once the wrapped vehicle is initialised, and hitch messages let others identify the tractor and
 * find its trailer.
 */
#include "vehicles/bodies/ArticulatedVehicle.h"

#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelResource.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/bodies/ControlRecorder.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/bodies/VehicleHitchMessages.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <new>

namespace
{
/// The tractor's handling value that scales its drive while it pulls a trailer.
constexpr int32_t kPullingDriveValue = 270;
/// The trailer definition's switch that lets a second drive value pass to it.
constexpr int32_t kTrailerSecondDriveSwitch = 220;
constexpr VehicleClass kTrailerClass = 6;
} // namespace

void ArticulatedVehicle::OnWrappedInitialised()
{
    // This origin stays in use when there is no definition or no hitch locator.
    m_hitchPoint = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    if (const VehicleDefinition* definition = GetDefinition())
    {
        ModelLocatorQuery locator;
        if (definition->GetNthNodeFrame(EVehicleNodeKind_Locator, kHitchNodeId, locator, 0))
            m_hitchPoint = locator.m_position;
    }
}

void ArticulatedVehicle::ApplyControls(const VehicleControlRecord& record)
{
    VehicleBody* const wrapped = GetWrapped();
    if (wrapped == nullptr)
        return;
    if (ControlRecorder* recorder = wrapped->GetControlRecorder(); recorder != nullptr && recorder->IsRecording())
        recorder->Record(record);

    VehicleControlRecord l = record;
    VehicleBody* const trailer = GetCoupling().GetTowed();
    if (trailer != nullptr)
        trailer->ReservedB(0);

    // Decides what the burn-out input means. It stays true with no trailer or when the trailer's
    // switch 220 is on, and the input then asks for a release; otherwise the input is passed to
    // the trailer.
    bool u = true;
    if (trailer != nullptr)
    {
        const VehicleDefinition* const definition = trailer->GetDefinition();
        if (definition == nullptr || !definition->GetSwitch(kTrailerSecondDriveSwitch))
            u = false;
    }
    bool releaseRequested = false;
    if (u)
    {
        releaseRequested = l.m_burnOut > 0.0f;
        l.m_burnOut = 0.0f;
    }

    VehicleControlRecord m = l;
    m.m_burnOut = 0.0f;
    if (trailer != nullptr)
    {
        const VehicleDynamics* const trailerDynamics = trailer->GetDynamics();
        const PhysicsBody* const trailerBody = trailerDynamics != nullptr ? trailerDynamics->GetPhysicsBody() : nullptr;
        const float presetMass = VehicleDefinition::GetClassPreset(kTrailerClass).GetFloat(0);
        const HandlingBlock* const handling = wrapped->GetHandling();
        // Scales drive with the trailer's mass relative to the class preset: with a mass of 12000,
        // a preset of 8000 and a handling value of 1.5, drive is multiplied by 2.25. The check on
        // the preset prevents a division by zero.
        if (trailerBody != nullptr && presetMass != 0.0f && handling != nullptr)
            m.m_drive *= trailerBody->GetMass() / presetMass * handling->GetFloat(kPullingDriveValue);
    }
    wrapped->ApplyControlRecord(m);

    if (trailer != nullptr)
    {
        VehicleControlRecord t{};
        t.m_handbrake = l.m_handbrake;
        if (l.m_drive < 0.0f)
        {
            Vector4 velocity;
            wrapped->GetVelocity(velocity);
            Matrix44 trailerMatrix;
            trailer->GetMatrix(trailerMatrix);
            // Negative drive reaches the trailer, unscaled, only while the tractor moves along the
            // positive direction of the trailer's third matrix row.
            if (velocity.Dot3(trailerMatrix.m_rows[2]) > 0.0f)
                t.m_drive = l.m_drive;
        }
        if (!u)
            t.m_burnOut = l.m_burnOut;
        t.m_steer = l.m_steer;
        trailer->ApplyTowedControls(t);
    }

    // Unhitching comes after both vehicles have had their controls, since the trailer pointer was
    // fetched at the start.
    if ((record.m_action != 0 && IsHitched()) || releaseRequested)
        Unhitch();
}

void ArticulatedVehicle::HandleMessage(VehicleMessage& message)
{
    switch (message.m_kind)
    {
    case EVehicleHitchMessage_IsTractor:
        message.SetWord(1, 1);
        return;
    case EVehicleHitchMessage_Partner:
        SetMessageVehicle(message, GetCoupling().GetTowed());
        return;
    default:
        TowingVehicleBody::HandleMessage(message);
        return;
    }
}

namespace
{
void* ConstructArticulatedVehicle(void* element)
{
    // Converting to the base before the implicit void* ensures the caller receives a VehicleBody
    // address.
    return static_cast<VehicleBody*>(new (element) ArticulatedVehicle());
}
} // namespace

static const StaticRegistration s_registration{[] {
    VehiclePoolSet::RegisterPooledType(EVehicleObjectType_SpecialBody326, VehiclePoolSet::EPool_SpecialBodies,
                                       sizeof(ArticulatedVehicle), &ConstructArticulatedVehicle);
    RegisterObjectType(&CreateOnHeap<ArticulatedVehicle, VehicleBody>, EVehicleObjectType_SpecialBody326);
}};
