/*
 * Puts a recording layer over EffectPayloadEffect: the setters and pass calls first run the base
 * version, then log their arguments with the result and return that result unchanged. Refused
 * calls therefore show up in the log too. SetValue does the most work, as it decodes the caller's
 * bytes into numbers by the parameter's type before logging them.
 */
#include "platform/null/NullDeviceEffect.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
/// Values of a SetEffectValue call that fit in the log's record after the handle and size.
constexpr size_t kLoggedValues = RecordedCall::kMaxArguments - 2;
}

NullDeviceEffect::NullDeviceEffect(std::shared_ptr<NullGraphicsShared> shared, EffectPayload payload)
    : EffectPayloadEffect(std::move(payload)), NullGraphicsObject(std::move(shared), true)
{
}

bool NullDeviceEffect::IsTechniqueValid(uint32_t index) const
{
    // Masking out the known bits leaves only features outside EEffectFeature_Known, so a single
    // unknown one makes the technique invalid. The index is used as given and must be in range.
    return (GetPayload().GetTechniques()[index].m_requiredFeatures & ~EEffectFeature_Known) == 0;
}

DeviceResult NullDeviceEffect::SetValue(EffectHandle parameter, const void* data, uint32_t bytes)
{
    const DeviceResult result = EffectPayloadEffect::SetValue(parameter, data, bytes);
    std::array<double, RecordedCall::kMaxArguments> arguments{};
    size_t count = 0;
    arguments[count++] = parameter.m_value;
    arguments[count++] = bytes;
    const int32_t index = ParameterIndex(parameter);
    // Only a call the base accepted has its data read; a refused one is logged with just the
    // handle and the size.
    if (DeviceSucceeded(result) && index >= 0)
    {
        // Floats as numbers, bools and ints as whole numbers.
        const bool whole = GetPayload().GetParameters()[size_t(index)].m_type != EParameterType_Float;
        // Counts complete 4-byte words and caps them so that the array cannot overrun: with room
        // for 8 values, 64 bytes hold 16 words but only 8 are logged, and 6 bytes log one.
        const size_t values = std::min<size_t>(bytes / 4, kLoggedValues);
        for (size_t i = 0; i < values; ++i)
        {
            const auto* word = static_cast<const uint8_t*>(data) + i * 4;
            if (whole)
            {
                int32_t value = 0;
                // Copied rather than cast, so data needs no particular alignment.
                std::memcpy(&value, word, sizeof value);
                arguments[count++] = value;
            }
            else
            {
                float value = 0.0f;
                std::memcpy(&value, word, sizeof value);
                arguments[count++] = value;
            }
        }
    }
    Log().Record(EGraphicsCall_SetEffectValue, GetObjectId(), std::span<const double>(arguments.data(), count), result);
    return result;
}

DeviceResult NullDeviceEffect::SetTexture(EffectHandle parameter, DeviceTexture* texture)
{
    const DeviceResult result = EffectPayloadEffect::SetTexture(parameter, texture);
    Log().Record(EGraphicsCall_SetEffectTexture, GetObjectId(),
                 {double(parameter.m_value), double(GetNullObjectId(texture))}, result);
    return result;
}

DeviceResult NullDeviceEffect::SetTechnique(EffectHandle technique)
{
    const DeviceResult result = EffectPayloadEffect::SetTechnique(technique);
    Log().Record(EGraphicsCall_SetTechnique, GetObjectId(), {double(technique.m_value)}, result);
    return result;
}

DeviceResult NullDeviceEffect::Begin(uint32_t flags, uint32_t& passes)
{
    const DeviceResult result = EffectPayloadEffect::Begin(flags, passes);
    // The record holds the flags only; the pass count goes back to the caller through passes.
    Log().Record(EGraphicsCall_BeginEffect, GetObjectId(), {double(flags)}, result);
    return result;
}

DeviceResult NullDeviceEffect::BeginPass(uint32_t pass)
{
    const DeviceResult result = EffectPayloadEffect::BeginPass(pass);
    Log().Record(EGraphicsCall_BeginPass, GetObjectId(), {double(pass)}, result);
    return result;
}

DeviceResult NullDeviceEffect::CommitChanges()
{
    const DeviceResult result = EffectPayloadEffect::CommitChanges();
    Log().Record(EGraphicsCall_CommitChanges, GetObjectId(), {}, result);
    return result;
}

DeviceResult NullDeviceEffect::EndPass()
{
    const DeviceResult result = EffectPayloadEffect::EndPass();
    Log().Record(EGraphicsCall_EndPass, GetObjectId(), {}, result);
    return result;
}

DeviceResult NullDeviceEffect::End()
{
    const DeviceResult result = EffectPayloadEffect::End();
    Log().Record(EGraphicsCall_EndEffect, GetObjectId(), {}, result);
    return result;
}
