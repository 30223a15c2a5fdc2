// Fuzz target: the effect payload reader, and the null device's effect built on what it reads
// (every query walked, every value written and read back).
#include "fuzz/FuzzCheck.h"
#include "fuzz/NullFuzzDevice.h"
#include "platform/effects/EffectPayload.h"
#include "platform/graphics/GraphicsDevice.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
/// Touches every byte of a view the reader handed out (ASan reports one outside the payload's copy).
uint32_t Touch(std::string_view text)
{
    uint32_t sum = 0;
    for (char c : text)
        sum += uint8_t(c);
    // Code that takes the text as a C string would stop at an embedded null and lose the rest.
    Check(text.find('\0') == std::string_view::npos);
    return sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Sizes are passed on as uint32_t; a larger one would be cut by the cast and no longer match
    // the bytes.
    if (size > UINT32_MAX)
        return 0;
    // A copy of exactly `size` bytes, so that any read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    EffectPayload payload;
    std::string error;
    const EEffectPayloadResult result = EffectPayload::Read(bytes.data(), uint32_t(size), payload, &error);
    if (result != EEffectPayloadResult_Ok)
    {
        // A refusal must give a message and leave nothing half read in the payload.
        Check(!error.empty() && payload.GetParameters().empty() && payload.GetTechniques().empty());
    }
    else
    {
        Check(payload.GetParameters().size() <= EffectPayloadFormat::kMaxParameters);
        Check(!payload.GetTechniques().empty());
        // Summing gives the byte reads in Touch a result to feed; the total itself is not checked.
        uint32_t sum = 0;
        for (const EffectPayloadParameter& parameter : payload.GetParameters())
        {
            sum += Touch(parameter.m_name);
            Check(parameter.m_defaultValue.size() == parameter.ValueBytes());
        }
        for (const EffectPayloadTechnique& technique : payload.GetTechniques())
        {
            sum += Touch(technique.m_name);
            Check(technique.m_passes.size() == EffectPayloadFormat::kPassesPerTechnique);
            for (const EffectPayloadPass& pass : technique.m_passes)
                sum += Touch(pass.m_vertexSource) + Touch(pass.m_fragmentSource);
        }
        (void)sum;
    }

    GraphicsDevice* const device = NullFuzzDevice();
    if (device == nullptr)
        return 0;
    DeviceEffect* effect = nullptr;
    const DeviceResult created = device->GetResourceFactory().CreateEffect(bytes.data(), uint32_t(size), error, effect);
    // The device must accept exactly the payloads the reader accepts, since both were given the
    // same bytes.
    Check((created == kDeviceOk) == (result == EEffectPayloadResult_Ok));
    if (effect == nullptr)
        return 0;
    std::vector<uint8_t> value;
    for (uint32_t i = 0; i < effect->GetParameterCount(); ++i)
    {
        EffectParameterDesc desc;
        Check(effect->GetParameterDesc(effect->GetParameter(i), desc) == kDeviceOk);
        // The look-up by name must lead back to the same handle, so two parameters sharing a name
        // would fail here for one of them.
        Check(effect->GetParameterByName(desc.m_name) == effect->GetParameter(i));
        if (desc.m_class == EParameterClass_Object)
            continue;
        // The buffer is 64 bytes longer than the value and SetValue is told the full length: a
        // 16-byte parameter is handed 80 bytes and must still accept them. GetValue then asks for
        // just the parameter's own size. The results are checked, not the bytes read back.
        value.assign(desc.m_bytes + 64, 0xA5);
        Check(effect->SetValue(effect->GetParameter(i), value.data(), uint32_t(value.size())) == kDeviceOk);
        Check(effect->GetValue(effect->GetParameter(i), value.data(), desc.m_bytes) == kDeviceOk);
    }
    EffectHandle technique;
    // Starting from an empty handle asks for the first valid technique; if there is none, the pass
    // sequence is skipped.
    if (effect->FindNextValidTechnique(EffectHandle{}, technique) == kDeviceOk)
    {
        uint32_t passes = 0;
        Check(effect->SetTechnique(technique) == kDeviceOk);
        // Begin reports the pass count, which must be 1, before pass 0 is opened; the changes are
        // committed inside the pass, and EndPass comes before End.
        Check(effect->Begin(0, passes) == kDeviceOk && passes == 1);
        Check(effect->BeginPass(0) == kDeviceOk && effect->CommitChanges() == kDeviceOk);
        Check(effect->EndPass() == kDeviceOk && effect->End() == kDeviceOk);
    }
    effect->Release();
    return 0;
}
