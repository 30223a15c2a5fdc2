#pragma once

#include <cstdint>

struct HandlingBlock;

/// The drivetrain's fixed values, copied in by EngineGearbox::Initialise. Engine speeds are in the
/// handling data's units; the per-update values are for updates 0.04 s apart.
struct EngineGearboxSpec
{
    static constexpr int32_t kRatioCount = 7;
    static constexpr int32_t kMinGears = 2;
    static constexpr int32_t kMaxGears = kRatioCount;

    /// The lowest engine speed.
    float m_idleSpeed = 0.0f;
    float m_maximumSpeed = 0.0f;
    /// Copied from the handling values, never read.
    float m_unread = 0.0f;
    float m_riseAddend = 0.0f;
    float m_riseFactor = 0.0f;
    float m_fallAddend = 0.0f;
    float m_fallFactor = 0.0f;
    /// Gears including reverse, 2-7.
    int32_t m_gearCount = kMinGears;
    /// Index 0 reverse, 1-6 forward.
    float m_ratios[kRatioCount] = {};
    uint8_t m_automatic = 1;
    /// Whether a shift cuts the whole drive (else 30 % of it).
    uint8_t m_fullCutWhileShifting = 0;
    float m_downShiftFraction = 0.0f;
    /// Also the divisor of every gear ratio.
    float m_upShiftFraction = 0.95f;
    float m_fullThrottleDownShiftFraction = 0.0f;
    /// Blend toward the maximum engine speed after an automatic down-shift.
    float m_downShiftBlend = 0.0f;

    /// A car's drivetrain from its handling values.
    static EngineGearboxSpec FromHandling(const HandlingBlock& handling);
    /// A gear count kept within 2-7 (a value that is not a number gives 2).
    static int32_t ClampGearCount(float count);
};

/// The road-speed scales a car hands its gearbox (m/s).
struct CarGearboxScales
{
    /// From the reverse top speed.
    static float Reverse(const HandlingBlock& handling);
    /// The smaller of the top speed and the unlimited scale.
    static float Forward(const HandlingBlock& handling);
    /// Twice the thrust over the drag (the forward scale while the top speed is unlimited); the top
    /// speed's scale when the drag is 0 or the quotient is not a positive finite number.
    static float Unlimited(const HandlingBlock& handling);
};

/// A small drivetrain model: turns a wheel speed and a throttle into an engine speed, keeps the gear
/// with automatic up- and down-shifts and the change into and out of reverse, smooths the throttle
/// and says how much drive passes while a shift is under way. It knows nothing of forces, so the
/// engine sounds run it too.
class EngineGearbox
{
public:
    static constexpr int32_t kReverseGear = 0;
    /// Drive while shifting without a full cut.
    static constexpr float kShiftDrive = 0.7f;
    /// How far the smoothed throttle moves per update, shifting and not.
    static constexpr float kShiftSmoothing = 0.4f;
    static constexpr float kDriveSmoothing = 0.8f;
    /// Shifts are considered while the shift progress is below this.
    static constexpr float kShiftProgressLimit = 0.1f;

    EngineGearbox() = default;

    /// Copies the gearbox settings (their gear count kept within 2-7) and starts at idle in gear 1.
    void Initialise(const EngineGearboxSpec& spec, float ignored, float reverseScale, float forwardScale);
    void SetForwardScale(float scale) { m_forwardScale = scale; }
    /// Back to idle in gear 1; the smoothed throttle stays. Answers false.
    bool Reset();
    /// One update: `wheelSpeed` m/s (negative rolling backwards), `throttle` -1..1.
    void Update(float wheelSpeed, float throttle, bool freeRev, bool wheelsLocked, bool ignition);

    float GetEngineSpeed() const { return m_engineSpeed; }
    float GetSmoothedThrottle() const { return m_smoothedThrottle; }
    /// 1, or while shifting 0.7 (0 with a full cut).
    float GetDriveFactor() const;
    /// 0 while shifting; else how far the engine runs above the speed the wheels give, as a share of
    /// the engine's range (0 for an engine without a range).
    float GetShiftProgress() const;
    /// The engine speed that wheel speed x gives in gear g (not clamped); idle when the gear's
    /// road-speed scale is 0 or not finite.
    float SpeedForGear(int32_t gear, float x) const;

    /// Moves the engine speed toward the target; arriving clears the shifting flag.
    void Rev();
    /// Automatic up-, down- and reverse changes for wheel speed x.
    void Shift(float x);

    bool IsInitialised() const { return m_initialised != 0; }
    bool IsShifting() const { return m_shifting != 0; }
    int32_t GetGear() const { return m_gear; }
    float GetTargetSpeed() const { return m_targetSpeed; }
    /// The throttle as stored (made positive in reverse).
    float GetThrottle() const { return m_throttle; }
    bool IsReverseRequested() const { return m_reverseRequested != 0; }
    bool IsFreeRevving() const { return m_freeRev != 0; }
    float GetWheelSpeed() const { return m_wheelSpeed; }
    const EngineGearboxSpec& GetSpec() const { return m_spec; }

private:
    float ClampToRange(float speed) const;

    EngineGearboxSpec m_spec;
    float m_reverseScale = 0.0f;
    float m_forwardScale = 0.0f;
    uint8_t m_initialised = 0;
    uint8_t m_shifting = 0;
    float m_engineSpeed = 0.0f;
    int32_t m_gear = 1;
    float m_targetSpeed = 0.0f;
    float m_throttle = 0.0f;
    uint8_t m_reverseRequested = 0;
    uint8_t m_freeRev = 0;
    float m_smoothedThrottle = 0.0f;
    uint8_t m_cut = 0;
    float m_wheelSpeed = 0.0f;
};
