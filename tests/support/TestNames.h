#pragma once

// Readable names for the cases of a parameterised test, built from the values that make the case:
// INSTANTIATE_TEST_SUITE_P(..., [](const auto& entry) { return TestNames::Join("Width", w, "Height", h); }).
// A name holds only letters, digits and underscores, as test names must.
#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>

namespace TestNames
{
/// Text kept to its letters and digits, each other byte spelt out (" " as "_", "-" as "Minus", others
/// as "x" and their hex code), so that different texts keep different names.
inline std::string Part(std::string_view text)
{
    if (text.empty())
        return "Empty";
    std::string part;
    for (const char c : text)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
        {
            part += c;
            continue;
        }
        switch (c)
        {
        case ' ':
            part += '_';
            break;
        case '-':
            part += "Minus";
            break;
        case '+':
            part += "Plus";
            break;
        case '.':
            part += "Dot";
            break;
        default:
        {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            part += 'x';
            part += kHex[byte >> 4];
            part += kHex[byte & 15];
            break;
        }
        }
    }
    return part;
}

inline std::string Part(const char* text)
{
    return text == nullptr ? "Null" : Part(std::string_view(text));
}

inline std::string Part(const std::string& text)
{
    return Part(std::string_view(text));
}

/// A number as it reads: -1.5 is "Minus1p5", 1e+20 is "1e20", true is "True".
template <typename T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
std::string Part(T value)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        return value ? "True" : "False";
    }
    else if constexpr (std::is_enum_v<T>)
    {
        return Part(static_cast<long long>(value));
    }
    else
    {
        // The shortest text that reads back as the same value, so that near cases stay apart.
        char text[64];
        const std::to_chars_result end = std::to_chars(text, text + sizeof(text), value);
        std::string part;
        for (const char* c = text; c != end.ptr; ++c)
        {
            if (*c == '-')
                part += "Minus";
            else if (*c == '.')
                part += 'p';
            else if (*c != '+')
                part += *c;
        }
        return part;
    }
}

/// The parts joined by underscores.
template <typename... Values>
std::string Join(const Values&... values)
{
    std::string name;
    ((name += (name.empty() ? "" : "_") + Part(values)), ...);
    return name;
}
} // namespace TestNames
