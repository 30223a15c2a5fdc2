/*
 * Turns a placement and two optional references into one of three camera modes. Create only
 * records the references; Activate builds the mode through MakeMode and holds it until Deactivate
 * or the destructor deletes it. A pointer taken from GetCameraMode is therefore good for one
 * activation at most.
 */
#include "missions/entities/LookAtPointInstance.h"

#include "control/camera/modes/ScriptedCameras.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/PositionedObject.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"

namespace
{
constexpr float kZoom = 1.0f;
constexpr float kEffect = 1.0f;
constexpr float kGameSpeed = 1.0f;
constexpr int32_t kRetargetPeriod = 1;
} // namespace

LookAtPointInstance::~LookAtPointInstance()
{
    Deactivate();
}

EntityInstance* LookAtPointInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                            uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    m_matrix = ReadPlacement(block);
    block.BindActorOrNone("Attach To", m_attached);
    block.BindActorOrNone("Look At", m_lookAt);
    return this;
}

// "Attach To" outranks "Look At". With both set, the camera rides on the first and looks at the
// second, and just the placement's translation row is passed on, so its rotation has no say.
CameraMode* LookAtPointInstance::MakeMode()
{
    const PositionedObject* const target = m_lookAt != nullptr ? QueryPositioned(*m_lookAt) : nullptr;
    if (m_attached != nullptr)
    {
        auto* const mode = static_cast<AttachedCamera*>(CreateObjectOfType<CameraMode>(ECameraModeType_Attached));
        const PositionedObject* const carrier = QueryPositioned(*m_attached);
        if (mode != nullptr && m_lookAt != nullptr)
            mode->AttachLooking(carrier, m_matrix.m_rows[3], target);
        else if (mode != nullptr)
            mode->AttachWithMatrix(carrier, m_matrix);
        // Recorded even when the creation above gave null: the type tells which case was chosen,
        // not that a mode exists.
        m_modeType = ECameraModeType_Attached;
        return mode;
    }
    if (m_lookAt != nullptr)
    {
        auto* const mode = static_cast<TrackingCamera*>(CreateObjectOfType<CameraMode>(ECameraModeType_Tracking));
        ActorCharacterSource* const source = QueryCharacterActor(*m_lookAt);
        const CharacterInterface* const character = source != nullptr ? source->GetCharacter() : nullptr;
        if (mode != nullptr)
        {
            // The added height depends on the target: 1.8 above its position when it yields a
            // character, 0 otherwise.
            mode->Setup(m_matrix.m_rows[3], target, kZoom, kEffect, kGameSpeed,
                        character != nullptr ? kCharacterEyeHeight : 0.0f, nullptr, 0, kRetargetPeriod);
            if (character != nullptr)
                mode->SetCharacterTarget(character);
        }
        m_modeType = ECameraModeType_Tracking;
        return mode;
    }
    auto* const mode = static_cast<FixedCamera*>(CreateObjectOfType<CameraMode>(ECameraModeType_Fixed));
    if (mode != nullptr)
        mode->Setup(m_matrix, 1.0f, 1.0f, 1.0f);
    m_modeType = ECameraModeType_Fixed;
    return mode;
}

bool LookAtPointInstance::Activate()
{
    if (m_active)
        return true;
    m_mode = MakeMode();
    // Set even when MakeMode gave null, so the attempt is not repeated until Deactivate clears it.
    m_active = true;
    return true;
}

void LookAtPointInstance::Deactivate()
{
    // Lets the destructor run this after an earlier Deactivate without deleting twice.
    if (!m_active)
        return;
    DeleteObject(m_mode);
    m_mode = nullptr;
    m_active = false;
}

static const StaticRegistration s_registration{[] { RegisterEntityClass<LookAtPointInstance, EEntityPool_Small>(); }};
