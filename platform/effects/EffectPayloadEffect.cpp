/*
 * Keeps the current value or texture of each parameter in a read payload and tracks which of them
 * a technique's program has yet to receive. Setters store into parallel arrays and mark the
 * parameter changed; BeginPass and CommitChanges hand the marked set to the OnBeginPass and
 * OnCommit hooks, which do the sending. Calls nest as Begin, BeginPass, EndPass, End, and the
 * technique can be switched only outside Begin and End.
 */
#include "platform/effects/EffectPayloadEffect.h"

#include <algorithm>
#include <cstring>

namespace F = EffectPayloadFormat;

// The parameter list is read from m_payload, because the argument has been moved from by the time
// the body runs.
EffectPayloadEffect::EffectPayloadEffect(EffectPayload payload) : m_payload(std::move(payload))
{
    const std::vector<EffectPayloadParameter>& parameters = m_payload.GetParameters();
    m_values.reserve(parameters.size());
    for (const EffectPayloadParameter& parameter : parameters)
        m_values.push_back(parameter.m_defaultValue);
    m_textures.assign(parameters.size(), nullptr);
    ParameterMask all;
    for (size_t i = 0; i < parameters.size(); ++i)
        all.set(i);
    // Each technique starts with all parameters marked, so its first pass sends the defaults too.
    m_changedSincePass.assign(m_payload.GetTechniques().size(), all);
}

EffectPayloadEffect::~EffectPayloadEffect()
{
    for (DeviceTexture* texture : m_textures)
        if (texture != nullptr)
            texture->Release();
}

// Parameter handles are the index plus one, leaving 0 for "none": with 3 parameters, handles 1 to
// 3 give 0 to 2, and 4 gives -1.
int32_t EffectPayloadEffect::ParameterIndex(EffectHandle handle) const
{
    if (handle.m_value == 0 || handle.m_value > m_payload.GetParameters().size())
        return -1;
    return int32_t(handle.m_value - 1);
}

int32_t EffectPayloadEffect::TechniqueIndex(EffectHandle handle) const
{
    // The first test must come first: the subtraction is unsigned and would wrap for a handle
    // below the base.
    if (handle.m_value <= kTechniqueHandleBase ||
        handle.m_value - kTechniqueHandleBase > m_payload.GetTechniques().size())
        return -1;
    return int32_t(handle.m_value - kTechniqueHandleBase - 1);
}

uint32_t EffectPayloadEffect::GetParameterCount() const { return uint32_t(m_payload.GetParameters().size()); }

EffectHandle EffectPayloadEffect::GetParameter(uint32_t index) const
{
    return index < GetParameterCount() ? EffectHandle{index + 1} : EffectHandle{};
}

DeviceResult EffectPayloadEffect::GetParameterDesc(EffectHandle handle, EffectParameterDesc& desc) const
{
    const int32_t index = ParameterIndex(handle);
    if (index < 0)
        return kDeviceInvalidCall;
    const EffectPayloadParameter& parameter = m_payload.GetParameters()[size_t(index)];
    desc.m_name = parameter.m_name;
    desc.m_class = EParameterClass(parameter.m_class);
    desc.m_type = EParameterType(parameter.m_type);
    desc.m_rows = parameter.m_rows;
    desc.m_columns = parameter.m_columns;
    desc.m_elements = parameter.m_elements;
    desc.m_bytes = parameter.ValueBytes();
    return kDeviceOk;
}

EffectHandle EffectPayloadEffect::GetParameterByName(std::string_view name) const
{
    const int32_t index = m_payload.FindParameter(name);
    return index < 0 ? EffectHandle{} : EffectHandle{uint32_t(index) + 1};
}

DeviceResult EffectPayloadEffect::GetValue(EffectHandle handle, void* data, uint32_t bytes) const
{
    const int32_t index = ParameterIndex(handle);
    if (index < 0 || data == nullptr || m_payload.GetParameters()[size_t(index)].IsObject())
        return kDeviceInvalidCall;
    const std::vector<uint8_t>& value = m_values[size_t(index)];
    // The buffer must hold the whole value, so a 4 x 4 matrix needs at least 64 bytes; there are
    // no partial reads.
    if (bytes < value.size())
        return kDeviceInvalidCall;
    std::memcpy(data, value.data(), value.size());
    return kDeviceOk;
}

DeviceResult EffectPayloadEffect::SetValue(EffectHandle handle, const void* data, uint32_t bytes)
{
    const int32_t index = ParameterIndex(handle);
    if (index < 0 || data == nullptr || bytes == 0 || bytes % F::kBytesPerComponent != 0 ||
        m_payload.GetParameters()[size_t(index)].IsObject())
        return kDeviceInvalidCall;
    std::vector<uint8_t>& value = m_values[size_t(index)];
    // Longer arrays than the effect declares (the bone palette) are cut to its size.
    const size_t copied = std::min<size_t>(bytes, value.size());
    // Shorter data replaces only the front: 16 bytes set on a 64-byte matrix change its first row
    // and leave the other three.
    std::memcpy(value.data(), data, copied);
    MarkChanged(uint32_t(index));
    return kDeviceOk;
}

DeviceResult EffectPayloadEffect::SetTexture(EffectHandle handle, DeviceTexture* texture)
{
    const int32_t index = ParameterIndex(handle);
    if (index < 0 || !m_payload.GetParameters()[size_t(index)].IsObject())
        return kDeviceInvalidCall;
    DeviceTexture*& slot = m_textures[size_t(index)];
    // The new reference is taken before the old one is dropped, so setting the texture already in
    // the slot cannot destroy it in between. Null just empties the slot.
    if (texture != nullptr)
        texture->AddRef();
    if (slot != nullptr)
        slot->Release();
    slot = texture;
    MarkChanged(uint32_t(index));
    return kDeviceOk;
}

void EffectPayloadEffect::MarkChanged(uint32_t index)
{
    // Every technique is marked, not just the current one, since each has its own record of what
    // it was last sent. Values are not compared, so setting an equal one marks it as well.
    for (ParameterMask& mask : m_changedSincePass)
        mask.set(index);
    if (m_inPass)
        m_changedInPass.set(index);
}

EffectHandle EffectPayloadEffect::GetTechniqueByName(std::string_view name) const
{
    const int32_t index = m_payload.FindTechnique(name);
    return index < 0 ? EffectHandle{} : EffectHandle{kTechniqueHandleBase + uint32_t(index) + 1};
}

DeviceResult EffectPayloadEffect::FindNextValidTechnique(EffectHandle previous, EffectHandle& next) const
{
    // The handle to continue from is taken by value, so a caller may pass the same variable for
    // both arguments.
    next = {};
    uint32_t first = 0;
    if (previous.IsValid())
    {
        const int32_t index = TechniqueIndex(previous);
        if (index < 0)
            return kDeviceInvalidCall;
        first = uint32_t(index) + 1;
    }
    for (uint32_t i = first; i < m_payload.GetTechniques().size(); ++i)
        if (IsTechniqueValid(i))
        {
            next = EffectHandle{kTechniqueHandleBase + i + 1};
            return kDeviceOk;
        }
    return kDeviceNotFound;
}

DeviceResult EffectPayloadEffect::ValidateTechnique(EffectHandle technique) const
{
    const int32_t index = TechniqueIndex(technique);
    if (index < 0)
        return kDeviceInvalidCall;
    return IsTechniqueValid(uint32_t(index)) ? kDeviceOk : kDeviceFail;
}

DeviceResult EffectPayloadEffect::SetTechnique(EffectHandle technique)
{
    const int32_t index = TechniqueIndex(technique);
    if (index < 0 || m_begun)
        return kDeviceInvalidCall;
    m_technique = uint32_t(index);
    return kDeviceOk;
}

DeviceResult EffectPayloadEffect::Begin(uint32_t /*flags*/, uint32_t& passes)
{
    // Zeroed before the check, so a caller looping over the passes after a refusal runs none.
    passes = 0;
    if (m_begun)
        return kDeviceInvalidCall;
    m_begun = true;
    passes = F::kPassesPerTechnique;
    return kDeviceOk;
}

DeviceResult EffectPayloadEffect::BeginPass(uint32_t pass)
{
    if (!m_begun || m_inPass || pass >= F::kPassesPerTechnique)
        return kDeviceInvalidCall;
    if (!IsTechniqueReady(m_technique))
        return kDeviceFail;
    // The mask is cleared only after the hook succeeds; after a failure the same changes are
    // offered again at the next attempt.
    const DeviceResult result = OnBeginPass(m_changedSincePass[m_technique]);
    if (DeviceFailed(result))
        return result;
    m_changedSincePass[m_technique].reset();
    m_changedInPass.reset();
    m_inPass = true;
    return kDeviceOk;
}

DeviceResult EffectPayloadEffect::CommitChanges()
{
    if (!m_inPass)
        return kDeviceInvalidCall;
    // Values set during a pass reach the program only through this call; with nothing changed, the
    // hook is not called.
    if (m_changedInPass.any())
    {
        OnCommit(m_changedInPass);
        m_changedInPass.reset();
        // This pass's program now holds them.
        m_changedSincePass[m_technique].reset();
    }
    return kDeviceOk;
}

DeviceResult EffectPayloadEffect::EndPass()
{
    if (!m_inPass)
        return kDeviceInvalidCall;
    // Values set after the last commit never reached the program: send them at its next pass.
    m_changedSincePass[m_technique] |= m_changedInPass;
    m_changedInPass.reset();
    m_inPass = false;
    OnEndPass();
    return kDeviceOk;
}

DeviceResult EffectPayloadEffect::End()
{
    if (!m_begun)
        return kDeviceInvalidCall;
    // Ends a pass the caller left open. The qualified name bypasses virtual dispatch, so an
    // override of EndPass does not run here, though OnEndPass still does.
    if (m_inPass)
        EffectPayloadEffect::EndPass();   // part of End, not a call of its own
    m_begun = false;
    return kDeviceOk;
}
