#pragma once

#include <cstdint>
#include <string>

/// Axes, hats and buttons a joystick reading holds.
inline constexpr int kJoystickAxisCount = 8;
inline constexpr int kJoystickPovCount = 4;
inline constexpr int kJoystickButtonCount = 32;
/// A hat that points nowhere (or somewhere between the four directions the game reads).
inline constexpr int32_t kJoystickPovCentred = -1;
/// The largest constant force, in the device's units.
inline constexpr int32_t kJoystickForceMax = 10000;

/// One reading of a joystick, in the layout the game reads: axes within the range set with
/// SetAxisRange (X, Y down positive, Z, Rx, Ry, Rz, two sliders), hats in hundredths of a degree
/// clockwise from up or kJoystickPovCentred, buttons down when bit 7 is set.
struct JoystickState2
{
    int32_t m_axes[kJoystickAxisCount] = {};
    int32_t m_pov[kJoystickPovCount] = {kJoystickPovCentred, kJoystickPovCentred, kJoystickPovCentred,
                                        kJoystickPovCentred};
    uint8_t m_buttons[kJoystickButtonCount] = {};
};

/// What a joystick's Poll answers.
enum EJoystickPoll
{
    EJoystickPoll_Ok,
    EJoystickPoll_Lost,        ///< acquisition lost: acquire again
    EJoystickPoll_ReadFault,   ///< the read failed outright: acquire again, twice
};

/// A game controller the host knows of, as EnumerateJoysticks lists it.
struct JoystickInfo
{
    std::u16string m_name;           ///< its display name
    uint32_t m_productId = 0;        ///< (product << 16) | vendor
    bool m_isPad = false;            ///< it is already served as a pad, so the joystick role skips it
    bool m_hasForceFeedback = false;
};

/// One opened joystick. Main thread only.
class JoystickDevice
{
public:
    virtual ~JoystickDevice() = default;

    /// Every axis reads from minimum to maximum from now on.
    virtual bool SetAxisRange(int32_t minimum, int32_t maximum) = 0;
    /// Readings within this share of the range around the centre read as centred (1/10000ths).
    virtual bool SetDeadZone(int32_t tenThousandths) = 0;
    virtual bool Acquire() = 0;
    virtual void Unacquire() = 0;
    virtual EJoystickPoll Poll() = 0;
    /// The state of the last Poll; false when the device cannot be read.
    virtual bool GetState(JoystickState2& out) = 0;
    /// Axes the constant force acts on: 0 without force feedback, else 1 or 2.
    virtual int GetForceFeedbackAxes() = 0;
    /// Creates and starts the constant force at 0, of infinite duration; false without force feedback.
    virtual bool StartConstantForce() = 0;
    /// Sets the constant force's magnitude, ±kJoystickForceMax.
    virtual bool SetConstantForce(int32_t magnitude) = 0;
    virtual void StopForce() = 0;
};
