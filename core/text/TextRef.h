#pragma once

#include <cstdint>

/// What the users of texts draw when a reference names neither an entry nor a plain string.
inline constexpr const char* kNoStringText = "no localised or non-localised string available";

/// A reference to a text, owning nothing. Its forms:
/// - none: id kNone, no pointer, key kNone;
/// - localised: an entry id (>= 0) of the LOCT string table whose key is the table key (>= 0);
/// - plain: id and key kPlain, the pointer the string;
/// - a text pointer only: id and key kNone, the pointer the string.
struct TextRef
{
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kPlain = -2;

    int32_t m_stringId = kNone;          ///< the entry's id
    int32_t m_tableKey = kNone;          ///< the key of the entry's LOCT table
    const char* m_text = nullptr;        ///< a string, used when no entry is named

    void Clear() { *this = TextRef{}; }
    /// Names an entry; the pointer and the key are cleared.
    void SetTextId(int32_t id)
    {
        m_stringId = id;
        m_text = nullptr;
        m_tableKey = kNone;
    }
    void SetTableKey(int32_t key) { m_tableKey = key; }
    /// The plain form.
    void SetPlainText(const char* text)
    {
        m_stringId = kPlain;
        m_tableKey = kPlain;
        m_text = text;
    }
    /// Sets the pointer alone.
    void SetTextPointer(const char* text) { m_text = text; }
    void Assign(const TextRef& other) { *this = other; }
    void CopyFrom(const TextRef& other) { *this = other; }

    int32_t GetTextId() const { return m_stringId; }
    int32_t GetTableKey() const { return m_tableKey; }
    const char* GetPlainText() const { return m_text; }
    /// The string of the plain form, else null.
    const char* GetPlainString() const
    {
        return m_stringId == kPlain && m_tableKey == kPlain ? m_text : nullptr;
    }
    bool IsLocalised() const { return m_stringId >= 0 && m_tableKey >= 0; }

    /// A reference to an entry equals another with the same id; the other forms are equal when
    /// their strings are the same (plain texts with different strings are different texts).
    bool operator==(const TextRef& other) const
    {
        return m_stringId >= 0 ? m_stringId == other.m_stringId : m_text == other.m_text;
    }

    bool NamesEntry() const { return m_stringId != kNone && m_stringId != kPlain && m_tableKey != kNone; }
    bool HoldsText() const { return !NamesEntry() && m_text != nullptr; }

    /// "%t" for an entry (its argument the string id, looked up in the style's table), "%s" for a
    /// plain string or for neither (whose argument is then kNoStringText).
    const char* DrawFormat() const { return NamesEntry() ? "%t" : "%s"; }
    const char* DrawText() const { return HoldsText() ? m_text : kNoStringText; }
};
