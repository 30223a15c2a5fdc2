/*
 * Runs one clip's clocks: time, fade-in and fade-out. Phase and weight are worked out from these
 * on demand. Each step, Advance first saves the current phase and weight as the previous ones,
 * then moves the clocks, so PhaseAt can interpolate between the two steps and CollectEvents can
 * tell which stretch of the clip was covered. Start has to come before the rest, since it copies
 * the duration, fades and looping flag out of the clip's header.
 */
#include "characters/animation/AnimInstance.h"

#include "characters/animation/AnimationFormat.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <cmath>

// The whole instance is reset first, m_next and the blend entries included, so chain links and
// entries have to be set after this call. The clip must not be null: its header is read without a
// check.
void AnimInstance::Start(const AnimationClip& clip, const Skeleton* skeleton)
{
    *this = AnimInstance{};
    m_clip = clip;
    m_skeleton = skeleton;
    m_duration = clip.GetDuration();
    m_flags = kFlag_Forward;
    m_fadeInTime = clip.GetFadeIn();
    m_fadeOutTime = clip.GetFadeOut();
    Set(kFlag_Looping, (clip.GetFlags() & AnimationFormat::kClipFlag_Looping) != 0);
    if (clip.HasMask())
        m_boneMask = clip.GetBoneMask();
}

float AnimInstance::GetPhase() const
{
    // The pinned phase is returned as stored, without the clamp below; a reset instance holds −1
    // there.
    if (Has(kFlag_Paused))
        return m_pinnedPhase;
    // Written as a negated test so that a NaN duration also gives 0 and the division below never
    // sees a zero.
    if (m_time < 0.0f || !(m_duration > 0.0f))
        return 0.0f;
    if (m_time >= m_duration)
        return 1.0f;
    return m_time / m_duration;
}

float AnimInstance::GetWeight() const
{
    // The fade-in clock decides which ramp applies. With a fade-in of 0.2 s and 0.05 s elapsed the
    // weight is about 0.25; once that clock has passed its time, only the fade-out ramp counts. A
    // fade-out of 0.5 s with 0.6 s elapsed gives −0.2, held at 0.
    float weight;
    if (m_fadeInElapsed <= m_fadeInTime + kEpsilon)
        weight = m_fadeInTime == 0.0f ? 1.0f : m_fadeInElapsed / (m_fadeInTime + kEpsilon);
    else
        weight = m_fadeOutTime == 0.0f ? 1.0f : 1.0f - m_fadeOutElapsed / m_fadeOutTime;
    return weight < 0.0f ? 0.0f : weight;
}

float AnimInstance::PhaseAt(float fraction) const
{
    const float p0 = m_previousPhase;
    const float p1 = GetPhase();
    if (Has(kFlag_Paused) || !Has(kFlag_Looping))
        return p0 + (p1 - p0) * fraction;
    // Here the clip wrapped between the steps, so one end is raised by a whole turn. Forward from
    // 0.9 to 0.1 at fraction 0.75: 0.9 + 0.2 × 0.75 = 1.05, answered as 0.05. Backward from 0.1 to
    // 0.9: 1.1 − 0.2 × 0.75 = 0.95.
    float v;
    if (Has(kFlag_Forward))
    {
        if (p1 >= p0)
            return p0 + (p1 - p0) * fraction;
        v = p0 + (p1 + 1.0f - p0) * fraction;
    }
    else
    {
        if (p1 <= p0)
            return p0 + (p1 - p0) * fraction;
        v = (p0 + 1.0f) + (p1 - (p0 + 1.0f)) * fraction;
    }
    return v >= 1.0f ? v - 1.0f : v;
}

bool AnimInstance::HasFinished() const
{
    // While paused, neither phase nor weight is looked at: the flag alone decides.
    if (Has(kFlag_Paused))
        return Has(kFlag_RemoveWhenFinished);
    if (Has(kFlag_Looping))
        return false;
    const float phase = GetPhase();
    // The end is phase 1 going forward and 0 going backward. A clip with a fade-out is not
    // finished on reaching it, but only when its weight has also run down to 0.
    const bool atEnd = Has(kFlag_Forward) ? phase >= 1.0f - kEpsilon : phase <= kEpsilon;
    return atEnd && (m_fadeOutTime <= kEpsilon || GetWeight() <= kEpsilon);
}

void AnimInstance::StartFadingOut()
{
    if (m_fadeOutTime > 0.0f)
        Set(kFlag_FadingOut, true);
}

void AnimInstance::Advance(float dt, uint32_t& events)
{
    for (uint32_t i = 0; i < m_entryCount; ++i)
    {
        BlendEntry& entry = m_entries[i];
        if (!entry.m_weightSet)
            entry.m_previousWeight = entry.m_weight;
        if (!entry.m_phaseSet)
            entry.m_previousPhase = entry.m_phase;
        entry.m_weightSet = false;
        entry.m_phaseSet = false;
    }
    // Has to happen before the time moves, or both ends of the interval would be the same. A set
    // m_phaseSet or m_weightSet keeps the stored previous value for this one step; both are
    // cleared below.
    if (!m_phaseSet)
        m_previousPhase = GetPhase();
    if (!m_weightSet)
        m_previousWeight = GetWeight();

    const bool paused = Has(kFlag_Paused);
    const bool looping = Has(kFlag_Looping);
    const bool forward = Has(kFlag_Forward);
    if (!paused)
    {
        // A looping clip wraps by whole durations (its duration is positive: clips without one are
        // never registered).
        if (forward)
        {
            m_time += dt;
            if (m_time >= m_duration && looping && m_duration > 0.0f)
                m_time = std::fmod(m_time, m_duration);
        }
        else
        {
            m_time -= dt;
            if (m_time <= 0.0f && looping && m_duration > 0.0f)
            {
                // fmod keeps the sign of the time, so one duration is added: −0.3 s in a 2 s clip
                // becomes 1.7 s. A time of exactly 0 becomes 2 s, the clip's end.
                m_time = std::fmod(m_time, m_duration) + m_duration;
                if (m_time > m_duration)
                    m_time -= m_duration;
            }
        }
    }
    // A clip that does not loop starts its fade-out on reaching its end, and GetPhase holds the
    // end pose while the weight falls.
    if (m_fadeOutTime >= kEpsilon && !Has(kFlag_FadingOut))
    {
        const bool atEnd = forward ? m_time >= m_duration - kEpsilon : m_time <= kEpsilon;
        if ((!looping && !paused && atEnd) || (paused && Has(kFlag_RemoveWhenFinished)))
            StartFadingOut();
    }
    // The fade clocks run one after the other: an instance told to fade out during its fade-in
    // completes the fade-in first.
    if (m_fadeInElapsed <= m_fadeInTime + kEpsilon)
        m_fadeInElapsed += dt;
    else if (Has(kFlag_FadingOut))
        m_fadeOutElapsed += dt;
    m_phaseSet = false;
    m_weightSet = false;
    CollectEvents(events);
}

void AnimInstance::CollectEvents(uint32_t& events) const
{
    // The stretch includes its lower end and excludes its upper, so an event on the border of two
    // steps counts once. If the clip wrapped, upper lies below lower: going forward from 0.9 to
    // 0.1, events from 0.9 up and those below 0.1 are taken.
    const float phase = GetPhase();
    const float lower = Has(kFlag_Forward) ? m_previousPhase : phase;
    const float upper = Has(kFlag_Forward) ? phase : m_previousPhase;
    const uint32_t count = m_clip.IsNull() ? 0 : m_clip.GetEventCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const float at = m_clip.GetEventPhase(i);
        const bool crossed = upper < lower ? (at >= lower || at < upper) : (at >= lower && at < upper);
        if (crossed)
            events |= m_clip.GetEventBits(i);
    }
}

// Both calls name the pool, so a change of pool has to be made in each.
static const StaticRegistration s_registration{[] {
    DeclarePooledType<AnimInstance>(EObjectPool_AnimInstances);
    RegisterObjectType(&CreateInPool<AnimInstance, EObjectPool_AnimInstances>, EObjectType_AnimInstance);
}};
