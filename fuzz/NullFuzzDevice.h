#pragma once

#include "fuzz/FuzzCheck.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/null/NullGraphicsSystem.h"

/// The null graphics device the device-side fuzz targets load into: made once, its call log
/// cleared for every input.
inline GraphicsDevice* NullFuzzDevice()
{
    static NullGraphicsSystem s_system;
    static GraphicsDevice* s_device = [] {
        PresentParameters parameters;
        parameters.m_backBufferFormat = EFormat_A8R8G8B8;
        parameters.m_windowed = true;
        GraphicsDevice* device = nullptr;
        Check(!DeviceFailed(
            s_system.CreateDevice(0, nullptr, ECreateFlags_HardwareVertexProcessing, parameters, device)));
        return device;
    }();
    s_system.GetLog().Clear();
    return s_device;
}
