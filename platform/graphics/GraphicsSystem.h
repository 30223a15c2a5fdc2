#pragma once

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsResult.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/host/WindowSystem.h"

#include <cstdint>

/// The host's graphics: adapters, display modes, capability checks and devices. Owned by the
/// platform backends for the whole process; its devices must be released before it goes.
class GraphicsSystem
{
public:
    virtual ~GraphicsSystem() = default;

    /// Tries to make a full-screen device for the window and releases it at once: kDeviceOk when
    /// one can be made now, kDeviceNotAvailable when none ever can, another failure when it may
    /// work later (another program holds the display, the session is locked).
    virtual DeviceResult ProbeDevice(WindowHandle window) = 0;

    virtual uint32_t GetAdapterCount() = 0;
    virtual DeviceResult GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& identifier) = 0;
    /// The adapter's current display mode.
    virtual DeviceResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode& mode) = 0;
    /// Modes the adapter offers in a format (0 for formats it has no modes in).
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, EFormat format) = 0;
    /// Mode `index` of that format; InvalidCall for an index out of range.
    virtual DeviceResult EnumAdapterModes(uint32_t adapter, EFormat format, uint32_t index,
                                          DisplayMode& mode) = 0;
    /// Whether a resource of `checkFormat` with `usage` (EUsage bits, QueryFilter included) can be
    /// made while the display is in `adapterFormat`: Ok or NotAvailable.
    virtual DeviceResult CheckDeviceFormat(uint32_t adapter, EFormat adapterFormat, uint32_t usage,
                                           EResourceType type, EFormat checkFormat) = 0;
    /// Whether surfaces of the format can be multisampled so; `qualityLevels` (may be null) gets
    /// the number of quality levels. Ok or NotAvailable.
    virtual DeviceResult CheckDeviceMultiSampleType(uint32_t adapter, EFormat surfaceFormat,
                                                    bool windowed, EMultisampleType type,
                                                    uint32_t* qualityLevels) = 0;
    /// The capabilities a device on the adapter would have.
    virtual DeviceResult GetDeviceCaps(uint32_t adapter, DeviceCaps& caps) = 0;
    /// Makes a hardware device; `behaviour` is ECreateFlags bits. On success `device` holds one
    /// reference for the caller.
    [[nodiscard]] virtual DeviceResult CreateDevice(uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour,
                                      const PresentParameters& parameters, GraphicsDevice*& device) = 0;
};
