#pragma once

#include <cstdint>

/// What the users of texts draw when a reference names neither an entry nor a plain string.
inline constexpr const char* kNoStringText = "no localised or non-localised string available";

/// A text as its users hold it: an entry of a localised string table (string id and table), or a
/// plain string, or neither. Drawn with the format DrawFormat() answers and its one argument.
struct TextRef
{
    static constexpr int32_t kNone = -1;

    int32_t m_stringId = kNone;          ///< the entry's id, kNone for no entry
    int32_t m_table = kNone;             ///< the StringTableManager index of the entry's table
    const char* m_text = nullptr;        ///< a plain string, used when no entry is named

    bool NamesEntry() const { return m_stringId != kNone && m_table != kNone; }
    bool HoldsText() const { return !NamesEntry() && m_text != nullptr; }

    /// "%t" for an entry (its argument the string id, looked up in the style's table), "%s" for a
    /// plain string or for neither (whose argument is then kNoStringText).
    const char* DrawFormat() const { return NamesEntry() ? "%t" : "%s"; }
    const char* DrawText() const { return HoldsText() ? m_text : kNoStringText; }
};
