#pragma once

#include <cstdint>

// Input codes: 16 bits whose top four name the device class. Keyboard keys are their scan codes.

inline constexpr uint32_t kInputClassMask = 0xF000;
inline constexpr uint32_t kInputIndexMask = 0x0FFF;
inline constexpr uint32_t kInputClassKeyboard = 0x0000;   ///< 0x00-0xFF: scan code
inline constexpr uint32_t kInputClassJoystick = 0x1000;   ///< buttons 0-31, then four hats of four directions
inline constexpr uint32_t kInputClassMouse = 0x2000;      ///< buttons 0-7
inline constexpr uint32_t kInputClassPad = 0x4000;        ///< the pad inputs below
inline constexpr uint32_t kInputClassFixed = 0x8000;

inline constexpr uint32_t kInputCodeNeverDown = 0x8000;
inline constexpr uint32_t kInputCodeAlwaysDown = 0x8001;

inline constexpr uint32_t kKeyboardKeyCount = 256;
inline constexpr uint32_t kMouseButtonCount = 8;
inline constexpr uint32_t kJoystickButtonInputs = 32;
inline constexpr uint32_t kJoystickInputCount = 48;   ///< 32 buttons and 4 hats × 4 directions

/// The pad's inputs, in the order of their codes (kInputClassPad + n).
enum EPadInput : uint32_t
{
    EPadInput_DpadUp = 0,
    EPadInput_DpadDown = 1,
    EPadInput_DpadLeft = 2,
    EPadInput_DpadRight = 3,
    EPadInput_Start = 4,
    EPadInput_Back = 5,
    EPadInput_LeftThumb = 6,
    EPadInput_RightThumb = 7,
    EPadInput_LeftShoulder = 8,
    EPadInput_RightShoulder = 9,
    EPadInput_A = 10,
    EPadInput_B = 11,
    EPadInput_X = 12,
    EPadInput_Y = 13,
    EPadInput_LeftTrigger = 14,
    EPadInput_RightTrigger = 15,
    EPadInput_Disconnected = 16,
    EPadInput_NeverDown = 17,    ///< what kInputCodeNeverDown reads
    EPadInput_AlwaysDown = 18,   ///< what kInputCodeAlwaysDown reads
    EPadInput_Count = 19,
};

/// Axis indices of InputService::GetAxis.
enum EInputAxis : uint32_t
{
    EInputAxis_JoystickX = 0,
    EInputAxis_JoystickY = 1,         ///< up positive
    EInputAxis_JoystickZ = 2,
    EInputAxis_JoystickRx = 3,
    EInputAxis_JoystickRy = 4,
    EInputAxis_JoystickRz = 5,
    EInputAxis_JoystickSlider1 = 6,   ///< negated
    EInputAxis_JoystickSlider2 = 7,   ///< negated
    EInputAxis_MouseX = 8,
    EInputAxis_MouseY = 9,
    EInputAxis_MouseWheel = 10,
    EInputAxis_PadLeftX = 11,
    EInputAxis_PadRightX = 12,
    EInputAxis_PadLeftY = 13,
    EInputAxis_PadRightY = 14,
    EInputAxis_None = 15,
};

/// Keyboard scan codes the input layer itself names.
inline constexpr uint32_t kScanCodeCapsLock = 0x3A;
