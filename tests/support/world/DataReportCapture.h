#pragma once

// Collects the data report's lines for the life of the scope, in place of the standard error stream.
#include "core/files/DataFileReport.h"

#include <string>
#include <vector>

class DataReportCapture
{
public:
    DataReportCapture()
    {
        Lines().clear();
        ForgetDataReports();
        m_previous = SetDataReportHook([](const char* line) { Lines().push_back(line); });
    }
    ~DataReportCapture()
    {
        SetDataReportHook(m_previous);
        ForgetDataReports();
    }
    DataReportCapture(const DataReportCapture&) = delete;
    DataReportCapture& operator=(const DataReportCapture&) = delete;

    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s_lines;
        return s_lines;
    }
    /// Whether a line holds the text.
    static bool Holds(const std::string& text)
    {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    DataReportHook m_previous = nullptr;
};
