#pragma once

#include <string>
#include <string_view>

// Conversions between the UTF-16 text the game keeps and the UTF-8 the host speaks (paths,
// command-line arguments, tool output). Neither fails: what cannot be converted becomes
// U+FFFD, so a damaged name still shows where it went wrong.

/// The UTF-8 form of UTF-16 text; each unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

/// The UTF-16 form of UTF-8 text; each byte that does not start a well-formed sequence
/// (stray continuation, overlong form, encoded surrogate, past U+10FFFF, cut short) becomes
/// U+FFFD and decoding resumes at the next byte.
std::u16string Utf8ToUtf16(std::string_view text);
