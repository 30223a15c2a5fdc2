/*
 * Runs an input service on a headless platform whose clock and devices do what the test scripts.
 * The constructor puts the fixture's own services into the service table and keeps the former
 * ones, which the destructor puts back after stopping the input. Starting is left to the derived
 * class or test, so that devices can be connected first. After that, changes are queued on a
 * device and take effect through a poll.
 */
#pragma once

#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "platform/null/NullControllerSystem.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/NullPlatformScope.h"

#include <gtest/gtest.h>

/// Headless platform with scripted keyboard, mouse and controllers, a platform service for the
/// pad, and an input service in service slot 33 (started by Start()).
class InputServiceFixture : public testing::Test
{
protected:
    InputServiceFixture()
        : m_savedPlatformService(GetService<PlatformService>(EService_PlatformService)),
          m_savedInput(GetService<InputService>(EService_InputService))
    {
        // The initialisers have already read the former services, so overwriting the table here
        // loses nothing.
        SetService<PlatformService>(EService_PlatformService, &m_platformService);
        SetService<InputService>(EService_InputService, &m_input);
        // The library is marked as loaded before LoadXInput is called.
        Controllers().SetPadLibraryLoaded(true);
        m_platformService.LoadXInput();
    }

    ~InputServiceFixture() override
    {
        // Stops the input while the fixture's services are still in the table and the platform is
        // alive.
        m_input.Stop();
        SetService<InputService>(EService_InputService, m_savedInput);
        SetService<PlatformService>(EService_PlatformService, m_savedPlatformService);
    }

    ScriptedKeyboardMouseDevice& Keys()
    {
        // The cast relies on the current platform being the headless one, whose keyboard and mouse
        // are scripted.
        return static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse());
    }
    NullControllerSystem& Controllers() { return static_cast<NullControllerSystem&>(GetPlatform()->GetControllers()); }

    void Start() { ASSERT_TRUE(m_input.Start()); }
    /// One game tick later (8 ms, so hardware is read), then the poll.
    void Poll(double seconds = 0.008)
    {
        // The clock has to move before the update, which reads hardware only when more than 7 ms
        // have passed.
        m_platform.Clock().AdvanceSeconds(seconds);
        m_input.Update();
    }
    void Press(uint8_t key)
    {
        Keys().QueueKey(key, true);
        Poll();
    }
    void Release(uint8_t key)
    {
        Keys().QueueKey(key, false);
        Poll();
    }

    // Declared before the services so that it is built first and destroyed last.
    NullPlatformScope m_platform;
    PlatformService m_platformService;
    InputService m_input;

private:
    PlatformService* m_savedPlatformService;
    InputService* m_savedInput;
};
