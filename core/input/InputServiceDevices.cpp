// The input service's device choice and output: the vibration device, vibration and the host's Caps Lock.

#include "core/input/InputService.h"

#include "core/input/RumblePreset.h"
#include "platform/input/KeyboardMouseDevice.h"

// The keyboard and mouse slot is accepted even when empty. Refusing a slot still changes the
// selection: it falls back to that slot and returns false. The joystick's own flag is updated
// along with it, because OnEvent relies on it.
bool InputService::SelectVibrationDevice(int slot)
{
    const bool accepted = slot == kKeyboardMouseSlot || (slot > 0 && SlotKind(slot) != ESlotKind_Empty);
    m_selected = accepted ? slot : kKeyboardMouseSlot;
    m_joystick.SetSelected(SlotKind(m_selected) == ESlotKind_Joystick);
    return accepted;
}

int InputService::NextDeviceIndex(int slot) const
{
    for (int step = 1; step <= kSlotCount; ++step)
    {
        // The second modulo brings a negative remainder back into range. With slots 0 and 2
        // filled, slot 0 leads to 2 and slot 2 to 0. The last step is the starting slot itself, so
        // a lone device finds itself.
        const int candidate = ((slot + step) % kSlotCount + kSlotCount) % kSlotCount;
        if (m_slots[candidate] != ESlotKind_Empty)
            return candidate;
    }
    return kKeyboardMouseSlot;
}

int InputService::PreviousDeviceIndex(int slot) const
{
    for (int step = 1; step <= kSlotCount; ++step)
    {
        // From slot 0 the first step gives -1, which wraps to 2.
        const int candidate = ((slot - step) % kSlotCount + kSlotCount) % kSlotCount;
        if (m_slots[candidate] != ESlotKind_Empty)
            return candidate;
    }
    return kKeyboardMouseSlot;
}

InputJoystick* InputService::JoystickOf(int slot)
{
    return SlotKind(slot) == ESlotKind_Joystick ? &m_joystick : nullptr;
}

void InputService::SetVibration(int player, float strength)
{
    if (player != 0)
        return;
    // With the keyboard and mouse selected the strength is dropped, not kept for a later device.
    if (SlotKind(m_selected) == ESlotKind_Joystick)
        m_joystick.SetStrength(strength);
    else if (SlotKind(m_selected) == ESlotKind_Pad)
        m_pad.SetVibrationScale(strength);
}

void InputService::PlayVibrationEffect(int player, uint32_t channelFlags, const RumblePreset& preset)
{
    if (player != 0)
        return;
    // Flags of 2 mean motor 1, channel 0; flags of 3 mean motor 1, channel 1. Higher bits are
    // ignored.
    const int motor = int((channelFlags >> 1) & 1);
    const int channel = int(channelFlags & 1);
    if (SlotKind(m_selected) == ESlotKind_Joystick)
        m_joystick.Player(motor).Start(channel, preset.m_values);
    else if (SlotKind(m_selected) == ESlotKind_Pad)
        m_pad.Player(motor).Start(channel, preset.m_values);
}

void InputService::SetCapsLock(bool on)
{
    // The pulse toggles the lock, so sending it when the state already matches would reverse it.
    if (m_device == nullptr || m_device->GetCapsLock() == on)
        return;
    // The Caps Lock key itself, as typed: it is not an extended key.
    m_device->PulseLockKey(uint8_t(kScanCodeCapsLock));
}
