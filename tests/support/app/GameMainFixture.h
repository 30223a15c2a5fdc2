#pragma once

// What the start-up's tests run in: the null platform, the service creators restored at the end,
// TAMSOL_FRAMES and TAMSOL_SCREENSHOT cleared for the test and put back after, and the traffic
// drawn from a fixed seed.
#include "tests/support/app/GameRunSeeds.h"
#include "tests/support/NullPlatformScope.h"
#include "tests/support/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

/// Sets or clears an environment variable for the life of the scope.
class EnvironmentVariable
{
public:
    EnvironmentVariable(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        m_saved = old != nullptr ? old : "";
        Set(name, value);
    }
    ~EnvironmentVariable() { Set(m_name, m_had ? m_saved.c_str() : nullptr); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

    static void Set(const char* name, const char* value)
    {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_saved;
};

/// Sets or clears TAMSOL_FRAMES for the life of the scope.
class FrameLimitVariable : public EnvironmentVariable
{
public:
    static constexpr const char* kName = "TAMSOL_FRAMES";

    explicit FrameLimitVariable(const char* value) : EnvironmentVariable(kName, value) {}
    static void Set(const char* value) { EnvironmentVariable::Set(kName, value); }
};

class GameMainFixture : public ::testing::Test
{
protected:
    GameMainFixture() = default;
    explicit GameMainFixture(PlatformParts parts) : m_platform(std::move(parts)) {}

    NullWindowSystem& Windows() { return m_platform.Windows(); }
    NullHostProcess& Process() { return m_platform.Process(); }

    NullPlatformScope m_platform;
    ServiceRegistryScope m_registry;
    FrameLimitVariable m_frames{nullptr};
    EnvironmentVariable m_screenshot{"TAMSOL_SCREENSHOT", nullptr};
    GameRunSeeds m_seeds;
};
