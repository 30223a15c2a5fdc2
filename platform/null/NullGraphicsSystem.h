#pragma once

#include "platform/graphics/GraphicsSystem.h"
#include "platform/null/NullGraphicsConfig.h"
#include "platform/null/NullGraphicsShared.h"

#include <memory>

class NullGraphicsDevice;

/// A headless GraphicsSystem for tests: adapters, modes and capabilities come from a
/// NullGraphicsConfig, every call goes into one RecordingCallLog (shared with the devices and
/// objects it makes), and answers can be scripted: QueueResult gives the next answer of an
/// operation (ProbeDevice, CreateDevice, TestCooperativeLevel, Reset, Present and the resource
/// Create calls); LoseDevice simulates a device loss. Without a script ProbeDevice answers Ok.
class NullGraphicsSystem final : public GraphicsSystem
{
public:
    explicit NullGraphicsSystem(NullGraphicsConfig config = NullGraphicsConfig::Default());

    /// Appends the answer of one more ProbeDevice call.
    void QueueProbeResult(DeviceResult result) { QueueResult(EGraphicsCall_ProbeDevice, result); }
    int GetProbeCount() const { return m_probeCount; }
    /// The window of the last probe.
    WindowHandle GetProbedWindow() const { return m_probedWindow; }

    /// Appends the answer of the next call of an operation.
    void QueueResult(EGraphicsCall call, DeviceResult result) { m_shared->QueueResult(call, result); }
    /// Appends the result of the next occlusion query ended: `samples` counted, read after
    /// `notReadyPolls` GetData calls that answer False. Unscripted queries count 0 at once.
    void QueueOcclusionResult(uint32_t samples, uint32_t notReadyPolls = 0)
    {
        m_shared->QueueOcclusion(ScriptedOcclusion{samples, notReadyPolls});
    }
    /// Loses the device: TestCooperativeLevel answers DeviceLost `lostAnswers` times, then
    /// DeviceNotReset; Present and query reads answer DeviceLost, and Reset answers DeviceLost
    /// until TestCooperativeLevel has reached DeviceNotReset.
    void LoseDevice(uint32_t lostAnswers = 1) { m_shared->LoseDevice(lostAnswers); }

    /// The configuration; changes take effect at the next call (device caps at CreateDevice).
    NullGraphicsConfig& GetConfig() { return m_shared->GetConfig(); }
    RecordingCallLog& GetLog() { return m_shared->GetLog(); }
    /// The device made last, while it lives.
    NullGraphicsDevice* GetDevice() const { return m_shared->GetDevice(); }
    /// Objects (buffers, textures, surfaces, queries, declarations) not yet destroyed.
    size_t GetLiveObjectCount() const { return m_shared->GetLiveObjects().size(); }

    DeviceResult ProbeDevice(WindowHandle window) override;
    uint32_t GetAdapterCount() override;
    DeviceResult GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& identifier) override;
    DeviceResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode& mode) override;
    uint32_t GetAdapterModeCount(uint32_t adapter, EFormat format) override;
    DeviceResult EnumAdapterModes(uint32_t adapter, EFormat format, uint32_t index, DisplayMode& mode) override;
    DeviceResult CheckDeviceFormat(uint32_t adapter, EFormat adapterFormat, uint32_t usage, EResourceType type,
                                   EFormat checkFormat) override;
    DeviceResult CheckDeviceMultiSampleType(uint32_t adapter, EFormat surfaceFormat, bool windowed,
                                            EMultisampleType type, uint32_t* qualityLevels) override;
    DeviceResult GetDeviceCaps(uint32_t adapter, DeviceCaps& caps) override;
    [[nodiscard]] DeviceResult CreateDevice(uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour,
                              const PresentParameters& parameters, GraphicsDevice*& device) override;

private:
    const NullAdapterConfig* FindAdapter(uint32_t adapter) const;

    std::shared_ptr<NullGraphicsShared> m_shared;
    int m_probeCount = 0;
    WindowHandle m_probedWindow = nullptr;
};
