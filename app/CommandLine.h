#pragma once

#include <string>
#include <string_view>
#include <vector>

/// UTF-16 text narrowed to 8-bit characters: UTF-8, the host's 8-bit encoding. A surrogate
/// without its partner becomes U+FFFD.
std::string NarrowText(std::u16string_view text);

/// Every argument narrowed, in order.
std::vector<std::string> NarrowArguments(const std::vector<std::u16string>& arguments);
