/*
 * Moves, fades and scales one widget through an intro, a loop and an outro, driven by the
 * controller's clock. StepAt is a state machine: Begin starts the intro, the intro leads to the
 * loop, and the outro set-up leads on to Finished; StepAt never enters that set-up by itself. A
 * record drives two tracks side by side, each with its own opcode, value and duration, and
 * Progress turns the clock into 0 to 1 for them. Results go straight to the widget's x and y or
 * into the alpha, scale, extra and offset fields.
 */
#include "ui/WidgetAnimator.h"

#include "core/maths/MathsConstants.h"
#include "ui/MenuPageController.h"

#include <cmath>
#include <limits>

namespace
{
bool UsablePeriod(float seconds)
{
    return std::isfinite(seconds) && seconds > 0.0f;
}

/// 0 to 1 over [start, start + duration], clamped.
float Progress(float now, float start, float duration)
{
    // Counts as finished, so a zero or invalid duration jumps to the end state instead of being
    // divided by.
    if (!UsablePeriod(duration))
        return 1.0f;
    const float p = (now - start) / duration;
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}
}

bool WidgetAnimator::IsTimedOpcode(int opcode)
{
    switch (opcode)
    {
    case kFadeIn:
    case kSlideX:
    case kSlideY:
    case kPlaySound:
    case kPulseAlpha:
    case kPulseScale:
    case kPulseExtra:
    case kGrow:
    case kShrink:
    case kWaveXNeg:
    case kWaveX:
    case kWaveYNeg:
    case kWaveY:
    case kFadeOut:
    case kSlideXBack:
    case kSlideYBack:
        return true;
    default:
        return false;
    }
}

uint32_t WidgetAnimator::RefuseUnplayableDurations(AnimationRecord& record)
{
    // Refused durations become 0, which Progress treats as done and SetUpLoop as a stopped track.
    // The shortest one accepted is a single clock step.
    uint32_t refused = 0;
    for (int t = 0; t < 2; ++t)
    {
        // Also false for a duration that is not a number.
        if (IsTimedOpcode(record.m_opcode[t]) && !(record.m_duration[t] >= MenuPageController::kClockStep &&
                                                   record.m_duration[t] <= std::numeric_limits<float>::max()))
        {
            record.m_duration[t] = 0.0f;
            ++refused;
        }
    }
    return refused;
}

void WidgetAnimator::Initialise(const MenuWidgetHeader& header, float* x, float* y, MenuPageController* controller)
{
    m_header = header;
    m_x = x;
    m_y = y;
    // The layout position has to be saved before Start, which writes it back through both
    // pointers. The pointers are kept, so the two floats must stay valid while the animator runs.
    m_layoutX = *x;
    m_layoutY = *y;
    m_controller = controller;
    Start(true);
}

float WidgetAnimator::Clock() const
{
    return m_controller != nullptr ? m_controller->GetClock() : 0.0f;
}

const AnimationRecord* WidgetAnimator::Record(int index) const
{
    return m_controller != nullptr && index >= 0 ? m_controller->GetAnimationRecord(uint32_t(index)) : nullptr;
}

MenuColour WidgetAnimator::Colour() const
{
    MenuColour colour = m_header.m_colour;
    colour.m_a *= m_alpha;
    return colour;
}

void WidgetAnimator::Start(bool skip)
{
    m_phase = EPhase_Begin;
    m_slide = ESlide_NotStarted;
    m_alpha = 1.0f;
    m_scale = m_header.m_scale;
    m_extra = 0.0f;
    m_offsetX = m_offsetY = 0.0f;
    m_tracks[0] = m_tracks[1] = Track{};
    m_hasRecord = false;
    *m_x = m_layoutX;
    *m_y = m_layoutY;
    // Without the skip the phase stays at Begin and the next step starts the intro; with it the
    // intro's end state is applied at once.
    if (!skip)
        return;
    if (const AnimationRecord* intro = Record(m_header.m_intro))
    {
        m_record = *intro;
        m_hasRecord = true;
        EndIntroTrack(0);
        EndIntroTrack(1);
        m_slide = ESlide_Finished;
    }
    m_phase = EPhase_LoopSetUp;
}

void WidgetAnimator::EndIntroTrack(int track)
{
    m_tracks[track].m_running = false;
    switch (m_record.m_opcode[track])
    {
    case kFadeIn: m_alpha = 1.0f; break;
    // Slides count only on track 0, as in StepIntro, and end on the record's value, not on the
    // layout position.
    case kSlideX: if (track == 0) *m_x = m_record.m_value[0]; break;
    case kSlideY: if (track == 0) *m_y = m_record.m_value[0]; break;
    default: break;
    }
}

void WidgetAnimator::StartTracks(const AnimationRecord& record, float now)
{
    // Stored as a copy, since the outro passes in a local record that it may have changed.
    m_record = record;
    m_hasRecord = true;
    for (int t = 0; t < 2; ++t)
    {
        m_tracks[t] = Track{true, 1, now, now + record.m_duration[t], record.m_duration[t]};
        m_soundPlayed[t] = false;
    }
}

bool WidgetAnimator::StepIntro(float now)
{
    // Stays true when no track is left running; stopped tracks do not hold the intro open.
    bool finished = true;
    for (int t = 0; t < 2; ++t)
    {
        Track& track = m_tracks[t];
        if (!track.m_running)
            continue;
        const int opcode = m_record.m_opcode[t];
        const float p = Progress(now, track.m_start, track.m_duration);
        const float value = m_record.m_value[t];
        switch (opcode)
        {
        case kFadeIn: m_alpha = p; break;
        // Runs from the layout position to the value: layout 0.2 and value 0.6 give 0.4 at half
        // way.
        case kSlideX:
            if (t == 0)
            {
                *m_x = m_layoutX + (value - m_layoutX) * p;
                m_slide = p < 1.0f ? ESlide_Running : ESlide_Finished;
            }
            break;
        case kSlideY:
            if (t == 0)
            {
                *m_y = m_layoutY + (value - m_layoutY) * p;
                m_slide = p < 1.0f ? ESlide_Running : ESlide_Finished;
            }
            break;
        case kPlaySound:
            // The sound plays when the duration has run out, so the duration serves as a delay;
            // the flag keeps it to once.
            if (p >= 1.0f && !m_soundPlayed[t] && m_controller != nullptr)
            {
                m_soundPlayed[t] = true;
                m_controller->PlayAnimationSound(int(value));
            }
            break;
        default: break;
        }
        if (p >= 1.0f)
            track.m_running = false;
        else
            finished = false;
    }
    return finished;
}

void WidgetAnimator::SetUpLoop(float now)
{
    const AnimationRecord* loop = Record(m_header.m_loop);
    if (loop == nullptr)
    {
        // Cleared so that the Outro case in StepAt does nothing while the widget idles there.
        m_hasRecord = false;
        m_phase = EPhase_Outro;    // idle until an exit sets up the outro
        return;
    }
    StartTracks(*loop, now);
    for (int t = 0; t < 2; ++t)
    {
        // A period that is not above 0 or not finite ends the track.
        if (!UsablePeriod(loop->m_duration[t]))
            m_tracks[t].m_running = false;
    }
    m_phase = EPhase_Loop;
}

bool WidgetAnimator::AdvanceLoopTrack(Track& track, float now)
{
    if (!UsablePeriod(track.m_duration))
        return false;
    if (!(now >= track.m_end))
        return true;
    // Every period that has ended since, in one step: the direction turns once for each.
    const double duration = track.m_duration;
    // With a period of 2 and an end of 2, a clock of 7 gives 2 whole periods past the end, so the
    // new period runs from 6 to 8. Three periods have ended in all, one more than periodsPast,
    // which is why an even count turns the direction.
    const double periodsPast = std::floor((double(now) - double(track.m_end)) / duration);
    const double start = double(track.m_end) + periodsPast * duration;
    track.m_start = float(start);
    track.m_end = track.m_start + track.m_duration;
    if (std::fmod(periodsPast, 2.0) == 0.0)
        track.m_direction = int8_t(-track.m_direction);
    if (now >= track.m_end && track.m_end > track.m_start)
    {
        // The rounding of the start to the clock's precision left one period more behind.
        track.m_start = track.m_end;
        track.m_end = track.m_start + track.m_duration;
        track.m_direction = int8_t(-track.m_direction);
    }
    // A period the clock cannot tell from no time at this hour cannot run.
    return track.m_end > track.m_start;
}

void WidgetAnimator::StepLoop(float now)
{
    for (int t = 0; t < 2; ++t)
    {
        Track& track = m_tracks[t];
        if (!track.m_running)
            continue;
        if (!AdvanceLoopTrack(track, now))
        {
            track.m_running = false;
            continue;
        }
        const float p = Progress(now, track.m_start, track.m_duration);
        // The first period climbs and the next comes back, so a pulse takes two periods to go
        // there and return.
        const float rising = track.m_direction > 0 ? p : 1.0f - p;
        const float value = m_record.m_value[t];
        const float phase = kTwoPi * p;
        switch (m_record.m_opcode[t])
        {
        // The value is an alpha out of 255: 51 means 0.2, so half way up gives 0.6.
        case kPulseAlpha: m_alpha = 1.0f + (value / 255.0f - 1.0f) * rising; break;
        case kPulseScale: m_scale = 1.0f + (value - 1.0f) * rising; break;
        case kPulseExtra: m_extra = value * rising; break;
        case kGrow:
            m_scale = 1.0f + (value - 1.0f) * p;
            // Plays once. A turned direction shows that the period ended between two steps, when p
            // has already started again from a low value.
            if (p >= 1.0f || track.m_direction < 0)
            {
                m_scale = value;
                track.m_running = false;
            }
            break;
        // The reverse of kGrow: the scale starts at the value and ends at 1.
        case kShrink:
            m_scale = value + (1.0f - value) * p;
            if (p >= 1.0f || track.m_direction < 0)
            {
                m_scale = 1.0f;
                track.m_running = false;
            }
            break;
        // The waves use p and not rising, so each period is one full sine that starts and ends at
        // no offset.
        case kWaveXNeg: m_offsetX = -std::sin(phase) * value; break;
        case kWaveX: m_offsetX = std::sin(phase) * value; break;
        case kWaveYNeg: m_offsetY = -std::sin(phase) * value; break;
        case kWaveY: m_offsetY = std::sin(phase) * value; break;
        default: track.m_running = false; break;
        }
    }
}

bool WidgetAnimator::StepOutro(float now)
{
    bool finished = true;
    for (int t = 0; t < 2; ++t)
    {
        Track& track = m_tracks[t];
        if (!track.m_running)
            continue;
        const float p = Progress(now, track.m_start, track.m_duration);
        const float value = m_record.m_value[t];
        switch (m_record.m_opcode[t])
        {
        case kFadeOut: m_alpha = 1.0f - p; break;
        // Starts at the value and returns to the layout position: value 0.6 and layout 0.2 give
        // 0.5 after a quarter.
        case kSlideXBack: if (t == 0) *m_x = value + (m_layoutX - value) * p; break;
        case kSlideYBack: if (t == 0) *m_y = value + (m_layoutY - value) * p; break;
        default: break;
        }
        if (p >= 1.0f)
            track.m_running = false;
        else
            finished = false;
    }
    return finished;
}

void WidgetAnimator::RestartLoop()
{
    if (const AnimationRecord* intro = Record(m_header.m_intro))
    {
        if (intro->m_opcode[0] == kFadeIn || intro->m_opcode[1] == kFadeIn)
            m_alpha = 1.0f;
    }
    // Outro is included because a widget without a loop idles there; Begin and Intro reach the
    // loop set-up by themselves.
    if (m_phase == EPhase_Loop || m_phase == EPhase_Outro)
        m_phase = EPhase_LoopSetUp;
}

void WidgetAnimator::Step()
{
    StepAt(Clock());
}

void WidgetAnimator::StepAt(float now)
{
    switch (m_phase)
    {
    case EPhase_Begin:
        if (const AnimationRecord* intro = Record(m_header.m_intro))
        {
            StartTracks(*intro, now);
            m_phase = EPhase_Intro;
            if (intro->m_opcode[0] == kFadeIn || intro->m_opcode[1] == kFadeIn)
                m_alpha = 0.0f;
            // Track 1 runs only fades and sounds.
            if (intro->m_opcode[1] != kFadeIn && intro->m_opcode[1] != kPlaySound)
                m_tracks[1].m_running = false;
            // The result is ignored, so even an intro of no length stays in this phase until the
            // next step.
            StepIntro(now);
        }
        else
            m_phase = EPhase_LoopSetUp;
        break;
    case EPhase_Intro:
        if (StepIntro(now))
            m_phase = EPhase_LoopSetUp;
        break;
    case EPhase_LoopSetUp: SetUpLoop(now); break;
    case EPhase_Loop: StepLoop(now); break;
    case EPhase_OutroSetUp:
        if (const AnimationRecord* outro = Record(m_header.m_outro))
        {
            // Changed on a copy, because the reversed opcodes must not reach the controller's
            // record.
            AnimationRecord record = *outro;
            if (record.m_opcode[0] == kReverseIntro || record.m_opcode[1] == kReverseIntro)
            {
                const AnimationRecord* intro = Record(m_header.m_intro);
                for (int t = 0; t < 2; ++t)
                {
                    if (record.m_opcode[t] != kReverseIntro)
                        continue;
                    // Each track is reversed on its own. A fade in becomes a fade out, while a
                    // sound becomes opcode 0, which changes nothing but still takes its duration.
                    const int forward = intro != nullptr ? intro->m_opcode[t] : 0;
                    record.m_opcode[t] = int16_t(forward == kFadeIn   ? kFadeOut
                                                 : forward == kSlideX ? kSlideXBack
                                                 : forward == kSlideY ? kSlideYBack
                                                                      : 0);
                    record.m_duration[t] = intro != nullptr ? intro->m_duration[t] : 0.0f;
                    record.m_value[t] = intro != nullptr ? intro->m_value[t] : 0.0f;
                }
            }
            // A wave may have stopped off centre, and StepOutro does not write the offsets.
            m_offsetX = m_offsetY = 0.0f;
            StartTracks(record, now);
            m_phase = EPhase_Outro;
            // An outro of no length finishes within this same step.
            if (StepOutro(now))
                m_phase = EPhase_Finished;
        }
        else
            m_phase = EPhase_Finished;
        break;
    case EPhase_Outro:
        // m_hasRecord is false while a widget without a loop idles here, which keeps it from
        // finishing.
        if (m_hasRecord && m_tracks[0].m_direction != 0 && StepOutro(now))
            m_phase = EPhase_Finished;
        break;
    case EPhase_Finished: break;
    }
}
