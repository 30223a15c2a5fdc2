/*
 * Scans the arguments once into an options record, matching one option by prefix, with the
 * remainder taken as a path, and the other by the whole argument.
 */
#include "core/platform/PlatformServiceCommandLine.h"

namespace
{
constexpr std::u16string_view kSaveOption = u"-save:";
constexpr std::u16string_view kMediaCenterOption = u"-mce";

char16_t LowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix)
{
    // Has to come before the loop, which indexes text up to the prefix's length.
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    }
    return true;
}
}  // namespace

std::u16string UnquotePath(std::u16string_view path)
{
    // The size test keeps a lone quote, which is both front and back, from counting as a pair, and
    // keeps front() and back() off empty text.
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"')
        return std::u16string(path.substr(1, path.size() - 2));
    return std::u16string(path);
}

PlatformCommandLine ParsePlatformCommandLine(const std::vector<std::u16string>& arguments)
{
    PlatformCommandLine options;
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::u16string_view argument = arguments[i];
        if (StartsWithIgnoringCase(argument, kSaveOption))
        {
            // The cut comes before the unquoting, so the quotes count towards the 259 characters.
            // A bare "-save:" gives an empty path with m_hasSavePath set.
            const std::u16string_view path =
                argument.substr(kSaveOption.size(), PlatformCommandLine::kMaxSavePathLength);
            options.m_savePath = UnquotePath(path);
            options.m_hasSavePath = true;
        }
        else if (argument == kMediaCenterOption)
        {
            options.m_startedFromMediaCenter = true;
        }
    }
    return options;
}
