#pragma once

// What the start-up's tests run in: the null platform, the service creators restored at the end,
// and TAMSOL_FRAMES cleared for the test and put back after.
#include "tests/core/NullPlatformScope.h"
#include "tests/core/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

/// Sets or clears TAMSOL_FRAMES for the life of the scope.
class FrameLimitVariable
{
public:
    explicit FrameLimitVariable(const char* value)
    {
        const char* old = std::getenv(kName);
        m_had = old != nullptr;
        m_saved = old != nullptr ? old : "";
        Set(value);
    }
    ~FrameLimitVariable() { Set(m_had ? m_saved.c_str() : nullptr); }
    FrameLimitVariable(const FrameLimitVariable&) = delete;
    FrameLimitVariable& operator=(const FrameLimitVariable&) = delete;

    static void Set(const char* value)
    {
        if (value != nullptr)
            setenv(kName, value, 1);
        else
            unsetenv(kName);
    }

private:
    static constexpr const char* kName = "TAMSOL_FRAMES";
    bool m_had = false;
    std::string m_saved;
};

class GameMainFixture : public ::testing::Test
{
protected:
    NullWindowSystem& Windows() { return m_platform.Windows(); }
    NullHostProcess& Process() { return m_platform.Process(); }

    NullPlatformScope m_platform;
    ServiceRegistryScope m_registry;
    FrameLimitVariable m_frames{nullptr};
};
