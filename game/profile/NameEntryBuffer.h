#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class InputService;

/// The name a new save is given, typed on the keyboard: 16 characters of the save-name alphabet.
class NameEntryBuffer
{
public:
    static constexpr size_t kCapacity = 16;

    void Clear() { m_text.clear(); }
    void Set(std::u16string_view text) { m_text = text.substr(0, kCapacity); }
    const std::u16string& GetText() const { return m_text; }
    /// Whether the name holds a character other than a blank ("_" typed by the space bar, or " ").
    bool HasNonBlank() const;

    /// Reads the keys that went down in this tick: characters are appended (never a blank first
    /// one, nothing once full), Backspace removes the last. True when Enter (or keypad Enter) ended
    /// the entry with a non-blank name.
    bool Update(const InputService& input);

private:
    /// Appends one typed character, by the rules above.
    void Type(char16_t c);

    std::u16string m_text;
};
