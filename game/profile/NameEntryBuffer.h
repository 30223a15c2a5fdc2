#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class InputService;

/// A short text typed on the keyboard: a new save's name or a code. Letters and digits come by the
/// keys' names (Shift and Caps Lock choose the case), with "-", "_", "=", "+", the space bar as "_"
/// and the keypad's digits, minus and plus. Nothing is added once full, nor a blank as the first
/// character; Backspace takes the last.
class NameEntryBuffer
{
public:
    /// The characters of a save's name.
    static constexpr size_t kSaveNameCapacity = 16;

    /// Which names of the letter and digit keys are typed: a save's name takes a key's name only
    /// when it is one character of the save-name alphabet (else the table's character, so the save
    /// stays listed); a code takes the first character of any name, and its check refuses the rest.
    enum EKeyNames
    {
        EKeyNames_SaveAlphabet,
        EKeyNames_FirstCharacter,
    };

    explicit NameEntryBuffer(size_t capacity = kSaveNameCapacity, EKeyNames keyNames = EKeyNames_SaveAlphabet)
        : m_capacity(capacity), m_keyNames(keyNames)
    {
    }

    void Clear() { m_text.clear(); }
    void Set(std::u16string_view text) { m_text = text.substr(0, m_capacity); }
    const std::u16string& GetText() const { return m_text; }
    size_t GetCapacity() const { return m_capacity; }
    /// Whether the text holds a character other than a blank ("_" typed by the space bar, or " ").
    bool HasNonBlank() const;
    /// Adds one character by the rules above; false when it is not added.
    bool Type(char16_t c);

    /// Reads the keys that went down in this tick: characters are appended, Backspace removes the
    /// last. True when Enter (or keypad Enter) ended the entry with a non-blank text.
    bool Update(const InputService& input);

    /// Whether a character may be typed at all: digits, letters of both cases, "-", "_", "=", "+".
    static bool IsAllowed(char16_t c);

private:
    /// The character a letter or digit key types by the keyboard's name of it, or `fallback`.
    char16_t ByKeyName(const InputService& input, uint32_t code, char16_t fallback, bool upper) const;

    size_t m_capacity;
    EKeyNames m_keyNames;
    std::u16string m_text;
};
