/*
 * Gives each test its own null graphics system and a device created on it with full-screen
 * parameters, then hands the test the device's factory and draw context and the system's call log.
 */
#pragma once

#include "platform/graphics/DeviceRef.h"
#include "platform/null/NullGraphicsDevice.h"
#include "platform/null/NullGraphicsSystem.h"

#include <gtest/gtest.h>

/// Full screen at 1024x768 60 Hz, A8R8G8B8 back buffer, D24S8 depth, no vertical sync: the
/// renderer's own device.
inline PresentParameters FullScreenParameters()
{
    PresentParameters parameters;
    parameters.m_backBufferWidth = 1024;
    parameters.m_backBufferHeight = 768;
    parameters.m_backBufferFormat = EFormat_A8R8G8B8;
    parameters.m_windowed = false;
    parameters.m_fullScreenRefreshRate = 60;
    parameters.m_enableAutoDepthStencil = true;
    parameters.m_autoDepthStencilFormat = EFormat_D24S8;
    parameters.m_presentationInterval = EPresentInterval_Immediate;
    return parameters;
}

/// A null graphics system with a device made with FullScreenParameters.
class NullGraphicsFixture : public ::testing::Test
{
protected:

    void SetUp() override
    {
        // A fatal failure here leaves SetUp, and GoogleTest then skips the test body, so tests can
        // use m_device and m_null unchecked.
        ASSERT_EQ(m_system.CreateDevice(0, nullptr, ECreateFlags_HardwareVertexProcessing, FullScreenParameters(),
                                        m_device.Out()),
                  kDeviceOk);
        m_null = m_system.GetDevice();
        ASSERT_NE(m_null, nullptr);
        // Cleared last, so a test's log starts empty, without entries from the set-up above.
        m_system.GetLog().Clear();
    }

    GraphicsResourceFactory& Factory() { return m_device->GetResourceFactory(); }
    GraphicsDrawContext& Draw() { return m_device->GetDrawContext(); }
    RecordingCallLog& Log() { return m_system.GetLog(); }

    // Declared before m_device, so it is destroyed after that reference is released.
    NullGraphicsSystem m_system;
    DeviceRef<GraphicsDevice> m_device;
    NullGraphicsDevice* m_null = nullptr;
};
