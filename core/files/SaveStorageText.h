#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text conversions of save storage. Save names, descriptions and the save folder are UTF-16, as
// the header stores them; host paths and the inspection command's output are UTF-8.

/// The UTF-8 form of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string SaveTextToUtf8(std::u16string_view text);
/// The UTF-16 form of UTF-8 text; each byte that does not start a well-formed sequence (overlong,
/// surrogate, past U+10FFFF, cut short) becomes U+FFFD.
std::u16string SaveTextFromUtf8(std::string_view text);

/// The text up to its first zero unit (the whole view when it has none).
std::u16string_view SaveTextUntilTerminator(std::u16string_view text);

/// Copies text into a zero-terminated field of `capacity` units: at most capacity - 1 units,
/// cut at the text's first zero; the rest of the field is zero-filled. Nothing for capacity 0.
void CopySaveText(char16_t* field, size_t capacity, std::u16string_view text);

/// The text of a zero-terminated field of `capacity` units, never reading past the field.
std::u16string_view SaveFieldText(const char16_t* field, size_t capacity);
