#pragma once

// The camera effect of a mission's screen fade: the whole screen in a colour whose four components
// move, one world step at a time, toward their end values (a rising fade) or toward 0 (a falling
// one), optionally taking the game sound with the alpha.
#include "control/camera/CameraEffect.h"

#include <cstdint>

class ScreenFadeEffect final : public CameraEffect
{
public:
    static constexpr float kStepsPerSecond = 120.0f;
    /// The sound group the fade takes with it.
    static constexpr int kSoundGroup = 3;
    /// The part of a step by which a component may miss its end and still be there.
    static constexpr float kStepTolerance = 0.01f;

    /// `start` and `end` are red, green, blue, alpha.
    ScreenFadeEffect(const float (&start)[4], const float (&end)[4], float seconds, bool rising, bool sound);

    /// Each component moves by its end value / duration / 120: rising up to its end value, falling
    /// down to 0. A falling fade ends when all four are at 0; a rising one stays at its end.
    bool Update() override;
    /// The whole screen in the current colour.
    void Draw(ScreenQuad& quad) override;

    const float (&GetColour() const)[4] { return m_colour; }
    bool IsFinished() const { return m_finished; }

private:
    void FollowSound() const;

    float m_colour[4];
    float m_end[4];
    float m_duration;
    bool m_rising;
    bool m_finished = false;
    bool m_sound;
};

static_assert(sizeof(ScreenFadeEffect) <= CameraEffect::kMaxBytes, "a fade fits a camera effect slot");
