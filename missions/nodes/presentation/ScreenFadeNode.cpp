/*
 * Turns a node's properties into a full-screen fade and keeps the node running for the fade's
 * length. ReadProperties works out the start and end colours, OnStart passes them to the camera
 * effect manager as a ScreenFadeEffect, and OnUpdate only counts the time down, so the colour
 * moves in the effect and not here. A file-wide counter goes up in OnStart and down in OnStop, and
 * MissionScreenFades gives the camera access to it.
 */
#include "missions/nodes/presentation/ScreenFadeNode.h"

#include "control/camera/CameraEffectManager.h"
#include "control/camera/MissionScreenFades.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/presentation/ScreenFadeEffect.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
int32_t s_fadesInProgress = 0;

/// The running fades as the camera asks for them.
class FadeNodeCount final : public MissionScreenFades
{
public:
    int32_t GetRunningCount() const override { return s_fadesInProgress; }
};
const FadeNodeCount s_fadeNodeCount;
/// What is left of the duration after its last step, summed in floats, stays below this.
constexpr float kStepTolerance = 1.0e-4f;
} // namespace

int32_t ScreenFadeNode::GetFadesInProgress()
{
    return s_fadesInProgress;
}

void ScreenFadeNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    int32_t direction = EDirection_Out;
    reader.BindEnum("Direction", direction);
    m_duration = 0.0f;
    reader.BindScalar("Duration", m_duration);
    float colour[3] = {0.0f, 0.0f, 0.0f};
    uint8_t bytes[16] = {};
    if (reader.BindFPoint3("Colour", bytes))
        std::memcpy(colour, bytes, sizeof colour);
    uint32_t flags = 0;
    reader.BindFlags("Flags", flags);
    m_sound = (flags & kSoundFlag) != 0;
    // Anything but EDirection_In rises. With colour (1, 0, 0) a rising fade runs from (0, 0, 0, 0)
    // to (1, 0, 0, 1), and a falling one starts at (1, 0, 0, 1).
    m_rising = direction != EDirection_In;
    const float full[4] = {colour[0], colour[1], colour[2], 1.0f};
    std::copy(std::begin(full), std::end(full), m_end);
    if (m_rising)
        std::fill(std::begin(m_start), std::end(m_start), 0.0f);
    else
        std::copy(std::begin(full), std::end(full), m_start);
}

void ScreenFadeNode::OnStart(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (IsRegistered())
        return;
    // The effect's step divides by the duration, so zero or less is raised to kLeastDuration.
    const float duration = m_duration > 0.0f ? m_duration : kLeastDuration;
    m_remaining = duration;
    // m_counted ties this increment to one decrement in OnStop, so a repeated start or stop cannot
    // shift the shared count.
    if (!m_counted)
    {
        ++s_fadesInProgress;
        m_counted = true;
    }
    const bool atEnd = duration < kShortestFade;
    const ScreenFadeEffect effect(atEnd ? m_end : m_start, m_end, duration, m_rising, m_sound);
    if (auto* const effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
        (void)effects->AddEffect(effect, false, ECameraEffectKind_WorldStep);
}

int32_t ScreenFadeNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // One update is one world step, so 0.5 seconds end at the 60th update. Repeated float
    // subtraction may leave a tiny rest, and without the tolerance that rest would cost one more
    // step.
    m_remaining -= 1.0f / ScreenFadeEffect::kStepsPerSecond;
    if (m_remaining <= kStepTolerance)
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
    }
    return 1;
}

void ScreenFadeNode::OnStop()
{
    if (!m_counted)
        return;
    --s_fadesInProgress;
    m_counted = false;
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<ScreenFadeNode, EObjectPool_MissionNodesA>();
    MissionScreenFades::Set(&s_fadeNodeCount);
}};
