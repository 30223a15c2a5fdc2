/*
 * Fades a full-screen colour in or out, one step per Update, and can turn a sound group down as
 * the picture is covered. A falling fade finishes when all four channels reach zero; a rising one
 * is not finished by Update and stays at its end colour.
 */
#include "missions/nodes/presentation/ScreenFadeEffect.h"

#include "control/camera/ScreenQuad.h"
#include "core/registry/ServiceTable.h"
#include "sound/SoundSystem.h"
#include "sound/music/MusicProfile.h"

#include <algorithm>
#include <iterator>

ScreenFadeEffect::ScreenFadeEffect(const float (&start)[4], const float (&end)[4], float seconds, bool rising,
                                   bool sound)
    : m_duration(seconds), m_rising(rising), m_sound(sound)
{
    std::copy(std::begin(start), std::end(start), m_colour);
    std::copy(std::begin(end), std::end(end), m_end);
}

bool ScreenFadeEffect::Update()
{
    bool allClear = true;
    for (int i = 0; i < 4; ++i)
    {
        // The step comes from the end colour in both directions, so the start colour does not
        // change the speed.
        const float step = m_end[i] / m_duration / kStepsPerSecond;
        // Steps summed in floats miss the end by a hair: what is left of a step's hundredth is none.
        const float hair = step * kStepTolerance;
        if (m_rising)
            m_colour[i] = m_end[i] - (m_colour[i] + step) <= hair ? m_end[i] : m_colour[i] + step;
        else
            m_colour[i] = m_colour[i] - step <= hair ? 0.0f : m_colour[i] - step;
        allClear = allClear && m_colour[i] <= 0.0f;
    }
    FollowSound();
    if (!m_rising && allClear)
        m_finished = true;
    return !m_finished;
}

void ScreenFadeEffect::FollowSound() const
{
    if (!m_sound)
        return;
    if (SoundSystem* const sounds = GetService<SoundSystem>(EService_SoundSystem))
    {
        // At an alpha of 0.25 and an effects setting of 80 percent the group plays at 0.75 * 0.8 =
        // 0.6.
        const float option = float(MusicProfile::Get().GetSettings().m_volumes.m_effectsPercent) * 0.01f;
        sounds->SetGroupVolume(kSoundGroup, (1.0f - m_colour[3]) * option);
    }
}

void ScreenFadeEffect::Draw(ScreenQuad& quad)
{
    quad.Draw(0.0f, 0.0f, 1.0f, 1.0f, m_colour, false);
}
