#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The options the program takes from its command line.
struct PlatformCommandLine
{
    /// Characters kept of a "-save:" path (a 260-character buffer with its terminating zero).
    static constexpr size_t kMaxSavePathLength = 259;

    bool m_hasSavePath = false;
    std::u16string m_savePath;       ///< the last "-save:" path, unquoted
    bool m_startedFromMediaCenter = false;   ///< "-mce" was given
};

/// Reads the options from the program's arguments (UTF-16, the program's own path first, which
/// is skipped). "-save:" is recognised without regard to case and takes the rest of its argument,
/// cut to 259 characters and stripped of surrounding quotes; the last one given wins. "-mce" is
/// recognised only exactly so. Other arguments are ignored.
PlatformCommandLine ParsePlatformCommandLine(const std::vector<std::u16string>& arguments);

/// The text without one pair of double quotes around it; unchanged unless it both starts and
/// ends with a quote.
std::u16string UnquotePath(std::u16string_view path);
