/*
 * Puts a camera mode over the current camera, optionally with its own zoom and game speed, and
 * undoes it all afterwards. OnStart chooses the mode by camera type and passes it to Install,
 * OnUpdate counts ticks until the duration is used up, and OnStop calls Restore. The flags
 * m_ownsMode, m_changedView and m_overlaysHidden record what was really changed, so Restore
 * reverses just that. Whoever adds a change to the view must record it in the same way.
 */
#include "missions/nodes/world/CameraSelectNode.h"

#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/ChaseCamera.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/graph/NodeClassRegistration.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "control/camera/modes/MountedGunCamera.h"
#include "control/camera/modes/ScriptedCameras.h"
#include "missions/actors/VehicleInstance.h"
#include "core/app/timing/GameSpeed.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/StaticRegistration.h"
#include "missions/entities/LookAtPointInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/nodes/world/WorldNodeSupport.h"
#include "world/seams/PresentationSeams.h"

namespace
{
// Turns the times given in seconds into the tick counts that OnUpdate and the blend use.
constexpr float kStepsPerSecond = 120.0f;

/// The vehicle camera anchor of each "Vehicle Position" 1-8.
constexpr int32_t kVehicleAnchors[] = {23, 22, 17, 19, 18, 16, 20, 21};

void SetGameSpeed(float speed)
{
    // A speed the game speed refuses (not finite) leaves the speed as it was.
    [[maybe_unused]] const bool accepted = GameSpeed::Get().SetTimeScale(speed);
}
} // namespace

// Covers a node destroyed without OnStop. After a normal stop this does nothing, because Restore
// clears its own records.
CameraSelectNode::~CameraSelectNode()
{
    Restore();
}

void CameraSelectNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_cameraType = ReadEnum(reader, "Camera Type", -1);
    m_target = ReadActor(reader, "Target");
    m_vehiclePosition = ReadEnum(reader, "Vehicle Position", 0);
    // The cast drops the fraction: 2.5 seconds become 300 ticks, and 0.01 seconds become 1 tick
    // (1.2 cut down).
    m_blendTicks = int32_t(ReadScalar(reader, "Blend From Time", 0.0f) * kStepsPerSecond);
    m_durationTicks = int32_t(ReadScalar(reader, "Duration", 0.0f) * kStepsPerSecond);
    const float speed = ReadScalar(reader, "Speed", 1.0f);
    // Zero, negative and NaN speeds all fail the comparison and fall back to normal speed; the
    // zoom below follows the same rule.
    m_speed = speed > 0.0f ? speed : 1.0f;
    const float zoom = ReadScalar(reader, "Zoom", 1.0f);
    m_zoom = zoom > 0.0f ? zoom : 1.0f;
    m_motionBlur = ReadScalar(reader, "Motion Blur", 0.0f);
}

void CameraSelectNode::Install(CameraMode* mode)
{
    // A negative blend is raised to 0 before the unsigned cast, which would otherwise turn it into
    // a huge tick count.
    if (Camera* const camera = GetCurrentCamera())
        camera->SetOverrideMode(mode, uint32_t(m_blendTicks > 0 ? m_blendTicks : 0));
    // Recorded even when there is no current camera, so that Restore still deletes an owned mode
    // or deactivates the look-at point.
    m_installed = mode;
}

void CameraSelectNode::SetViewAndSpeed(float zoom, float speed)
{
    if (Camera* const camera = GetCurrentCamera())
        camera->SetViewScale(zoom);
    SetGameSpeed(speed);
}

void CameraSelectNode::Restore()
{
    if (m_installed != nullptr)
    {
        // The camera must let go of the mode before it is deleted or its target deactivated;
        // otherwise it would still hold a mode that is gone.
        if (Camera* const camera = GetCurrentCamera())
            camera->SetOverrideMode(nullptr, 0);
        // A mode created by this node is deleted. One borrowed from a look-at point belongs to
        // that actor, so the Activate made in OnStart is undone instead.
        if (m_ownsMode)
            DeleteObject(m_installed);
        else if (m_target != nullptr)
            m_target->Deactivate();
        m_installed = nullptr;
        m_ownsMode = false;
    }
    if (m_overlaysHidden)
    {
        if (auto* const overlays = GetService<OverlayManager>(EService_OverlayManager))
        {
            overlays->ChangeVisibility(true);
            overlays->ChangeHudScreenVisibility(true);
        }
        m_overlaysHidden = false;
    }
    if (m_changedView)
    {
        SetViewAndSpeed(1.0f, 1.0f);
        m_changedView = false;
    }
}

void CameraSelectNode::InstallChase()
{
    const bool isCharacter = m_target != nullptr && m_target->GetTypeId() == EEntityTypeId_Character;
    CharacterActor* const actor = isCharacter ? static_cast<CharacterInstance*>(m_target)->GetActor() : nullptr;
    CharacterInterface* const character = actor != nullptr ? actor->GetCharacter() : nullptr;
    // The chase needs a character that is in a vehicle right now. Without one nothing is installed
    // and the overlays stay visible.
    if (character == nullptr || character->GetCurrentVehicle() == nullptr)
        return;
    auto* const chase = CreateCameraModeAs<ChaseCamera>(ECameraModeType_Chase);
    if (chase == nullptr)
        return;
    chase->Attach(character, 0, 0.0f);
    chase->WatchForRemoval();
    Install(chase);
    // Install leaves ownership alone, so each path that creates its mode must set this itself or
    // Restore would take the mode for a borrowed one.
    m_ownsMode = true;
    if (auto* const overlays = GetService<OverlayManager>(EService_OverlayManager))
    {
        overlays->ChangeVisibility(false);
        overlays->ChangeHudScreenVisibility(false);
        // Set only when the overlays were really hidden, so Restore never shows overlays this node
        // did not hide.
        m_overlaysHidden = true;
    }
}

int32_t CameraSelectNode::VehicleAnchorOf(int32_t vehiclePosition)
{
    // Positions start at 1 and the table at 0: position 1 gives anchor 23 and position 4 gives 19,
    // while 0 and 9 give -1, which InstallVehicleCamera refuses.
    return vehiclePosition >= 1 && vehiclePosition <= 8 ? kVehicleAnchors[vehiclePosition - 1] : -1;
}

VehicleBody* CameraSelectNode::TargetVehicle() const
{
    if (m_target == nullptr)
        return nullptr;
    // A vehicle target is used directly; a character target stands for the vehicle it is in at
    // this moment, or null.
    if (m_target->GetTypeId() == EEntityTypeId_Vehicle)
        return static_cast<VehicleInstance*>(m_target)->GetVehicle();
    if (m_target->GetTypeId() == EEntityTypeId_Character)
    {
        CharacterActor* const actor = static_cast<CharacterInstance*>(m_target)->GetActor();
        CharacterInterface* const character = actor != nullptr ? actor->GetCharacter() : nullptr;
        return character != nullptr ? character->GetCurrentVehicle() : nullptr;
    }
    return nullptr;
}

void CameraSelectNode::InstallVehicleCamera()
{
    const int32_t anchor = VehicleAnchorOf(m_vehiclePosition);
    VehicleBody* const vehicle = TargetVehicle();
    if (anchor < 0 || vehicle == nullptr)
        return;
    auto* const camera = CreateCameraModeAs<AttachedCamera>(ECameraModeType_Attached);
    if (camera == nullptr)
        return;
    camera->AttachWithMatrix(vehicle, AttachedCamera::AnchorMatrix(*vehicle, anchor));
    camera->WatchForRemoval();
    Install(camera);
    m_ownsMode = true;
}

void CameraSelectNode::OnStart(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // A node that is already registered keeps its running camera and tick count; starting again
    // would install a second mode over the first.
    if (IsRegistered())
        return;
    m_ticks = 0;
    switch (m_cameraType)
    {
    case ECameraType_LookAtPoint:
        if (m_target != nullptr && m_target->GetTypeId() == EEntityTypeId_LookAtPoint && m_target->Activate())
        {
            if (CameraMode* const mode = static_cast<LookAtPointInstance*>(m_target)->GetCameraMode())
                Install(mode);
        }
        break;
    case ECameraType_Vehicle:
        InstallVehicleCamera();
        break;
    case ECameraType_Chase:
        InstallChase();
        // Returning here skips the zoom and speed change below, so a chase keeps the current
        // values.
        return;
    case ECameraType_Player:
        if (Camera* const camera = GetCurrentCamera())
            camera->SetOverrideMode(nullptr, 0);
        // Resets the view at once and leaves m_changedView unset, as there is nothing to put back
        // at the stop.
        SetViewAndSpeed(1.0f, 1.0f);
        return;
    case ECameraType_MountedGun:
        if (auto* const mode = CreateCameraModeAs<MountedGunCamera>(kMountedGunModeType))
        {
            if (mode->Start())
            {
                Install(mode);
                m_ownsMode = true;
            }
            else
                DeleteObject(mode);
        }
        break;
    default:
        return;
    }
    SetViewAndSpeed(m_zoom, m_speed);
    m_changedView = true;
}

int32_t CameraSelectNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // The mounted gun never counts ticks, so its "Duration" has no effect and the node runs until
    // it is stopped from outside.
    if (m_cameraType == ECameraType_MountedGun)
        return 1;
    // The tick is counted before the test: a duration of 300 ends on the 300th update, and one of
    // 0 on the first.
    if (++m_ticks >= m_durationTicks)
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
    }
    return 1;
}

void CameraSelectNode::OnStop()
{
    Restore();
}

static const StaticRegistration s_registration{
    [] { RegisterNodeClass<CameraSelectNode, EObjectPool_MissionNodesA>(); }};
