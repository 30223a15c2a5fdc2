/*
 * Applies one-shot effects to whatever camera is current when the node starts. Properties are
 * brought into range or given defaults while loading, so the start code uses them unchecked.
 * Without a camera the effect is skipped, yet the node still succeeds, so a mission never stalls
 * on it.
 */
#include "missions/nodes/presentation/CameraNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "world/EntityInstance.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>

namespace
{
constexpr float kLowestBlur = -0.01f;
constexpr uint32_t kWatchOptionBits = (1u << 0) | (1u << 2) | (1u << 3);
} // namespace

void MotionBlurNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_blur = kDefaultBlur;
    m_fieldOfViewAdjustment = 0.0f;
    reader.BindScalar("Blur", m_blur);
    reader.BindScalar("Field of View Adjustment", m_fieldOfViewAdjustment);
    // A blur out of range is replaced, not clamped: 1.5 becomes 0.6. The negated test also catches
    // NaN, which fails every comparison.
    if (!(m_blur >= kLowestBlur && m_blur <= 1.0f))
        m_blur = kDefaultBlur;
    // This one is clamped instead: 1.5 becomes 1, while negative values and NaN become 0.
    m_fieldOfViewAdjustment = m_fieldOfViewAdjustment >= 0.0f ? std::min(m_fieldOfViewAdjustment, 1.0f) : 0.0f;
    uint32_t flags = 0;
    reader.BindFlags("Flags", flags);
    // Only bits 0, 2 and 3 survive: 15 is stored as 13.
    m_watchFlags = flags & kWatchOptionBits;
}

void MotionBlurNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (Camera* const camera = GetCurrentCamera())
    {
        // The values go in before the blur is switched on, so it does not start with older ones.
        camera->SetMotionBlur(m_blur, m_fieldOfViewAdjustment);
        camera->SetMotionBlurEnabled(true);
    }
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

void ScreenShakeNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_prop = nullptr;
    m_strength = 0.0f;
    m_duration = 0.0f;
    m_hasProp = reader.BindActorOrNone("Prop", m_prop) && m_prop != nullptr;
    reader.BindScalar("Strength", m_strength);
    reader.BindScalar("Duration", m_duration);
}

void ScreenShakeNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (Camera* const camera = GetCurrentCamera())
    {
        // An actor need not offer a position; the shake then starts without an origin, just as it
        // does without a prop.
        auto* const locatable =
            m_hasProp ? static_cast<LocatableInterface*>(m_prop->QueryInterface(EInterfaceKind_Locatable)) : nullptr;
        if (locatable != nullptr)
        {
            const Vector4 position = locatable->GetPosition();
            camera->StartBlastShake(&position, m_strength, m_duration, true);
        }
        else
            camera->StartBlastShake(nullptr, m_strength, m_duration, true);
    }
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<MotionBlurNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<ScreenShakeNode, EObjectPool_MissionNodesA>();
}};
