#pragma once
// The fuzz targets that play an input as a menu script read it one line at a time: "~K" presses and
// "^K" releases key K, any other line is an event name posted as it stands.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing
{
/// Longest line kept; the rest of a longer line is dropped.
constexpr size_t kScriptLineLimit = 64;

/// True for a key line ("~K" down, "^K" up).
inline bool IsKeyLine(const std::string& line)
{
    return line.size() == 2 && (line[0] == '~' || line[0] == '^');
}

/// Hands each line of the input to `runLine` (which clears it when done), then the last one.
/// Zero bytes are skipped.
template <typename RunLine>
void ForEachScriptLine(const uint8_t* data, size_t size, std::string& line, RunLine&& runLine)
{
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == '\n')
            runLine();
        else if (data[i] != '\0' && line.size() < kScriptLineLimit)
            line.push_back(char(data[i]));
    }
    runLine();
}
} // namespace fuzzing
