/*
 * Answers the host's questions from values a test set beforehand and notes the names, paths and
 * counts of what was asked.
 */
#include "platform/null/NullHostProcess.h"

NullHostProcess::NullHostProcess() : m_arguments{u"tamsol"}
{
}

bool NullHostProcess::GetArguments(std::vector<std::u16string>& out)
{
    out = m_arguments;
    return !out.empty();
}

ESingleInstanceResult NullHostProcess::AcquireSingleInstance(std::string_view name)
{
    m_lockName = std::string(name);
    // Another answer than First leaves the flag as it was; only ReleaseSingleInstance clears it.
    if (m_singleInstanceResult == ESingleInstanceResult_First)
    {
        m_holdingInstance = true;
    }
    return m_singleInstanceResult;
}

EParentalAccess NullHostProcess::VerifyParentalAccess(std::u16string_view gamePath)
{
    m_checkedGamePath = std::u16string(gamePath);
    ++m_parentalCheckCount;
    return m_parentalAccess;
}

bool NullHostProcess::LaunchMediaCenterShell()
{
    if (!m_mediaCenter)
    {
        return false;
    }
    ++m_mediaCenterLaunches;
    return true;
}
