/*
 * Turns UTF-16 program arguments into 8-bit strings, passing each through the same conversion that
 * serves single texts.
 */
#include "app/CommandLine.h"

#include "platform/host/TextEncoding.h"

std::string NarrowText(std::u16string_view text)
{
    return Utf16ToUtf8(text);
}

std::vector<std::string> NarrowArguments(const std::vector<std::u16string>& arguments)
{
    std::vector<std::string> out;
    out.reserve(arguments.size());
    for (const std::u16string& argument : arguments)
    {
        out.push_back(NarrowText(argument));
    }
    return out;
}
