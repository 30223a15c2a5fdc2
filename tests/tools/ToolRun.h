#pragma once

// Runs the data tool as its user does and keeps what it printed.
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>

struct ToolRun
{
    int m_code = -1; ///< the exit code; -1 when the tool did not exit by itself
    std::string m_out;
    std::string m_err;
};

/// `tamsol-data COMMAND FILE`, its output kept in files of `folder`.
inline ToolRun RunDataTool(const TempFolder& folder, const std::string& command, const std::string& file)
{
    const std::string out = folder.Path() + "/tool.out";
    const std::string err = folder.Path() + "/tool.err";
    const std::string line =
        std::string("'") + TAMSOL_DATA_TOOL + "' " + command + " '" + file + "' >'" + out + "' 2>'" + err + "'";
    const int status = std::system(line.c_str());
    ToolRun run;
    run.m_code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.m_out = folder.ReadFile("tool.out");
    run.m_err = folder.ReadFile("tool.err");
    return run;
}
