#pragma once

// The one routine through which development checks and reports are raised: a formatted message
// with the source file, function and line that raised it. By default it goes to the standard
// error stream; an application or a test may install its own hook to collect or redirect it.
// Deliberately minimal: no severities and no debugger break yet.

/// Receives one report: the formatted message, and where it was raised.
using DevReportHook = void (*)(const char* message, const char* file, const char* function, int line);

/// Installs a hook (null restores the default); answers the hook it replaces.
DevReportHook SetDevReportHook(DevReportHook hook);

/// Formats a report (printf-style) and hands it to the installed hook.
void DevReport(const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

/// Raises a report from the calling place.
#define TAMSOL_DEV_REPORT(...) DevReport(__FILE__, __func__, __LINE__, __VA_ARGS__)
