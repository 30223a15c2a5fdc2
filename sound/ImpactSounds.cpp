/*
 * Chooses and plays collision sounds by testing surface bits against rule masks, taking the first
 * rule in table order that fits. Attach must come first; it keeps a view of the caller's image,
 * which has to outlive its use here. Play sends each contact down two paths: PlayImpact, held back
 * while m_cooldown runs, and Slide, which keeps a lasting sound alive. Update then moves the
 * sliding volumes towards their targets, stops slots no longer refreshed and counts the cooldown
 * down.
 */
#include "sound/ImpactSounds.h"

#include "sound/SoundVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kPercent = 0.01f;
constexpr int32_t kBaseCooldown = 4;
constexpr float kSlideReach = 1.0f;
constexpr float kSlideQuietSpeed = 5.0f;
constexpr float kSlideSpeedScale = 0.002f;

/// A surface id as a mask bit; ids outside 0-63 have none and match nothing.
uint64_t SurfaceBit(int32_t surface)
{
    // The 1 is widened before the shift, since ids of 32 and more would overflow a 32-bit value.
    // Surface 3 gives 8.
    return surface >= 0 && surface < 64 ? uint64_t(1) << surface : 0;
}

/// Whether the two bodies' surfaces meet the rule's masks, whichever body carries which.
bool SurfacesMatch(uint64_t a, uint64_t b, uint64_t maskA, uint64_t maskB)
{
    return ((a & maskA) != 0 && (b & maskB) != 0) || ((b & maskA) != 0 && (a & maskB) != 0);
}

float Length3(const Vector4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

void ImpactSounds::Attach(const GameSoundData& data)
{
    m_data = data;
    m_slidingRules = nullptr;
    m_slidingCount = 0;
    const uint32_t count = data.Word(GameSoundData::EField_SlidingCount);
    const uint32_t offset = data.Word(GameSoundData::EField_SlidingRules);
    // A sliding table that does not fit is dropped whole, leaving a count of 0, so GetSlidingRule
    // needs only its index test.
    if (data.IsPresent() && count != 0 && offset != 0 && offset <= data.GetSize() &&
        (data.GetSize() - offset) / kSlidingRuleBytes >= count)
    {
        m_slidingRules = data.GetImage() + offset;
        m_slidingCount = count;
    }
    m_cooldown = 0;
    m_active = true;
}

bool ImpactSounds::GetSlidingRule(uint32_t index, SlidingRule& out) const
{
    if (index >= m_slidingCount)
        return false;
    const uint8_t* const rule = m_slidingRules + index * kSlidingRuleBytes;
    std::memcpy(&out.m_surfacesA, rule, 8);
    std::memcpy(&out.m_surfacesB, rule + 8, 8);
    std::memcpy(&out.m_pitch, rule + 16, 4);
    std::memcpy(&out.m_lower, rule + 20, 4);
    std::memcpy(&out.m_upper, rule + 24, 4);
    std::memcpy(&out.m_bank, rule + 28, 2);
    out.m_sound = int8_t(rule[30]);
    out.m_volume = rule[31];
    return true;
}

void ImpactSounds::Play(const ImpactRecord& impact)
{
    if (!m_active)
        return;
    const uint64_t a = SurfaceBit(impact.m_surfaceA);
    const uint64_t b = SurfaceBit(impact.m_surfaceB);
    // Only impacts wait for the cooldown. Sliding contacts must get through each time, because
    // they renew their slot's countdown.
    if (m_cooldown <= 0)
        PlayImpact(a, b, impact);
    Slide(a, b, impact);
}

void ImpactSounds::PlayImpact(uint64_t a, uint64_t b, const ImpactRecord& impact)
{
    const float length = Length3(impact.m_velocity);
    // A speed that is not a finite number plays nothing.
    if (!std::isfinite(length) || length > 2.0e9f)
        return;
    // The limit above keeps this cast within int32_t. The fraction is cut off, so a speed of 10.9
    // still meets a rule whose highest speed is 10.
    const auto speed = int32_t(length);
    const uint32_t count = m_data.GetImpactRuleCount();
    for (uint32_t n = 0; n < count; ++n)
    {
        GameSoundData::ImpactRule rule;
        if (!m_data.GetImpactRule(n, rule) || !SurfacesMatch(a, b, rule.m_surfacesA, rule.m_surfacesB) ||
            speed < rule.m_lowestSpeed || speed > rule.m_highestSpeed)
            continue;
        SoundHandle* const handle =
            std::find_if(std::begin(m_handles), std::end(m_handles), [](const SoundHandle& h) { return !h.IsPlaying(); });
        // With all handles busy the impact is dropped, and no cooldown starts.
        if (handle == std::end(m_handles))
            return;
        Vector4 point = impact.m_point;
        point.w = 1.0f;
        handle->PlayAt(rule.m_bank, rule.m_sound, rule.m_pitch, float(rule.m_volume) * kPercent, point);
        // The low four bits of the pitch's bit pattern vary the wait between rules, from 4 to 19
        // steps, yet keep it constant for any one rule. A pitch of 1.0 has those bits clear and
        // waits 4.
        uint32_t pattern = 0;
        std::memcpy(&pattern, &rule.m_pitch, 4);
        m_cooldown = kBaseCooldown + int32_t(pattern & 0xF);
        return;
    }
}

void ImpactSounds::Slide(uint64_t a, uint64_t b, const ImpactRecord& impact)
{
    const float speed = Length3(impact.m_velocity);
    if (!std::isfinite(speed) || !std::isfinite(impact.m_intensity))
        return;
    SlidingRule rule;
    int32_t found = -1;
    // Both intensity bounds are exclusive. The loop ends on the first match, before another read
    // can overwrite `rule`, which is used further down.
    for (uint32_t n = 0; n < m_slidingCount && found < 0; ++n)
        if (GetSlidingRule(n, rule) && SurfacesMatch(a, b, rule.m_surfacesA, rule.m_surfacesB) &&
            rule.m_lower < impact.m_intensity && impact.m_intensity < rule.m_upper)
            found = int32_t(n);
    if (found < 0)
        return;
    // Volume rises from silence at speed 5 to the rule's full level at 505. A rule volume of 80 at
    // speed 255 gives 0.8 * (250 * 0.002) = 0.4.
    const float target = float(rule.m_volume) * kPercent *
                         std::min(1.0f, std::max(0.0f, speed - kSlideQuietSpeed) * kSlideSpeedScale);
    Vector4 point = impact.m_point;
    point.w = 1.0f;
    for (SlidingSound& slot : m_sliding)
    {
        const Vector4 apart = point.Add3(Vector4{-slot.m_position.x, -slot.m_position.y, -slot.m_position.z, 0.0f});
        // A contact under the same rule and less than 1 unit away counts as the same slide. Moving
        // the slot to the new point lets the sound travel with it, since the next distance is
        // measured from there.
        if (slot.m_countdown > 0 && slot.m_rule == found && Length3(apart) < kSlideReach)
        {
            slot.m_position = point;
            slot.m_countdown = SlidingSound::kSteps;
            slot.m_target = target;
            return;
        }
    }
    SlidingSound& last = m_sliding[kSlidingSlots - 1];
    if (last.m_handle.IsPlaying())
        return;
    last.m_position = point;
    last.m_rule = found;
    last.m_countdown = SlidingSound::kSteps;
    last.m_target = target;
    // A negative bank or sound means the rule is silent: the slot is still taken, but no voice
    // starts.
    if (rule.m_bank >= 0 && rule.m_sound >= 0)
        last.m_handle.PlayAt(rule.m_bank, rule.m_sound, rule.m_pitch, last.m_current, last.m_position);
}

void ImpactSounds::Update(const Vector4& listener, int counter)
{
    (void)listener, (void)counter;
    for (SlidingSound& slot : m_sliding)
    {
        if (slot.m_countdown <= 0)
            continue;
        // Clamping to the target stops the fade from overshooting and swinging around it. With the
        // default step of 0.01, going from 0 to 0.4 takes about 40 updates.
        if (slot.m_current < slot.m_target)
            slot.m_current = std::min(slot.m_current + slot.m_rise, slot.m_target);
        else
            slot.m_current = std::max(slot.m_current - slot.m_fall, slot.m_target);
        slot.m_handle.Position() = slot.m_position;
        if (Voice* voice = slot.m_handle.GetVoice())
            voice->SetParameter(slot.m_current);
        // Each matching contact puts the countdown back to 10, so a slide ends on the tenth update
        // after its last contact.
        if (--slot.m_countdown == 0)
            slot.m_handle.Stop();
    }
    if (m_cooldown > 0)
        --m_cooldown;
}

// Ends the sliding sounds only. Impact handles, rules and the cooldown are left as they are, and
// Play keeps working afterwards.
void ImpactSounds::StopAll()
{
    for (SlidingSound& slot : m_sliding)
    {
        slot.m_handle.Stop();
        slot.m_countdown = 0;
    }
}

// Drops both pointers into the image and makes Play return at once until the next Attach.
void ImpactSounds::Reset()
{
    StopAll();
    m_data = GameSoundData{};
    m_slidingRules = nullptr;
    m_slidingCount = 0;
    m_active = false;
}
