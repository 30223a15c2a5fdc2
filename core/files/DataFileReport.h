#pragma once

// The one way the game tells that a file of outside data is missing, unreadable, too short or
// refused: a line on the standard error stream, in every build, naming the file as the game
// names it, the host file that name resolved to, and why. For example:
//
//   Data file "GPUPrograms\AllShaders.chunk" (/opt/tamsol/GPUPrograms/AllShaders.chunk): missing
//   Data file "Cities\Demo\Demo.chunk" (/opt/tamsol/Cities/Demo/Demo.chunk), entry 1 "JNR!": ...
//
// Each file and reason is reported once per run, however often the game retries. Reporting
// changes nothing of what the reader does next. Any thread may report.

#include <cstdint>
#include <string>

/// Receives each report line (without its line end); the default writes it to the standard
/// error stream.
using DataReportHook = void (*)(const char* line);

/// Installs a hook (null restores the default); answers the hook it replaces.
DataReportHook SetDataReportHook(DataReportHook hook);
/// Forgets which reports were made, so that they are made again (a new run in the same process).
void ForgetDataReports();

/// The host file a game path names: where the file system resolves it, or, for a prefixed path
/// missing there, the root folder's copy the file system falls back on when that one exists.
/// Empty when the path cannot be resolved.
std::string DataFileHostPath(const char* gamePath);

/// Reports a problem with a whole file. An empty host path is resolved from the game path.
void ReportDataFile(const char* gamePath, const std::string& hostPath, const char* reason);
/// Reports a problem with one entry of a chunk archive: its index and tag are named.
void ReportDataEntry(const char* gamePath, const std::string& hostPath, uint32_t index, uint32_t tag,
                     const char* reason);
/// Reports a file that could not be opened: "missing" when nothing is at its host path,
/// otherwise "cannot be opened".
void ReportUnopenedDataFile(const char* gamePath);

/// While one is alive on a thread, the entry of a chunk archive whose inner entries the thread is
/// handing out (a chunk loader's loaded entry): ReportLoadedEntry names the inner entry within it.
class DataEntryScope
{
public:
    DataEntryScope(const char* gamePath, std::string hostPath, uint32_t index, uint32_t tag);
    ~DataEntryScope();
    DataEntryScope(const DataEntryScope&) = delete;
    DataEntryScope& operator=(const DataEntryScope&) = delete;

    /// The innermost scope of the calling thread, or null.
    static const DataEntryScope* Current();

    const char* m_gamePath;
    std::string m_hostPath;
    uint32_t m_index;
    uint32_t m_tag;

private:
    const DataEntryScope* m_outer;
};

/// Reports an inner entry (its index and tag in the loaded entry) that a reader of its kind
/// refuses, naming the archive and entry of the DataEntryScope around the call; without one, the
/// report names the inner entry alone.
void ReportLoadedEntry(uint32_t innerIndex, uint32_t innerTag, const char* reason);
