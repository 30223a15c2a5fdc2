/*
 * Turns key presses into a short text, one game tick at a time. Update walks a fixed key table,
 * picks each newly pressed key's character by Shift and Caps Lock, lets the keyboard's own key
 * name replace it for letters and digits, and appends it through Type, which enforces the capacity
 * and the rule on leading blanks. Backspace and Enter are looked at after the characters, so they
 * act on a text that already holds this tick's typing.
 */
#include "game/profile/NameEntryBuffer.h"

#include "core/input/InputService.h"
#include "game/profile/SaveList.h"

#include <algorithm>
#include <iterator>

namespace
{
/// A key of the table: its characters without and with Shift, its scan code, and whether the
/// keyboard's name of the key gives the character (letters and digits).
struct NameKey
{
    char16_t m_lower;
    char16_t m_upper;
    uint32_t m_code;
    bool m_named;
};

// Rows marked false, such as the keypad's, always type the table's character; the digits have
// equal characters in both columns, so Shift leaves them alone.
constexpr NameKey kNameKeys[] = {
    {u'0', u'0', 11, true},  {u'1', u'1', 2, true},   {u'2', u'2', 3, true},   {u'3', u'3', 4, true},
    {u'4', u'4', 5, true},   {u'5', u'5', 6, true},   {u'6', u'6', 7, true},   {u'7', u'7', 8, true},
    {u'8', u'8', 9, true},   {u'9', u'9', 10, true},  {u'a', u'A', 30, true},  {u'b', u'B', 48, true},
    {u'c', u'C', 46, true},  {u'd', u'D', 32, true},  {u'e', u'E', 18, true},  {u'f', u'F', 33, true},
    {u'g', u'G', 34, true},  {u'h', u'H', 35, true},  {u'i', u'I', 23, true},  {u'j', u'J', 36, true},
    {u'k', u'K', 37, true},  {u'l', u'L', 38, true},  {u'm', u'M', 50, true},  {u'n', u'N', 49, true},
    {u'o', u'O', 24, true},  {u'p', u'P', 25, true},  {u'q', u'Q', 16, true},  {u'r', u'R', 19, true},
    {u's', u'S', 31, true},  {u't', u'T', 20, true},  {u'u', u'U', 22, true},  {u'v', u'V', 47, true},
    {u'w', u'W', 17, true},  {u'x', u'X', 45, true},  {u'y', u'Y', 21, true},  {u'z', u'Z', 44, true},
    {u'-', u'_', 12, false}, {u'=', u'+', 13, false}, {u'_', u'_', 57, false}, {u'0', u'0', 82, false},
    {u'1', u'1', 79, false}, {u'2', u'2', 80, false}, {u'3', u'3', 81, false}, {u'4', u'4', 75, false},
    {u'5', u'5', 76, false}, {u'6', u'6', 77, false}, {u'7', u'7', 71, false}, {u'8', u'8', 72, false},
    {u'9', u'9', 73, false}, {u'-', u'-', 74, false}, {u'+', u'+', 78, false},
};
// A row added or removed must change this count as well.
static_assert(std::size(kNameKeys) == 51);

constexpr uint32_t kLeftShift = 42;
constexpr uint32_t kRightShift = 54;
constexpr uint32_t kBackspace = 14;
constexpr uint32_t kEnter = 28;
constexpr uint32_t kKeypadEnter = 156;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'_';
}

// True only in the tick the key goes down, so a held key types once and does not repeat.
bool WentDown(const InputService& input, uint32_t code)
{
    return input.IsDown(0, code) && !input.WasDown(0, code);
}

// Changes only a to z and A to Z; digits and accented letters come back as they are.
char16_t ChangeCase(char16_t c, bool upper)
{
    if (upper && c >= u'a' && c <= u'z')
        return char16_t(c - u'a' + u'A');
    if (!upper && c >= u'A' && c <= u'Z')
        return char16_t(c - u'A' + u'a');
    return c;
}
} // namespace

bool NameEntryBuffer::IsAllowed(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' || c == u'_' ||
           c == u'=' || c == u'+';
}

bool NameEntryBuffer::HasNonBlank() const
{
    return std::any_of(m_text.begin(), m_text.end(), [](char16_t c) { return !IsBlank(c); });
}

bool NameEntryBuffer::Type(char16_t c)
{
    // Since a blank cannot come first, "_" is refused on an empty text but accepted after "a".
    if (m_text.size() >= m_capacity || (m_text.empty() && IsBlank(c)))
        return false;
    m_text.push_back(c);
    return true;
}

char16_t NameEntryBuffer::ByKeyName(const InputService& input, uint32_t code, char16_t fallback, bool upper) const
{
    char16_t name[8] = {};
    // The keyboard's own name of the key, so a layout's letters are typed as it labels them.
    if (!input.GetKeyName(code, name, std::size(name)) || name[0] == u'\0')
        return fallback;
    // A name outside the save-name alphabet would make the save unlisted: the table's then.
    if (m_keyNames == EKeyNames_SaveAlphabet &&
        (name[1] != u'\0' || !IsSaveNameInAlphabet(std::u16string_view(name, 1))))
        return fallback;
    return ChangeCase(name[0], upper);
}

bool NameEntryBuffer::Update(const InputService& input)
{
    const bool shift = input.IsDown(0, kLeftShift) || input.IsDown(0, kRightShift);
    // Shift and Caps Lock cancel each other: with both on, the lower characters are typed.
    const bool upper = shift != input.CapsLockToggle();
    // Keys pressed in the same tick are appended in table order, whichever went down first.
    for (const NameKey& key : kNameKeys)
    {
        if (!WentDown(input, key.m_code))
            continue;
        const char16_t c = upper ? key.m_upper : key.m_lower;
        (void)Type(key.m_named ? ByKeyName(input, key.m_code, c, upper) : c);
    }
    if (WentDown(input, kBackspace) && !m_text.empty())
        m_text.pop_back();
    // Enter on an empty or all-blank text is ignored and the entry goes on.
    return (WentDown(input, kEnter) || WentDown(input, kKeypadEnter)) && HasNonBlank();
}
