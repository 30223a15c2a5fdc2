#pragma once

// The hand on the mouse of a player on foot: it moves the mouse sideways by a share of the angle
// between the character's facing and a point, as a player turns onto what it aims at.
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/Vector4.h"
#include "platform/PlatformBackends.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicle_use/weapons/Weapon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

/// The turn of one mouse count on foot at the default sensitivity (radians), the share of the
/// error the hand moves by in a step and the most counts it moves in one.
inline constexpr float kTurnPerMouseCount = 0.005f;
inline constexpr float kTurnHandGain = 0.05f;
inline constexpr float kTurnHandMostCounts = 40.0f;
/// Closer than this (radians) the hand leaves the mouse still.
inline constexpr float kTurnHandFine = 0.01f;

/// Moves the mouse to turn the character toward the point; answers the angle left (radians, signed).
inline float TurnTowardOnMouse(const CharacterInterface& character, const Vector4& point)
{
    const Vector4 to = point.Subtract(character.GetPositionValue());
    const Vector4 forward = character.GetForward();
    const float error =
        std::remainder(std::atan2(to.x, to.z) - std::atan2(forward.x, forward.z), 2.0f * std::numbers::pi_v<float>);
    float counts = std::clamp(-error / kTurnPerMouseCount * kTurnHandGain, -kTurnHandMostCounts, kTurnHandMostCounts);
    // Within a few counts of the point the hand moves one count at a time.
    if (std::fabs(counts) < 1.0f && std::fabs(error) > kTurnHandFine)
        counts = error > 0.0f ? -1.0f : 1.0f;
    static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse())
        .QueueMouse(MouseEvent{int32_t(std::lround(counts)), 0, 0, MouseEvent::kNoMouseButton, false});
    return error;
}

/// A player on foot draws its weapon on a tap of the left button (0), held for `tap` steps: true once
/// the tap is over and the player holds a weapon.
inline bool DrawOnLeftButton(const CharacterInterface& player, bool& held, int32_t step, int32_t tap)
{
    HoldScriptedMouseButton(0, held, step < tap);
    return step >= tap && player.GetHeldWeapon() != nullptr;
}

/// A player on foot with a weapon drawn: raises it and locks on to what it turns to on the mouse,
/// and, once on the point for a few steps, fires a round (left button) at most every `interval`
/// steps; R reloads an empty clip.
class MouseMarksman
{
public:
    static constexpr int32_t kTap = 8;
    /// Within this angle (radians) the round is fired: the aim turns in steps of some hundredths.
    static constexpr float kOnTarget = 0.045f;

    /// One world step; `step` counts the steps of the shooting.
    void Step(const CharacterInterface& character, const Vector4& point, int32_t step, int32_t interval = 30)
    {
        const float error = TurnTowardOnMouse(character, point);
        const Weapon* const held = character.GetHeldWeapon();
        const bool empty = held != nullptr && held->GetRoundsInClip() == 0;
        HoldScriptedKey(kReloadKey, m_reload, empty && step % 60 < kTap);
        m_onTarget = std::fabs(error) < kOnTarget ? m_onTarget + 1 : 0;
        const bool press =
            !empty && (m_fire ? step - m_pressedAt < kTap : m_onTarget >= kTap && step - m_pressedAt >= interval);
        if (press && !m_fire)
        {
            m_pressedAt = step;
            ++m_shots;
        }
        HoldScriptedMouseButton(kLeftButton, m_fire, press);
    }
    /// Raised without a target (the middle button's free aim), the weapon turns with the mouse onto
    /// the point; then the right button, pressed and held, locks on to what the player now faces, so
    /// that nothing else in sight (a priority target off to the side) takes the lock first. True once
    /// it has been held `settle` steps; `step` counts the steps of the turn.
    bool TurnAndLockOn(const CharacterInterface& character, const Vector4& point, int32_t step, int32_t settle = 60)
    {
        HoldScriptedMouseButton(kMiddleButton, m_freeAim, step < kTap);
        if (step < kTap)
            return false;
        // Locked on, the hand leaves the mouse still: moved, it would flick to a target beside.
        if (m_lockedAt < 0)
        {
            const float error = std::fabs(TurnTowardOnMouse(character, point));
            m_facing = error < kFacing ? m_facing + 1 : 0;
            if (m_facing >= kTap)
                m_lockedAt = step;
        }
        HoldScriptedMouseButton(kRightButton, m_raise, m_lockedAt >= 0);
        return m_lockedAt >= 0 && step - m_lockedAt >= kTap + settle;
    }
    /// Lets go of the buttons and the key.
    void LetGo()
    {
        HoldScriptedMouseButton(kLeftButton, m_fire, false);
        HoldScriptedMouseButton(kRightButton, m_raise, false);
        HoldScriptedMouseButton(kMiddleButton, m_freeAim, false);
        HoldScriptedKey(kReloadKey, m_reload, false);
    }
    int32_t GetShots() const { return m_shots; }

private:
    static constexpr uint8_t kReloadKey = 19;
    static constexpr int8_t kLeftButton = 0;
    static constexpr int8_t kRightButton = 1;
    static constexpr int8_t kMiddleButton = 2;
    /// Facing the point within this angle (radians), the player locks on.
    static constexpr float kFacing = 0.1f;
    int32_t m_facing = 0;
    int32_t m_lockedAt = -1;
    bool m_raise = false;
    bool m_freeAim = false;
    int32_t m_onTarget = 0;
    int32_t m_pressedAt = -1000000;
    int32_t m_shots = 0;
    bool m_fire = false;
    bool m_reload = false;
};
