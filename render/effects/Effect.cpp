/*
 * Wraps one device effect: making it from compiled code, choosing the technique it draws with, and
 * setting its parameters. CreateFromCompiled fills the parameter table through ReadParameters, and
 * draw code then takes handles from FindParameter and passes them to the setters. The setters
 * write straight to the device effect and leave the table alone, so the table still holds the
 * starting values when OnLastRelease writes some of them back. Techniques are chosen by
 * SelectTechnique, which remembers its shader level for ReplaceFailedTechnique.
 */
#include "render/effects/Effect.h"

#include "platform/graphics/GraphicsResourceFactory.h"
#include "render/device/HandlePools.h"
#include "render/effects/NameId.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kFloatsPerMatrix = kParameterMatrixBytes / sizeof(float);
constexpr uint32_t kVectorBytes = 4 * sizeof(float);
constexpr uint32_t kScalarBytes = 4;

/// First technique index tried at each shader level (going down from there).
constexpr uint32_t kLevel1FirstTechnique = 2;   // "t_14"
constexpr uint32_t kLevel2FirstTechnique = 3;   // "t_2x"
constexpr uint32_t kOtherFirstTechnique = 4;    // "t_30"

// A range test, so it relies on the texture and sampler types standing together in the enum, from
// Texture to SamplerCube.
bool IsTextureOrSampler(EParameterType type)
{
    return type >= EParameterType_Texture && type <= EParameterType_SamplerCube;
}

/// A parameter as the walk reads it, before the matrices have their storage.
struct ReadParameter
{
    uint32_t m_nameId = 0;
    EffectHandle m_handle;
    ParameterValue m_value;
    uint32_t m_matrixOffset = 0;   ///< floats into the matrix storage (Matrix, MatrixArray)
};
} // namespace

Effect::Effect(EffectKey key) : RegistryEntry(key.m_mask, key.m_type)
{
}

Effect::~Effect()
{
    ReleaseDeviceEffect();
}

// The new device effect is made before the old one is let go, so refused code leaves the object as
// it was. Success does not depend on a technique: with no valid one the result is still true and
// m_technique stays invalid.
bool Effect::CreateFromCompiled(GraphicsResourceFactory& factory, const void* code, uint32_t size)
{
    DeviceEffect* effect = nullptr;
    std::string errors;
    // Both the result and the pointer are tested; an effect handed out along with a failure is
    // released here, since nothing else would own it.
    if (DeviceFailed(factory.CreateEffect(code, size, errors, effect)) || effect == nullptr)
    {
        if (effect != nullptr)
            effect->Release();
        return false;
    }
    // Has to come before the new values are stored, because it also clears m_errors and
    // m_technique.
    ReleaseDeviceEffect();
    m_effect = effect;
    m_errors = std::move(errors);

    EffectHandle technique;
    if (DeviceSucceeded(m_effect->FindNextValidTechnique({}, technique)) && technique.IsValid())
    {
        m_effect->SetTechnique(technique);
        m_technique = technique;
    }
    ReadParameters();
    return true;
}

// Works in two passes. The first reads each parameter and gathers the matrices in one growing
// vector; the second, once the total size is known, points the matrix values into the final
// storage and fills the table. Needs a device effect.
void Effect::ReadParameters()
{
    // Emptied first, as its matrix values point into the storage that is replaced further down.
    m_parameters.Clear();
    std::vector<ReadParameter> read;
    std::vector<float> matrices;
    const uint32_t count = m_effect->GetParameterCount();
    for (uint32_t index = 0; index < count; ++index)
    {
        const EffectHandle handle = m_effect->GetParameter(index);
        EffectParameterDesc desc;
        if (!handle.IsValid() || DeviceFailed(m_effect->GetParameterDesc(handle, desc)))
            continue;
        ReadParameter parameter;
        parameter.m_nameId = NameId(desc.m_name);
        parameter.m_handle = handle;
        ParameterValue& value = parameter.m_value;
        const bool isMatrix = desc.m_class == EParameterClass_MatrixRows || desc.m_class == EParameterClass_MatrixColumns;

        // An array of one element counts as a single value. Of longer arrays only the kind and the
        // count are noted here; their contents are not read from the device effect.
        if (desc.m_elements > 1)
        {
            value.m_count = desc.m_elements;
            if (desc.m_class == EParameterClass_Scalar)
                value.m_type = EParameterValueType_FloatArray;
            else if (desc.m_class == EParameterClass_Vector)
                value.m_type = EParameterValueType_VectorArray;
            else if (isMatrix)
                value.m_type = EParameterValueType_MatrixArray;
        }
        else if (desc.m_class == EParameterClass_Scalar)
        {
            // Scalars of other types, such as integers, get no value type here but still go into
            // the table, so their handles can be found.
            if (desc.m_type == EParameterType_Bool)
            {
                uint32_t flag = 0;
                m_effect->GetValue(handle, &flag, kScalarBytes);
                value.m_type = EParameterValueType_Bool;
                // Reduced to 0 or 1 because SetBool takes only 1 as true; a raw flag of 255
                // written back as it was would turn into false.
                value.m_data.m_words[0] = flag != 0 ? 1u : 0u;
            }
            else if (desc.m_type == EParameterType_Float)
            {
                m_effect->GetValue(handle, &value.m_data.m_floats[0], kScalarBytes);
                value.m_type = EParameterValueType_Float;
            }
        }
        else if (desc.m_class == EParameterClass_Vector)
        {
            // The smaller size wins: a three-float vector reads 12 bytes, and a larger parameter
            // is cut to the 16 bytes of four floats.
            m_effect->GetValue(handle, value.m_data.m_floats, std::min(desc.m_bytes, kVectorBytes));
            value.m_type = EParameterValueType_Vector;
        }
        else if (isMatrix)
        {
            value.m_type = EParameterValueType_Matrix;
            value.m_count = 1;
        }
        else if (desc.m_class == EParameterClass_Object && IsTextureOrSampler(desc.m_type))
        {
            value.m_type = EParameterValueType_Texture;
        }

        // Matrices keep a copy of their values in the effect's own storage; matrix arrays start
        // as zeros (their values come from the draw code).
        if (value.m_type == EParameterValueType_Matrix || value.m_type == EParameterValueType_MatrixArray)
        {
            // An offset and not a pointer, since the resize below may move the vector. A matrix
            // followed by an array of three gets offset 0, and the array gets kFloatsPerMatrix.
            parameter.m_matrixOffset = uint32_t(matrices.size());
            matrices.resize(matrices.size() + size_t(value.m_count) * kFloatsPerMatrix, 0.0f);
            if (value.m_type == EParameterValueType_Matrix)
                m_effect->GetValue(handle, matrices.data() + parameter.m_matrixOffset,
                                   std::min(desc.m_bytes, kParameterMatrixBytes));
        }
        read.push_back(parameter);
    }

    m_matrixStorage.reset();
    if (!matrices.empty())
    {
        // Allocated once at its full size, so the pointers set in the next loop hold until the
        // parameters are read again or the effect is destroyed.
        m_matrixStorage = std::make_unique<float[]>(matrices.size());
        std::copy(matrices.begin(), matrices.end(), m_matrixStorage.get());
    }
    for (ReadParameter& parameter : read)
    {
        if (parameter.m_value.m_type == EParameterValueType_Matrix ||
            parameter.m_value.m_type == EParameterValueType_MatrixArray)
            parameter.m_value.m_data.m_matrices = m_matrixStorage.get() + parameter.m_matrixOffset;
        // A table that is full keeps the first kMaxParameters parameters.
        m_parameters.Store(parameter.m_nameId, parameter.m_value, parameter.m_handle);
    }
}

DeviceResult Effect::SelectTechnique(uint32_t level)
{
    if (m_effect == nullptr)
        return kDeviceFail;
    // Kept even if no technique can be set, so that ReplaceFailedTechnique searches for this same
    // level.
    m_level = level;
    const uint32_t first = level == 1 ? kLevel1FirstTechnique : level == 2 ? kLevel2FirstTechnique : kOtherFirstTechnique;
    EffectHandle chosen;
    // The index is signed so that the loop can end below 0. For level 2 with "t_2x" failing
    // validation, index 3 is passed over, and a valid "t_14" at index 2 ends the search.
    for (int32_t index = int32_t(first); index >= 0 && !chosen.IsValid(); --index)
    {
        const EffectHandle technique = m_effect->GetTechniqueByName(kTechniqueNames[index]);
        if (technique.IsValid() && DeviceSucceeded(m_effect->ValidateTechnique(technique)))
            chosen = technique;
    }
    if (!chosen.IsValid())
    {
        EffectHandle fallback;
        if (DeviceFailed(m_effect->FindNextValidTechnique({}, fallback)) || !fallback.IsValid())
            return kDeviceFail;
        chosen = fallback;
    }
    const DeviceResult result = m_effect->SetTechnique(chosen);
    // Recorded only once the device effect has accepted it, so a refused change leaves the
    // previous handle in m_technique.
    if (DeviceSucceeded(result))
        m_technique = chosen;
    return result;
}

// Depends on the device now refusing the technique that failed. If the search lands on the same
// one again the answer is Fail, which tells the caller that drawing again would gain nothing.
DeviceResult Effect::ReplaceFailedTechnique()
{
    if (m_effect == nullptr)
        return kDeviceFail;
    // Taken before the search, because SelectTechnique overwrites m_technique.
    const EffectHandle failed = m_technique;
    if (m_level != kNoLevel)
    {
        if (DeviceFailed(SelectTechnique(m_level)))
            return kDeviceFail;
    }
    else
    {
        EffectHandle first;
        if (DeviceFailed(m_effect->FindNextValidTechnique({}, first)) || !first.IsValid() ||
            DeviceFailed(m_effect->SetTechnique(first)))
            return kDeviceFail;
        m_technique = first;
    }
    return m_technique != failed ? kDeviceOk : kDeviceFail;
}

// Searches the table and not the device effect, so a parameter that found no room in a full table
// comes back with an invalid handle too.
EffectParameterRef Effect::FindParameter(uint32_t nameId) const
{
    const Table::Entry* const entry = m_parameters.Find(nameId);
    if (entry == nullptr)
        return {};
    return {entry->m_handle, entry->m_value.m_type};
}

DeviceResult Effect::SetFloat(EffectHandle parameter, float value)
{
    return m_effect != nullptr ? m_effect->SetValue(parameter, &value, sizeof(value)) : kDeviceInvalidCall;
}

DeviceResult Effect::SetBool(EffectHandle parameter, uint32_t value)
{
    const uint32_t flag = value == 1 ? 1u : 0u;
    return m_effect != nullptr ? m_effect->SetValue(parameter, &flag, sizeof(flag)) : kDeviceInvalidCall;
}

DeviceResult Effect::SetVector(EffectHandle parameter, const Vector4& value)
{
    // Copied into a plain array so that the 16 bytes sent do not depend on how Vector4 is laid
    // out.
    const float components[4] = {value.x, value.y, value.z, value.w};
    return m_effect != nullptr ? m_effect->SetValue(parameter, components, sizeof(components)) : kDeviceInvalidCall;
}

DeviceResult Effect::SetTexture(EffectHandle parameter, PoolHandle texture)
{
    if (m_effect == nullptr)
        return kDeviceInvalidCall;
    // kNoHandle skips the pool lookup. That case and a handle without a texture both end in a null
    // texture being set, which unbinds the parameter.
    const GpuTexture* const object = texture == kNoHandle ? nullptr : GpuHandlePools::Instance().GetTexture(texture);
    return m_effect->SetTexture(parameter, object != nullptr ? object->GetTexture() : nullptr);
}

// An empty effect has nothing to give up or restore, so this and OnResetDevice report success for
// it, unlike the setters.
DeviceResult Effect::OnLostDevice()
{
    return m_effect != nullptr ? m_effect->OnLostDevice() : kDeviceOk;
}

DeviceResult Effect::OnResetDevice()
{
    return m_effect != nullptr ? m_effect->OnResetDevice() : kDeviceOk;
}

// The values must be written before the release, while the handles still belong to a live device
// effect. Textures, matrices and arrays are not written back.
void Effect::OnLastRelease()
{
    if (m_effect != nullptr)
    {
        // Leave the device effect holding the values it was made with.
        for (uint32_t i = 0; i < m_parameters.Count(); ++i)
        {
            const Table::Entry& entry = m_parameters.At(i);
            const ParameterValue& value = entry.m_value;
            if (value.m_type == EParameterValueType_Float)
                SetFloat(entry.m_handle, value.m_data.m_floats[0]);
            else if (value.m_type == EParameterValueType_Vector)
                SetVector(entry.m_handle, Vector4(value.m_data.m_floats[0], value.m_data.m_floats[1],
                                                  value.m_data.m_floats[2], value.m_data.m_floats[3]));
            else if (value.m_type == EParameterValueType_Bool)
                SetBool(entry.m_handle, value.m_data.m_words[0]);
        }
    }
    ReleaseDeviceEffect();
}

void Effect::ReleaseDeviceEffect()
{
    // The pointer is cleared before Release is called, so a later call, such as the destructor's
    // after OnLastRelease, does nothing here.
    if (m_effect != nullptr)
        std::exchange(m_effect, nullptr)->Release();
    m_errors.clear();
    m_errors.shrink_to_fit();
    // The handle belonged to the released effect and means nothing without it.
    m_technique = {};
}
