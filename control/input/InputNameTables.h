#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

/// One named input of the binding files: its word, its input code (or axis index) and the id of
/// its display text in the controls string table (keyboard keys show the device's own key names).
struct InputNameEntry
{
    const char* m_name;
    uint32_t m_code;
    uint32_t m_textId;
};

inline constexpr size_t kKeyboardNameCount = 143;

/// The keyboard entries in table order (the order of KeyDisplayNames).
std::span<const InputNameEntry> KeyboardNameEntries();

/// A button by name, without regard to case: keyboard, mouse, pad, then joystick names.
const InputNameEntry* FindButtonName(const char* name);
/// An axis by name, without regard to case.
const InputNameEntry* FindAxisName(const char* name);

/// The keyboard entry index of a scan code, or -1.
int FindKeyboardEntryIndex(uint32_t scanCode);
/// The mouse, pad or joystick entry of a button code, or null.
const InputNameEntry* FindNonKeyboardButton(uint32_t code);
/// The entry of an axis index, or null.
const InputNameEntry* FindAxisEntry(uint32_t axis);
