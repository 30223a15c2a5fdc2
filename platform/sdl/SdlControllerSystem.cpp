/*
 * Serves pads and joysticks to the input layer through SDL2. A pad is looked up by user number and
 * its handle is kept open between calls, while a joystick is listed by index and then handed out
 * as a device object that owns its SDL handles. Pads and joysticks start their subsystems
 * separately, on first use, and remember the outcome. A joystick device has to be acquired before
 * it is polled and read, and its force has to be started before a strength is set. Joystick
 * devices must be destroyed before the system that opened them, because its destructor shuts the
 * subsystems down.
 */
#include "platform/sdl/SdlControllerSystem.h"

#include "platform/BackendMakers.h"
#include "platform/sdl/SdlKeyboardMouseDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
/// Pad button bits, in the layout the input layer reads.
struct ButtonBit
{
    SDL_GameControllerButton m_button;
    uint16_t m_bit;
};
constexpr ButtonBit kButtonBits[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
    {SDL_CONTROLLER_BUTTON_START, 0x0010},         {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},     {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
    {SDL_CONTROLLER_BUTTON_A, 0x1000},             {SDL_CONTROLLER_BUTTON_B, 0x2000},
    {SDL_CONTROLLER_BUTTON_X, 0x4000},             {SDL_CONTROLLER_BUTTON_Y, 0x8000},
};

/// What a pad reports itself as: a game controller of the gamepad kind.
constexpr uint8_t kPadTypeGamepad = 1;
constexpr uint8_t kPadSubTypeGamepad = 1;
constexpr uint8_t kPadSubTypeWheel = 2;
constexpr uint8_t kPadSubTypeArcadeStick = 3;
constexpr uint8_t kPadSubTypeFlightStick = 4;
/// Characters of a joystick's display name, the terminator included.
constexpr size_t kJoystickNameUnits = 64;
/// How long one rumble request of a joystick without a haptic device lasts; repeated per poll (ms).
constexpr uint32_t kJoystickRumbleMilliseconds = 250;
constexpr int32_t kSdlAxisMinimum = -32768;
// The distance from the lowest axis value to the highest: 32767 - (-32768).
constexpr int32_t kSdlAxisSpan = 65535;
constexpr int32_t kSdlHapticLevelMax = 32767;
constexpr uint32_t kSdlRumbleMax = 65535;
constexpr int32_t kDeadZoneScale = 10000;   ///< dead zones are given in 1/10000ths of the range

/// A joystick opened through SDL, with its haptic device for the constant force when it has one,
/// else its rumble motors.
class SdlJoystickDevice final : public JoystickDevice
{
public:
    SdlJoystickDevice(SDL_Joystick* joystick, SDL_Haptic* haptic) : m_joystick(joystick), m_haptic(haptic) {}
    // The force stops first because that still needs the handles, and the haptic device closes
    // before the joystick it was opened from, as SDL asks. The object owns both.
    ~SdlJoystickDevice() override
    {
        StopForce();
        if (m_haptic != nullptr)
            SDL_HapticClose(m_haptic);
        SDL_JoystickClose(m_joystick);
    }
    SdlJoystickDevice(const SdlJoystickDevice&) = delete;
    SdlJoystickDevice& operator=(const SdlJoystickDevice&) = delete;

    // Refuses an empty or reversed range and keeps the old one, so minimum < maximum holds for the
    // scaling in GetState.
    bool SetAxisRange(int32_t minimum, int32_t maximum) override
    {
        if (minimum >= maximum)
            return false;
        m_minimum = minimum;
        m_maximum = maximum;
        return true;
    }
    bool SetDeadZone(int32_t tenThousandths) override
    {
        if (tenThousandths < 0 || tenThousandths > kDeadZoneScale)
            return false;
        m_deadZone = tenThousandths;
        return true;
    }
    // Takes nothing from SDL: being acquired is a flag kept here, and it can be set only while the
    // joystick is plugged in.
    bool Acquire() override
    {
        m_acquired = SDL_JoystickGetAttached(m_joystick) == SDL_TRUE;
        return m_acquired;
    }
    void Unacquire() override { m_acquired = false; }
    // A pulled plug is reported once as a read fault, which also clears the flag; later polls say
    // lost until Acquire succeeds again.
    EJoystickPoll Poll() override
    {
        if (!m_acquired)
            return EJoystickPoll_Lost;
        if (SDL_JoystickGetAttached(m_joystick) != SDL_TRUE)
        {
            m_acquired = false;
            return EJoystickPoll_ReadFault;
        }
        SDL_JoystickUpdate();
        return EJoystickPoll_Ok;
    }
    // Reads what the last SDL update left, so Poll comes first for fresh values. Axes, hats and
    // buttons the joystick lacks keep the defaults of JoystickState2, and those beyond the fixed
    // counts are dropped.
    bool GetState(JoystickState2& out) override
    {
        if (!m_acquired)
            return false;
        out = JoystickState2{};
        const int axes = std::min(SDL_JoystickNumAxes(m_joystick), kJoystickAxisCount);
        const int32_t centre = m_minimum + (m_maximum - m_minimum) / 2;
        // The dead zone is a share of half the range, applied on either side of the centre. For
        // -1000..1000 and a dead zone of 1000 the band is 1000 * 1000 / 10000 = 100, so readings
        // from -100 to 100 become 0.
        const int64_t deadBand = int64_t(m_maximum - m_minimum) / 2 * m_deadZone / kDeadZoneScale;
        for (int axis = 0; axis < axes; ++axis)
        {
            int32_t value = SdlControllerSystem::ScaleAxis(SDL_JoystickGetAxis(m_joystick, axis), m_minimum, m_maximum);
            if (std::abs(int64_t(value) - centre) <= deadBand)
                value = centre;
            out.m_axes[axis] = value;
        }
        const int hats = std::min(SDL_JoystickNumHats(m_joystick), kJoystickPovCount);
        for (int hat = 0; hat < hats; ++hat)
            out.m_pov[hat] = SdlControllerSystem::PovFromHat(SDL_JoystickGetHat(m_joystick, hat));
        const int buttons = std::min(SDL_JoystickNumButtons(m_joystick), kJoystickButtonCount);
        for (int button = 0; button < buttons; ++button)
            out.m_buttons[button] = SDL_JoystickGetButton(m_joystick, button) != 0 ? 0x80 : 0;
        return true;
    }
    // Zero means no force at all. A constant-force haptic device counts as one or two axes,
    // whatever number SDL reports, and plain rumble motors count as one.
    int GetForceFeedbackAxes() override
    {
        if (m_haptic != nullptr && (SDL_HapticQuery(m_haptic) & SDL_HAPTIC_CONSTANT) != 0)
            return std::clamp(SDL_HapticNumAxes(m_haptic), 1, 2);
        return SDL_JoystickHasRumble(m_joystick) == SDL_TRUE ? 1 : 0;
    }
    // Loads and runs an endless effect at level 0, so nothing is felt until SetConstantForce gives
    // a strength. With rumble motors alone it only sets the flag, and an m_effectId of -1 sends
    // later strengths to them.
    bool StartConstantForce() override
    {
        const int axes = GetForceFeedbackAxes();
        if (axes == 0)
            return false;
        m_forceRunning = true;
        if (m_haptic == nullptr || (SDL_HapticQuery(m_haptic) & SDL_HAPTIC_CONSTANT) == 0)
            return true;   // the rumble motors stand in
        // The device's own centring would otherwise pull against the force the game asks for.
        if ((SDL_HapticQuery(m_haptic) & SDL_HAPTIC_AUTOCENTER) != 0)
            SDL_HapticSetAutocenter(m_haptic, 0);
        m_effect = SDL_HapticEffect{};
        m_effect.type = SDL_HAPTIC_CONSTANT;
        m_effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        // The direction stays fixed along the first axis; the sign of the level turns the force
        // round.
        m_effect.constant.direction.dir[0] = 1;
        m_effect.constant.length = SDL_HAPTIC_INFINITY;
        m_effect.constant.level = 0;
        m_effectId = SDL_HapticNewEffect(m_haptic, &m_effect);
        if (m_effectId < 0 || SDL_HapticRunEffect(m_haptic, m_effectId, 1) != 0)
        {
            m_forceRunning = false;
            return false;
        }
        return true;
    }
    // Needs StartConstantForce first. The magnitude is clamped before scaling so that the result
    // fits SDL's 16-bit levels: kJoystickForceMax becomes 32767 for the haptic effect or 65535 for
    // the motors.
    bool SetConstantForce(int32_t magnitude) override
    {
        if (!m_forceRunning)
            return false;
        magnitude = std::clamp(magnitude, -kJoystickForceMax, kJoystickForceMax);
        if (m_effectId >= 0)
        {
            // The effect is already running, so sending the kept description again with another
            // level changes the force without creating a new effect.
            m_effect.constant.level = Sint16(magnitude * kSdlHapticLevelMax / kJoystickForceMax);
            return SDL_HapticUpdateEffect(m_haptic, m_effectId, &m_effect) == 0;
        }
        // Motors have no direction, so the sign is dropped and both get the same speed. The
        // request runs out by itself, so the caller has to repeat it to keep the force up.
        const auto speed = Uint16(uint32_t(std::abs(magnitude)) * kSdlRumbleMax / uint32_t(kJoystickForceMax));
        return SDL_JoystickRumble(m_joystick, speed, speed, kJoystickRumbleMilliseconds) == 0;
    }
    // Does nothing when no force runs, so the destructor can call it regardless. For the motors, a
    // request of strength 0 ends a rumble still playing.
    void StopForce() override
    {
        if (!m_forceRunning)
            return;
        if (m_effectId >= 0)
        {
            SDL_HapticStopEffect(m_haptic, m_effectId);
            SDL_HapticDestroyEffect(m_haptic, m_effectId);
            m_effectId = -1;
        }
        else
        {
            SDL_JoystickRumble(m_joystick, 0, 0, 0);
        }
        m_forceRunning = false;
    }

private:
    SDL_Joystick* m_joystick;
    SDL_Haptic* m_haptic;
    // Kept between calls because SDL takes the whole description again with every level change.
    SDL_HapticEffect m_effect{};
    // SDL's id of the loaded effect; negative sends strengths to the rumble motors.
    int m_effectId = -1;
    bool m_forceRunning = false;
    bool m_acquired = false;
    int32_t m_minimum = kSdlAxisMinimum;
    int32_t m_maximum = kSdlAxisMinimum + kSdlAxisSpan;
    int32_t m_deadZone = 0;
};
constexpr int16_t kTriggerFull = 32767;
constexpr uint8_t kPadTriggerFull = 255;

// Leaves out the packet number, since that is what the result of this comparison decides.
bool SameState(const PadState& a, const PadState& b)
{
    return a.m_buttons == b.m_buttons && a.m_leftTrigger == b.m_leftTrigger && a.m_rightTrigger == b.m_rightTrigger &&
           a.m_thumbLeftX == b.m_thumbLeftX && a.m_thumbLeftY == b.m_thumbLeftY &&
           a.m_thumbRightX == b.m_thumbRightX && a.m_thumbRightY == b.m_thumbRightY;
}
}  // namespace

// Pads close while their subsystem still runs. SDL counts the starts of a subsystem, so only those
// started here are given back, one quit for one start.
SdlControllerSystem::~SdlControllerSystem()
{
    for (SDL_GameController*& pad : m_pads)
    {
        if (pad != nullptr)
            SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    if (m_start == EStart_Started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (m_hapticStarted)
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    if (m_joystickStart == EStart_Started)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// There is one attempt only: a failed start is remembered, and later calls return false without
// asking SDL again.
bool SdlControllerSystem::IsPadLibraryLoaded()
{
    if (m_start == EStart_NotTried)
        m_start = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0 ? EStart_Started : EStart_Failed;
    return m_start == EStart_Started;
}

int16_t SdlControllerSystem::ThumbUp(int16_t axis)
{
    // -32768 has no positive twin: it becomes the largest value up.
    return axis == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-axis);
}

// Negative readings count as released. Half pressed, 16384 * 255 / 32767 rounds down to 127; the
// full 32767 gives 255.
uint8_t SdlControllerSystem::Trigger(int16_t axis)
{
    const int clamped = std::clamp<int>(axis, 0, kTriggerFull);
    return static_cast<uint8_t>(clamped * kPadTriggerFull / kTriggerFull);
}

// Finds the user's pad by counting game controllers alone: with a plain joystick at index 0 and
// controllers at 1 and 2, user 1 gets index 2. Callers index the per-user arrays only after a
// non-null result, which vouches for the range of user.
SDL_GameController* SdlControllerSystem::Pad(uint32_t user)
{
    if (user >= kMaxUsers || !IsPadLibraryLoaded())
        return nullptr;
    // A reference, so that the closing and opening below change the stored handle.
    SDL_GameController*& pad = m_pads[user];
    if (pad != nullptr && SDL_GameControllerGetAttached(pad))
        return pad;
    if (pad != nullptr)
    {
        SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    uint32_t controllers = 0;
    const int joysticks = SDL_NumJoysticks();
    for (int index = 0; index < joysticks; ++index)
    {
        if (!SDL_IsGameController(index))
            continue;
        if (controllers++ == user)
        {
            // A failed open leaves null here, and the next call tries again.
            pad = SDL_GameControllerOpen(index);
            break;
        }
    }
    return pad;
}

uint32_t SdlControllerSystem::PadGetState(uint32_t user, PadState& out)
{
    SDL_GameController* pad = Pad(user);
    if (pad == nullptr)
        return kPadNotConnected;
    // Refreshes SDL's readings; the getters below only return what the last update stored.
    SDL_GameControllerUpdate();
    PadState state;
    for (const ButtonBit& button : kButtonBits)
    {
        if (SDL_GameControllerGetButton(pad, button.m_button) != 0)
            state.m_buttons = static_cast<uint16_t>(state.m_buttons | button.m_bit);
    }
    state.m_leftTrigger = Trigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state.m_rightTrigger = Trigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    state.m_thumbLeftX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.m_thumbLeftY = ThumbUp(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    state.m_thumbRightX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    state.m_thumbRightY = ThumbUp(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    // The packet number moves only when the reading changed.
    if (!SameState(state, m_lastStates[user]))
        ++m_packets[user];
    // Stored before the packet number is filled in, as the count itself lives in m_packets. A pad
    // held still keeps its number from call to call, and a reading with several changes raises it
    // by just one.
    m_lastStates[user] = state;
    state.m_packetNumber = m_packets[user];
    out = state;
    return kPadOk;
}

// A new request replaces the one still playing, so two zero strengths stop the motors.
uint32_t SdlControllerSystem::PadSetState(uint32_t user, const PadVibration& vibration)
{
    SDL_GameController* pad = Pad(user);
    if (pad == nullptr)
        return kPadNotConnected;
    // A pad without motors takes the request and does nothing, as a pad with them would.
    SDL_GameControllerRumble(pad, vibration.m_leftMotor, vibration.m_rightMotor, kRumbleMilliseconds);
    return kPadOk;
}

uint32_t SdlControllerSystem::PadGetCapabilities(uint32_t user, uint32_t /*flags*/, PadCapabilities& out)
{
    if (Pad(user) == nullptr)
        return kPadNotConnected;
    out = PadCapabilities{};
    out.m_type = kPadTypeGamepad;
    // The sub-type comes from the joystick beneath the pad. Pad has just checked or filled
    // m_pads[user], so the stored handle is not null here.
    switch (SDL_JoystickGetType(SDL_GameControllerGetJoystick(m_pads[user])))
    {
    case SDL_JOYSTICK_TYPE_WHEEL:
        out.m_subType = kPadSubTypeWheel;
        break;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK:
        out.m_subType = kPadSubTypeArcadeStick;
        break;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
        out.m_subType = kPadSubTypeFlightStick;
        break;
    default:
        out.m_subType = kPadSubTypeGamepad;
        break;
    }
    return kPadOk;
}

// The result speaks for the joystick subsystem alone; m_hapticStarted tells the other methods
// whether to ask for haptics.
bool SdlControllerSystem::StartJoysticks()
{
    if (m_joystickStart == EStart_NotTried)
    {
        m_joystickStart = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 ? EStart_Started : EStart_Failed;
        // Without haptics the joystick's rumble motors stand in for the constant force.
        m_hapticStarted = m_joystickStart == EStart_Started && SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    }
    return m_joystickStart == EStart_Started;
}

// Shifts the axis to 0..65535, then scales it in 64 bits so that a wide range cannot overflow the
// product. For -1000..1000, axis 0 gives 32768 * 2000 / 65535 = 1000, hence 0, and 32767 gives
// exactly 1000.
int32_t SdlControllerSystem::ScaleAxis(int16_t axis, int32_t minimum, int32_t maximum)
{
    const int64_t span = int64_t(maximum) - minimum;
    return int32_t(minimum + (int64_t(axis) - kSdlAxisMinimum) * span / kSdlAxisSpan);
}

int32_t SdlControllerSystem::PovFromHat(uint8_t hat)
{
    switch (hat)
    {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFT:
        return 27000;
    default:
        return kJoystickPovCentred;
    }
}

// SDL reports an error as a negative count; then the loop does not run and the result is 0.
int SdlControllerSystem::EnumerateJoysticks(JoystickInfo* out, int capacity)
{
    if (!StartJoysticks())
        return 0;
    const int count = std::min(SDL_NumJoysticks(), capacity);
    for (int index = 0; index < count; ++index)
    {
        JoystickInfo info;
        char16_t name[kJoystickNameUnits];
        const char* utf8 = SDL_JoystickNameForIndex(index);
        SdlUtf8ToUtf16(utf8 != nullptr ? utf8 : "", name, kJoystickNameUnits);
        info.m_name = name;
        // Product in the high half, vendor in the low: product 0x1234 and vendor 0x5678 give
        // 0x12345678.
        info.m_productId = (uint32_t(SDL_JoystickGetDeviceProduct(index)) << 16) | SDL_JoystickGetDeviceVendor(index);
        info.m_isPad = SDL_IsGameController(index) == SDL_TRUE;
        // Force feedback can be asked about only on an open joystick. SDL counts the opens, so
        // closing it here does not disturb a device already handed out. If the open fails, the
        // joystick is still listed.
        if (SDL_Joystick* joystick = SDL_JoystickOpen(index))
        {
            info.m_hasForceFeedback = (m_hapticStarted && SDL_JoystickIsHaptic(joystick) == 1) ||
                                      SDL_JoystickHasRumble(joystick) == SDL_TRUE;
            SDL_JoystickClose(joystick);
        }
        out[index] = info;
    }
    return std::max(count, 0);
}

// The index is SDL's own, as in EnumerateJoysticks, and may name another joystick once devices
// come or go. The returned device takes over both handles; a null haptic, also the result of a
// failed open, leaves it with the rumble motors.
std::unique_ptr<JoystickDevice> SdlControllerSystem::OpenJoystick(int index, bool /*exclusive*/)
{
    if (!StartJoysticks() || index < 0 || index >= SDL_NumJoysticks())
        return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr)
        return nullptr;
    SDL_Haptic* haptic = nullptr;
    if (m_hapticStarted && SDL_JoystickIsHaptic(joystick) == 1)
        haptic = SDL_HapticOpenFromJoystick(joystick);
    return std::make_unique<SdlJoystickDevice>(joystick, haptic);
}

// Starts nothing in SDL; that waits for the first call that needs a pad or joystick.
std::unique_ptr<ControllerSystem> MakeSdlControllerSystem()
{
    return std::make_unique<SdlControllerSystem>();
}
