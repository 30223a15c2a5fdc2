#pragma once

#include <cstdint>

/// The player's settings the cameras read: the speed effects switch, the preferred vehicle camera
/// and the rewards that change the camera. The player profile keeps them; until it hands them over,
/// the cameras keep their own record, with the speed effects on, the chase camera preferred and no
/// reward unlocked.
class CameraProfile
{
public:
    /// Rewards the camera asks about.
    static constexpr int32_t kNitroSupplyReward = 3;
    static constexpr int32_t kSwayReward = 7;
    static constexpr int32_t kLargeNitroSupplyReward = 14;

    virtual ~CameraProfile() = default;
    /// "speed_effects_toggle".
    virtual bool AreSpeedEffectsOn() const { return m_speedEffects; }
    /// "defaultcamera_toggle".
    virtual int32_t GetDefaultCamera() const { return m_defaultCamera; }
    virtual void SetDefaultCamera(int32_t camera) { m_defaultCamera = camera; }
    /// "tc_motionblur", 0 to 0.8: the thrill camera's blur.
    virtual float GetThrillMotionBlur() const { return m_thrillBlur; }
    /// Whether a light touch of the thrill control slows the game (no option changes it).
    virtual bool IsThrillPressureSwitchOn() const { return m_thrillPressureSwitch; }
    void SetThrillMotionBlur(float blur) { m_thrillBlur = blur; }
    void SetThrillPressureSwitch(bool on) { m_thrillPressureSwitch = on; }
    /// "mouse_sensitivity", 0.5 to 1.5.
    virtual float GetMouseSensitivity() const { return 1.0f; }
    /// "invert_toggle": the look's up and down are swapped.
    virtual bool IsLookInverted() const { return false; }
    virtual bool IsRewardUnlocked(int32_t reward) const { return reward >= 0 && reward < 32 && (m_rewards >> reward) & 1u; }

    void SetSpeedEffects(bool on) { m_speedEffects = on; }
    void SetRewardUnlocked(int32_t reward, bool unlocked);

    /// The profile in use (never null).
    static CameraProfile& Get();
    /// Null: the cameras' own record again.
    static void Set(CameraProfile* profile);

private:
    bool m_speedEffects = true;
    float m_thrillBlur = 0.6f;
    bool m_thrillPressureSwitch = true;
    int32_t m_defaultCamera = 74;
    uint32_t m_rewards = 0;
};
