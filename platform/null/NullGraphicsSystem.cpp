/*
 * Answers adapter, mode, format and caps questions from the configured adapters, and creates the
 * null device. Queries about one adapter go through FindAdapter, so an index out of range gives
 * kDeviceInvalidCall, or a count of 0 from GetAdapterModeCount. ProbeDevice and CreateDevice also
 * consult the scripts and record their calls; the plain queries do neither. The config, scripts
 * and log live in one NullGraphicsShared, which the device receives as well.
 */
#include "platform/null/NullGraphicsSystem.h"

#include "platform/null/NullGraphicsDevice.h"

namespace
{
/// The default answer of a format check: formats the null device stores, in uses that fit them.
DeviceResult DefaultFormatAnswer(uint32_t usage, EResourceType type, EFormat format)
{
    // A row pitch of 0 at width 1 means the format has no storage here, which rules it out for
    // every use.
    const bool known = GetFormatRowPitch(format, 1) != 0;
    if (!known)
        return kDeviceNotAvailable;
    // Depth formats are offered only as surfaces and never as render targets; a depth texture is
    // refused, in line with CreateTexture of the resource factory.
    if (IsDepthFormat(format))
        return type == EResourceType_Surface && (usage & EUsage_RenderTarget) == 0 ? kDeviceOk : kDeviceNotAvailable;
    // Only colour and other non-depth formats get this far, so a depth-stencil use cannot fit
    // them.
    if ((usage & EUsage_DepthStencil) != 0)
        return kDeviceNotAvailable;
    if ((usage & EUsage_RenderTarget) != 0 && IsBlockCompressedFormat(format))
        return kDeviceNotAvailable;
    return kDeviceOk;
}
}

NullGraphicsSystem::NullGraphicsSystem(NullGraphicsConfig config)
    : m_shared(std::make_shared<NullGraphicsShared>(std::move(config)))
{
}

// Returns null for an index out of range. The pointer leads into the shared config, so it holds
// only while the adapter list is not changed.
const NullAdapterConfig* NullGraphicsSystem::FindAdapter(uint32_t adapter) const
{
    const std::vector<NullAdapterConfig>& adapters = m_shared->GetConfig().m_adapters;
    return adapter < adapters.size() ? &adapters[adapter] : nullptr;
}

DeviceResult NullGraphicsSystem::ProbeDevice(WindowHandle window)
{
    // The count and the window are kept even when a scripted failure follows, so they reflect
    // attempts and not successes.
    ++m_probeCount;
    m_probedWindow = window;
    // Unlike in CreateDevice, whatever was scripted is returned as it stands, failure or not; an
    // empty script means kDeviceOk.
    const DeviceResult result = m_shared->TakeScriptedResult(EGraphicsCall_ProbeDevice).value_or(kDeviceOk);
    GetLog().Record(EGraphicsCall_ProbeDevice, 0, {}, result);
    return result;
}

uint32_t NullGraphicsSystem::GetAdapterCount()
{
    return static_cast<uint32_t>(m_shared->GetConfig().m_adapters.size());
}

DeviceResult NullGraphicsSystem::GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& identifier)
{
    const NullAdapterConfig* config = FindAdapter(adapter);
    if (config == nullptr)
        return kDeviceInvalidCall;
    identifier = config->m_identifier;
    return kDeviceOk;
}

DeviceResult NullGraphicsSystem::GetAdapterDisplayMode(uint32_t adapter, DisplayMode& mode)
{
    const NullAdapterConfig* config = FindAdapter(adapter);
    if (config == nullptr)
        return kDeviceInvalidCall;
    mode = config->m_currentMode;
    return kDeviceOk;
}

uint32_t NullGraphicsSystem::GetAdapterModeCount(uint32_t adapter, EFormat format)
{
    const NullAdapterConfig* config = FindAdapter(adapter);
    uint32_t count = 0;
    if (config != nullptr)
        for (const DisplayMode& mode : config->m_modes)
            count += mode.m_format == format ? 1 : 0;
    return count;
}

DeviceResult NullGraphicsSystem::EnumAdapterModes(uint32_t adapter, EFormat format, uint32_t index, DisplayMode& mode)
{
    const NullAdapterConfig* config = FindAdapter(adapter);
    if (config == nullptr)
        return kDeviceInvalidCall;
    uint32_t seen = 0;
    for (const DisplayMode& candidate : config->m_modes)
    {
        if (candidate.m_format != format)
            continue;
        // `index` counts only modes of the wanted format. With modes of formats A, B, A, index 1
        // for A finds the third entry and index 2 runs out. Valid indices thus run from 0 to one
        // below GetAdapterModeCount.
        if (seen++ == index)
        {
            mode = candidate;
            return kDeviceOk;
        }
    }
    return kDeviceInvalidCall;
}

DeviceResult NullGraphicsSystem::CheckDeviceFormat(uint32_t adapter, EFormat /*adapterFormat*/, uint32_t usage,
                                                   EResourceType type, EFormat checkFormat)
{
    const NullAdapterConfig* config = FindAdapter(adapter);
    if (config == nullptr)
        return kDeviceInvalidCall;
    // Configured answers come before the default rules, and the first match wins. Usage must be
    // equal as a whole: an answer for one flag does not apply to a query that combines it with
    // another.
    for (const NullFormatAnswer& answer : config->m_formatAnswers)
        if (answer.m_format == checkFormat && answer.m_usage == usage && answer.m_type == type)
            return answer.m_result;
    return DefaultFormatAnswer(usage, type, checkFormat);
}

DeviceResult NullGraphicsSystem::CheckDeviceMultiSampleType(uint32_t adapter, EFormat /*surfaceFormat*/,
                                                            bool /*windowed*/, EMultisampleType type,
                                                            uint32_t* qualityLevels)
{
    const NullAdapterConfig* config = FindAdapter(adapter);
    if (config == nullptr)
        return kDeviceInvalidCall;
    // The range check keeps a type beyond the table from indexing it; such a type counts as having
    // no quality levels.
    const uint32_t levels = type <= kMaxMultisampleType ? config->m_multisampleQualityLevels[type] : 0;
    // Written for unsupported types too, which then read 0; only an unknown adapter leaves it
    // untouched.
    if (qualityLevels != nullptr)
        *qualityLevels = levels;
    return levels != 0 ? kDeviceOk : kDeviceNotAvailable;
}

DeviceResult NullGraphicsSystem::GetDeviceCaps(uint32_t adapter, DeviceCaps& caps)
{
    const NullAdapterConfig* config = FindAdapter(adapter);
    if (config == nullptr)
        return kDeviceInvalidCall;
    caps = config->m_caps;
    // The ordinal is the index asked for, whatever the configured caps hold.
    caps.m_adapterOrdinal = adapter;
    return kDeviceOk;
}

DeviceResult NullGraphicsSystem::CreateDevice(uint32_t adapter, WindowHandle /*focusWindow*/, uint32_t behaviour,
                                              const PresentParameters& parameters, GraphicsDevice*& device)
{
    device = nullptr;
    PresentParameters resolved = parameters;
    DeviceResult result = kDeviceOk;
    // A scripted result that is not a failure is used up but does not decide the outcome; the
    // presentation parameters are still resolved and may be refused.
    const std::optional<DeviceResult> scripted = m_shared->TakeScriptedResult(EGraphicsCall_CreateDevice);
    if (scripted && DeviceFailed(*scripted))
        result = *scripted;
    else
        result = m_shared->GetConfig().ResolvePresentation(adapter, resolved);

    if (result == kDeviceOk)
    {
        DeviceCaps caps;
        GetDeviceCaps(adapter, caps);
        device = new NullGraphicsDevice(m_shared, caps, resolved);
    }
    // Logs the parameters after resolution, so values filled in by the config show up here. After
    // a scripted failure nothing was resolved and the caller's own values are logged.
    GetLog().Record(EGraphicsCall_CreateDevice, 0,
                    {double(adapter), double(behaviour), double(resolved.m_backBufferWidth),
                     double(resolved.m_backBufferHeight), double(resolved.m_backBufferFormat),
                     resolved.m_windowed ? 1.0 : 0.0, double(resolved.m_presentationInterval)},
                    result);
    return result;
}
