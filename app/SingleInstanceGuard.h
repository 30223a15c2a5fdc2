#pragma once

#include "platform/host/HostProcess.h"

#include <string_view>

/// Holds the one-copy-per-user lock for the whole run: takes it on construction, remembers what
/// taking it found, and gives it up once.
class SingleInstanceGuard
{
public:
    SingleInstanceGuard(HostProcess& process, std::string_view name);
    ~SingleInstanceGuard() { Close(); }
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    /// Another copy of the game holds the lock.
    bool IsAlreadyRunning() const { return m_result == ESingleInstanceResult_AlreadyRunning; }
    /// Gives the lock up when this guard holds it; later calls do nothing.
    void Close();

private:
    HostProcess& m_process;
    ESingleInstanceResult m_result;
    bool m_holding;
};
