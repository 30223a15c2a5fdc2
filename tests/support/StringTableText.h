#pragma once

// The text of string table entries as the content builder writes them.
#include <string>

/// One entry: its five-digit id and its text, on a line of its own.
inline std::u16string StringTableEntry(const char16_t* id, const char16_t* text)
{
    return std::u16string(u"<ID>") + id + u"</ID><TEXT>" + text + u"</TEXT>\r\n";
}
