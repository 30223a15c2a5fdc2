/*
 * Builds one text line per data problem and hands it to the installed hook, or to standard error
 * when there is none. The report functions assemble the file, the entry and the reason, and pass
 * the line to Emit, which drops a line it has already sent. The set of sent lines is shared by all
 * threads under a mutex and the hook is atomic. Entry scopes form a stack per thread, which
 * ReportLoadedEntry reads to name the surrounding archive entry.
 */
#include "core/files/DataFileReport.h"

#include "core/files/FileSystem.h"
#include "core/files/FourCC.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "platform/PlatformBackends.h"
#include "platform/files/HostFileSystem.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace
{
void WriteToStandardError(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

std::atomic<DataReportHook> s_hook{nullptr};

/// The reports made so far, by their whole line: one file and reason is told once.
std::mutex& ReportsMutex()
{
    // Made on first use, like the set below, so a report made while other files' statics are still
    // being initialised finds it ready.
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& Reports()
{
    static std::set<std::string> reports;
    return reports;
}

thread_local const DataEntryScope* t_entryScope = nullptr;

/// The tag as its four characters when they are printable, else as a hexadecimal word.
std::string TagText(uint32_t tag)
{
    char characters[4];
    FourCCCharacters(tag, characters);
    bool printable = true;
    // A quote counts as unprintable, since it would blur the quotes put around the tag. One such
    // byte sends the whole tag to the hexadecimal form: the tag 1 is written as 0x00000001.
    for (char c : characters)
        printable = printable && c >= 0x20 && c < 0x7F && c != '"';
    if (printable)
    {
        // Built in steps: GCC 12 at -O2 takes `"\"" + std::string(...)` for an overlapping copy.
        std::string quoted(1, '"');
        quoted.append(characters, 4);
        quoted += '"';
        return quoted;
    }
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08X", tag);
    return hex;
}

std::string FileText(const char* gamePath, const std::string& hostPath)
{
    const std::string host = hostPath.empty() ? DataFileHostPath(gamePath) : hostPath;
    std::string text = std::string("Data file \"") + (gamePath != nullptr ? gamePath : "") + "\"";
    if (!host.empty())
        text += " (" + host + ")";
    return text;
}

std::string EntryText(uint32_t index, uint32_t tag)
{
    std::string text = "entry ";
    text += std::to_string(index);
    text += ' ';
    text += TagText(tag);
    return text;
}

void Emit(const std::string& line)
{
    {
        // The lock covers only the insertion and is released before the hook runs, so a hook that
        // itself reports does not lock the mutex twice. Of two threads bringing the same line,
        // just the one whose insertion succeeds goes on.
        std::lock_guard<std::mutex> hold(ReportsMutex());
        if (!Reports().insert(line).second)
            return;
    }
    // Read once, so that the null test and the call see the same hook even when another thread
    // swaps it in between.
    const DataReportHook hook = s_hook.load();
    (hook != nullptr ? hook : WriteToStandardError)(line.c_str());
}

/// The host path of a path the file system has resolved, or empty.
std::string ToHost(HostFileSystem& files, const char* resolved)
{
    std::string host;
    if (resolved == nullptr || !files.ToHostPath(resolved, host))
        return std::string();
    return host;
}
} // namespace

DataReportHook SetDataReportHook(DataReportHook hook)
{
    return s_hook.exchange(hook);
}

void ForgetDataReports()
{
    std::lock_guard<std::mutex> hold(ReportsMutex());
    Reports().clear();
}

std::string DataFileHostPath(const char* gamePath)
{
    PlatformBackends* const platform = GetPlatform();
    if (gamePath == nullptr || platform == nullptr)
        return std::string();
    HostFileSystem& files = platform->GetFileSystem();
    const FileSystem* const fileSystem = GetService<FileSystem>(EService_FileSystem);
    // Without a file system service there are no prefixes or root to apply, so the path goes to
    // the host mapping as it stands.
    if (fileSystem == nullptr)
        return ToHost(files, gamePath);
    FileSystem::PathBuffer resolved;
    // Copied into a string at once, because the fallback below reuses the same buffer.
    const std::string primary = ToHost(files, fileSystem->ResolvePath(gamePath, resolved));
    const char* const colon = std::strchr(gamePath, ':');
    // A path without a colon has no fallback: its primary is answered even when no such file
    // exists, so that a report can still name the place looked at.
    if (colon == nullptr || (!primary.empty() && files.FileExists(primary)))
        return primary;
    // The file system takes a prefixed file missing from its folder from under the root.
    const std::string fallback = ToHost(files, fileSystem->ResolveUnderRoot(colon + 1, resolved));
    // For "LANG:a.txt" the second try is "a.txt" under the root. It wins only when it exists;
    // otherwise the primary is kept, which may be empty.
    return !fallback.empty() && files.FileExists(fallback) ? fallback : primary;
}

void ReportDataFile(const char* gamePath, const std::string& hostPath, const char* reason)
{
    Emit(FileText(gamePath, hostPath) + ": " + reason);
}

void ReportDataEntry(const char* gamePath, const std::string& hostPath, uint32_t index, uint32_t tag,
                     const char* reason)
{
    Emit(FileText(gamePath, hostPath) + ", " + EntryText(index, tag) + ": " + reason);
}

void ReportUnopenedDataFile(const char* gamePath)
{
    const std::string host = DataFileHostPath(gamePath);
    PlatformBackends* const platform = GetPlatform();
    // Checked only to choose the wording; an unresolved (empty) host path counts as missing.
    const bool exists = platform != nullptr && !host.empty() && platform->GetFileSystem().FileExists(host);
    ReportDataFile(gamePath, host, exists ? "cannot be opened" : "missing");
}

// Pushes the scope on the thread's stack. The game path is kept as a pointer, so the caller's
// string must outlive the scope, while the host path is the scope's own.
DataEntryScope::DataEntryScope(const char* gamePath, std::string hostPath, uint32_t index, uint32_t tag)
    : m_gamePath(gamePath != nullptr ? gamePath : ""), m_hostPath(std::move(hostPath)), m_index(index), m_tag(tag),
      m_outer(t_entryScope)
{
    t_entryScope = this;
}

DataEntryScope::~DataEntryScope()
{
    // Scopes must end in reverse order, on the thread that made them, or the wrong one would
    // become current.
    t_entryScope = m_outer;
}

const DataEntryScope* DataEntryScope::Current()
{
    return t_entryScope;
}

void ReportLoadedEntry(uint32_t innerIndex, uint32_t innerTag, const char* reason)
{
    const DataEntryScope* const scope = DataEntryScope::Current();
    std::string inner = "inner ";
    inner += EntryText(innerIndex, innerTag);
    inner += ": ";
    inner += reason;
    if (scope == nullptr)
    {
        Emit("Data " + inner);
        return;
    }
    Emit(FileText(scope->m_gamePath, scope->m_hostPath) + ", " + EntryText(scope->m_index, scope->m_tag) + ", " +
         inner);
}
