/*
 * Ends the game flow's timed waits by comparing the host's tick count with a stored deadline.
 * Start computes the deadline and Update compares against it, so a timed kind still counts as
 * running after its deadline until Update is next called. IsRunning changes nothing: it asks the
 * installed time-scale source first and falls back to the stored kind.
 */
#include "core/app/timing/CountdownTimer.h"

#include "core/app/flow/CompositeGameState.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "platform/PlatformBackends.h"
#include "platform/host/HostClock.h"

namespace
{
const TimeScaleSource* s_timeScale = nullptr;

/// A time scale above this means the world fast-forwards.
constexpr float kNormalTimeScale = 1.0f;

uint32_t Now()
{
    PlatformBackends* platform = GetPlatform();
    return platform != nullptr ? platform->GetClock().GetTickCount() : 0;
}

bool IsVideoPlaying()
{
    const CompositeGameState* const root = GetCompositeState(EService_RootGameState);
    return root != nullptr && root->GetCurrentStateId() == CountdownTimer::kFmvPlaybackStateService;
}
}  // namespace

const TimeScaleSource* InstallTimeScaleSource(const TimeScaleSource* source)
{
    const TimeScaleSource* const previous = s_timeScale;
    s_timeScale = source;
    return previous;
}

const TimeScaleSource* GetTimeScaleSource()
{
    return s_timeScale;
}

void CountdownTimer::Start(int kind, uint32_t milliseconds)
{
    m_kind = kind;
    if (!IsTimedKind(kind))
    {
        m_deadline = 0;
        return;
    }
    // Start(2, 0) at tick 5000 gives a deadline of 6000. Above 2^31 ms the signed difference in
    // Update starts out positive, and the countdown would end at the first Update.
    m_deadline = Now() + (milliseconds != 0 ? milliseconds : kDefaultMilliseconds);
}

void CountdownTimer::Update()
{
    if (!IsTimedKind(m_kind))
        return;
    // The difference keeps working when the tick count wraps between the start and the deadline.
    if (static_cast<int32_t>(Now() - m_deadline) >= 0)
    {
        m_kind = 0;
        m_deadline = 0;
    }
}

bool CountdownTimer::IsRunning() const
{
    const float timeScale = s_timeScale != nullptr ? s_timeScale->GetTimeScale() : kNormalTimeScale;
    // Overrides even kind 0, so a scale of 100 reads as running with no countdown started.
    if (timeScale > kNormalTimeScale && !IsVideoPlaying())
        return true;
    return m_kind != 0;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<CountdownTimer>, EService_CountdownTimer);
}};
