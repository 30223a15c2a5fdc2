#pragma once

#include <cstddef>
#include <string>

class InputService;

/// A short text typed on the keyboard: letters and digits by the keys' names (Shift and Caps Lock
/// choose the case), "-", "_", "=", "+", the space bar as "_" and the keypad's digits, minus and
/// plus. Nothing is added once full, nor a blank as the first character; Backspace takes the last.
class CodeTextEntry
{
public:
    explicit CodeTextEntry(size_t capacity) : m_capacity(capacity) {}

    void Clear() { m_text.clear(); }
    const std::u16string& GetText() const { return m_text; }
    /// Whether the text holds a character other than a blank ("_" or " ").
    bool HasNonBlank() const;
    /// Adds one character by the rules above; false when it is not added.
    bool Type(char16_t c);
    /// Reads the keys that went down in this tick; true when Enter (main or keypad) went down
    /// while the text has a character other than a blank.
    bool Update(const InputService& input);
    /// Whether a character may be typed at all: digits, letters of both cases, "-", "_", "=", "+".
    static bool IsAllowed(char16_t c);

private:
    size_t m_capacity;
    std::u16string m_text;
};
