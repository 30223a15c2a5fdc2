/*
 * Formats a report into a fixed stack buffer and passes it to the installed hook, or to standard
 * error when there is none. The text is valid only during the hook call, so a hook that keeps it
 * must copy it.
 */
#include "core/app/application/DevReport.h"

#include <cstdarg>
#include <cstdio>

namespace
{
/// Longest report kept; longer ones are cut.
constexpr int kMaxReportChars = 1024;

void WriteToStandardError(const char* message, const char* file, const char* function, int line)
{
    // Adds no line break, so the message has to bring its own.
    std::fprintf(stderr, "%s(%d): %s: %s", file, line, function, message);
}

DevReportHook s_hook = nullptr;
}

DevReportHook SetDevReportHook(DevReportHook hook)
{
    const DevReportHook previous = s_hook;
    s_hook = hook;
    return previous;
}

void DevReport(const char* file, const char* function, int line, const char* format, ...)
{
    char message[kMaxReportChars];
    va_list arguments;
    va_start(arguments, format);
    // Keeps at most 1023 characters and the terminating zero.
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    (s_hook != nullptr ? s_hook : WriteToStandardError)(message, file, function, line);
}
