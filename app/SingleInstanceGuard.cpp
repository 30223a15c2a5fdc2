/*
 * Takes the lock in the constructor and releases it at most once, only when it was obtained.
 */
#include "app/SingleInstanceGuard.h"

// m_holding reads m_result, so m_result must stay declared first.
SingleInstanceGuard::SingleInstanceGuard(HostProcess& process, std::string_view name)
    : m_process(process), m_result(process.AcquireSingleInstance(name)),
      m_holding(m_result == ESingleInstanceResult_First)
{
}

void SingleInstanceGuard::Close()
{
    if (m_holding)
    {
        m_process.ReleaseSingleInstance();
        m_holding = false;
    }
}
